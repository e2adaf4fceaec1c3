#include "Platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

int openRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  return fd;
}

bool openRegularFile(const std::string& path, std::ifstream& in, std::ios::openmode mode) {
  const int fd = openRegularFile(path);
  if (fd < 0) return false;
  // The very file looked at, opened again through its descriptor: the name may lead to
  // another by now.
  in.open("/proc/self/fd/" + std::to_string(fd), mode);
  const int error = errno;
  ::close(fd);
  errno = error;
  return in.is_open();
}

}  // namespace Platform
