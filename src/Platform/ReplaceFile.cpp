#include "Platform/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace Platform {

namespace {

// Creates a new, empty file beside path whose name no other writer uses; the
// permissions follow the umask like those of a directly created file.
std::string createTemporaryBeside(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) break;
  }
  return std::string();
}

bool writeInPlace(const std::string& path, std::ios::openmode mode,
                  const std::function<void(std::ostream&)>& writer) {
  std::ofstream out(path, mode);
  if (!out.is_open()) return false;
  writer(out);
  out.close();
  return !out.fail();
}

}  // namespace

bool replaceFileContents(const std::string& path, std::ios::openmode mode,
                         const std::function<void(std::ostream&)>& writer) {
  std::string target = path;
  struct stat info {};
  const bool replacing = ::stat(path.c_str(), &info) == 0;
  if (replacing) {
    if (S_ISDIR(info.st_mode)) return false;
    if (!S_ISREG(info.st_mode)) return writeInPlace(path, mode | std::ios::out, writer);
    // Replace the file a link points to, not the link.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }

  const std::string temporary = createTemporaryBeside(target);
  if (temporary.empty()) return false;
  // The saved file keeps the permissions of the one it replaces.
  if (replacing) ::chmod(temporary.c_str(), info.st_mode & 07777);
  bool written = false;
  try {
    std::ofstream out(temporary, mode | std::ios::out | std::ios::trunc);
    if (out.is_open()) {
      writer(out);
      out.flush();
      written = !out.fail();
      out.close();
      written = written && !out.fail();
    }
  } catch (...) {
    std::remove(temporary.c_str());
    throw;
  }
  if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace Platform
