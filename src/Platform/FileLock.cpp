#include "Platform/FileLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "Platform/SaveSupport.h"

namespace Platform {

namespace {

constexpr auto kLockRetry = std::chrono::milliseconds(100);
// Said well within the three seconds a user waits without a word.
constexpr auto kLockWaitReported = std::chrono::seconds(2);

std::mutex reporterMutex;
std::function<void(const std::string&)> lockWaitReporter;
std::function<bool(std::chrono::milliseconds)> lockWaitPoll;
std::function<void(const std::string&)> saveNoticeReporter;
std::set<std::string> foldersSaidUnlocked;

void reportLockWait(const std::string& text) {
  std::function<void(const std::string&)> reporter;
  {
    const std::lock_guard<std::mutex> guard(reporterMutex);
    reporter = lockWaitReporter;
  }
  if (reporter)
    reporter(text);
  else if (!text.empty())
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Pauses between two tries of a lock; false when the poll gave the wait up.
bool pauseLockWait() {
  std::function<bool(std::chrono::milliseconds)> poll;
  {
    const std::lock_guard<std::mutex> guard(reporterMutex);
    poll = lockWaitPoll;
  }
  if (poll) return poll(kLockRetry);
  std::this_thread::sleep_for(kLockRetry);
  return true;
}

std::string absolutePath(const std::string& path) {
  std::string absolute = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    absolute = resolved;
    std::free(resolved);
  }
  return absolute;
}

// The file's own name is kept: it may be a file's second name, which realpath does not
// change, but its folder may be reached through links.
std::string absoluteFile(const std::string& path) {
  const std::string folder = absolutePath(folderOf(path));
  return (folder == "/" ? "" : folder) + "/" + nameOf(path);
}

// Says once per folder, for the life of the process, that its saves go on unlocked.
void reportUnlockedFolder(const std::string& folder, int error) {
  const std::string absolute = absolutePath(folder);
  std::function<void(const std::string&)> reporter;
  {
    const std::lock_guard<std::mutex> guard(reporterMutex);
    if (!foldersSaidUnlocked.insert(absolute).second) return;
    reporter = saveNoticeReporter;
  }
  const std::string text = "The folder " + quoted(absolute) + " cannot be locked (" + systemText(error) +
                           "): saves there go on without its lock";
  if (reporter)
    reporter(text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

// A file system without locks says so with one of these (a network file system without
// its lock service).
bool locksUnavailable(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

// The locks the system's table holds on the file of device and inode, one call of
// `found(kind, pid)` per lock held (not per waiter); stops when found returns true.
template <class Found>
void forEachLockOn(dev_t device, ino_t inode, Found found) {
  // Lines such as "3: FLOCK  ADVISORY  WRITE 1234 fd:01:1234 0 EOF"; a waiter's have
  // "->" after the number, and hold nothing.
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (!locks) return;
  char line[512];
  bool done = false;
  while (!done && std::fgets(line, sizeof line, locks)) {
    if (std::strstr(line, "->")) continue;
    char kind[16] = {};
    long long pid = 0;
    unsigned high = 0, low = 0;
    unsigned long long number = 0;
    if (std::sscanf(line, "%*d: %15s %*s %*s %lld %x:%x:%llu", kind, &pid, &high, &low, &number) != 5) continue;
    if (high == major(device) && low == minor(device) && number == inode) done = found(std::string(kind), pid);
  }
  std::fclose(locks);
}

std::string waitText(int fd, const std::string& path) {
  struct stat info {};
  const pid_t holder = ::fstat(fd, &info) == 0 ? fileLockHolder(info.st_dev, info.st_ino) : 0;
  return "Waiting for " + (holder > 0 ? "process " + std::to_string(holder) : std::string("another program")) +
         " to let go of the file " + quoted(absoluteFile(path)) + "...";
}

}  // namespace

pid_t fileLockHolder(dev_t device, ino_t inode) {
  pid_t holder = 0;
  forEachLockOn(device, inode, [&holder](const std::string& kind, long long pid) {
    // An flock names the process that took it; 0 or -1 where the table cannot name one.
    if (kind != "FLOCK" || pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return false;
    holder = static_cast<pid_t>(pid);
    return true;
  });
  return holder;
}

bool fileIsLocked(dev_t device, ino_t inode) {
  bool locked = false;
  forEachLockOn(device, inode, [&locked](const std::string&, long long) { return locked = true; });
  return locked;
}

FileLockTaken lockFile(int fd, const std::string& path, std::string& failure) {
  const auto start = std::chrono::steady_clock::now();
  bool reported = false;
  bool reopened = false;
  const auto ended = [&](FileLockTaken how) {
    if (reported) reportLockWait(std::string());
    return how;
  };
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (locksUnavailable(error)) {
      reportUnlockedFolder(folderOf(path), error);
      return ended(FileLockTaken::Unlocked);
    }
    // NFS takes an exclusive flock only through a descriptor open for writing.
    if (error == EBADF && !reopened) {
      reopened = true;
      const int writing = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (writing >= 0) {
        const bool replaced = ::dup3(writing, fd, O_CLOEXEC) == fd;
        ::close(writing);
        if (replaced) continue;
      }
    }
    if (error != EWOULDBLOCK) {
      failure = "cannot lock " + quoted(path) + " (" + systemText(error) + ")";
      return ended(FileLockTaken::Failed);
    }
    if (!reported && std::chrono::steady_clock::now() - start >= kLockWaitReported) {
      reported = true;
      reportLockWait(waitText(fd, path));
    }
    if (!pauseLockWait()) {
      failure = kLockWaitGivenUp;
      return ended(FileLockTaken::Failed);
    }
  }
  return ended(FileLockTaken::Held);
}

void lockNewFile(int fd, const std::string& path) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (locksUnavailable(errno)) reportUnlockedFolder(folderOf(path), errno);
    return;
  }
}

void setLockWaitReporter(std::function<void(const std::string&)> reporter) {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  lockWaitReporter = std::move(reporter);
}

void setLockWaitPoll(std::function<bool(std::chrono::milliseconds pause)> poll) {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  lockWaitPoll = std::move(poll);
}

void setSaveNoticeReporter(std::function<void(const std::string&)> reporter) {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  saveNoticeReporter = std::move(reporter);
}

const char* const kLockWaitGivenUp = "the save was given up while it waited for another program's lock";

}  // namespace Platform
