/*
 * Wraps Linux calls behind the Platform functions. The executable's path comes from
 * /proc/self/exe; executableFileName and programDirectory are both derived from it, and
 * programDirectory is cached on its first call. The clocks read the monotonic clock. threadSeed
 * mixes the kernel thread id with the tick count unless setSeedOverride has pinned it.
 */
#include "Platform/Platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace Platform {

void openClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // F_GETFD fails with EBADF only on a closed descriptor, so an open one, or any other error,
    // leaves that number alone.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number: this one, since those below it are open by now.
    ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}

std::string executablePath() {
  // The link's target can be longer than any fixed buffer: grow until it fits.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    // readlink neither terminates nor reports truncation, so a result that fills the buffer may be
    // cut: the buffer then doubles (256, 512, …) and the link is read again.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string executableFileName() {
  const std::string path = executablePath();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

std::string stripTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string findProgramDirectory() {
  if (const char* overridden = std::getenv("QUIVEX_PROGRAM_DIR"); overridden && *overridden)
    return stripTrailingSlashes(overridden);
  const std::string path = executablePath();
  const auto slash = path.rfind('/');
  // Unknown: names then resolve relative to the working directory.
  if (path.empty() || slash == std::string::npos) return std::string();
  // "/prog" has its slash at 0 and gives "/" rather than an empty folder; "/usr/bin/prog" gives
  // "/usr/bin".
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

const std::string& programDirectory() {
  // Must not log: the log itself asks for this folder.
  static const std::string dir = findProgramDirectory();
  return dir;
}

uint32_t tickCount() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Keeps the low 32 bits, so 2^32 + 5 ms comes out as 5.
  return static_cast<uint32_t>(ms);
}

int64_t monotonicMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t currentThreadId() {
  return static_cast<uint32_t>(::syscall(SYS_gettid));
}

unsigned processorCount() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure; that and 0 both become 1.
  return n < 1 ? 1u : static_cast<unsigned>(n);
}

void sleepMilliseconds(unsigned ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void yieldThread() { std::this_thread::yield(); }

namespace {
std::atomic<bool> seedOverridden{false};
std::atomic<int32_t> seedOverrideValue{0};
}  // namespace

int32_t threadSeed() {
  if (seedOverridden.load()) return seedOverrideValue.load();
  return static_cast<int32_t>(currentThreadId() ^ tickCount());
}

void setSeedOverride(std::optional<int32_t> seed) {
  // The value is stored before the flag, so a reader that sees the flag set also sees that value.
  seedOverrideValue.store(seed.value_or(0));
  seedOverridden.store(seed.has_value());
}

}  // namespace Platform
