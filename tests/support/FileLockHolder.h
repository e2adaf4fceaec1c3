#pragma once
// A lock on one file held by another process, as another program or another user's save
// holds it (an flock, as saves take: Platform/FileLock.h), for the tests of what waits
// for it.

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// Holds the flock of the file at path (opened for reading, else for writing) from a
// child process of user and group (the test's own when it is not root) until it is let
// go or destroyed: exclusive as a save's, or shared as a reader's; or exclusive once
// another lets go of it, queued on it meanwhile (the constructor returns once held).
class FileLockHolder {
 public:
  enum class Kind { Exclusive, Shared, ExclusiveOnceFree };

  explicit FileLockHolder(const std::string& path, Kind kind = Kind::Exclusive, uid_t user = ::geteuid(),
                          gid_t group = ::getegid()) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0) {
      failure_ = "no pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only its own ends stay open: another holder's release pipe kept open here would
      // keep that holder from ever hearing its end.
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != ready[1] && fd != release_[0]) ::close(fd);
      const std::string failure = hold(path, kind, user, group);
      if (::write(ready[1], failure.data(), failure.size()) != static_cast<ssize_t>(failure.size())) ::_exit(1);
      ::close(ready[1]);
      char ignored;
      while (::read(release_[0], &ignored, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    release_[0] = -1;
    char text[512];
    ssize_t count = 0;
    while ((count = ::read(ready[0], text, sizeof text)) > 0) failure_.append(text, static_cast<std::size_t>(count));
    if (pid_ < 0) failure_ = "the holder did not start";
    ::close(ready[0]);
  }
  ~FileLockHolder() { letGo(); }
  FileLockHolder(const FileLockHolder&) = delete;
  FileLockHolder& operator=(const FileLockHolder&) = delete;

  bool holds() const { return pid_ > 0 && failure_.empty() && release_[1] >= 0; }
  // Why it could not take the lock, in the system's words.
  const std::string& failure() const { return failure_; }
  pid_t pid() const { return pid_; }

  void letGo() {
    if (release_[1] >= 0) ::close(release_[1]);
    release_[1] = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // In the child: takes the lock, and says why not.
  static std::string hold(const std::string& path, Kind kind, uid_t user, gid_t group) {
    if ((user != ::geteuid() || group != ::getegid()) &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
         ::setresuid(user, user, user) != 0))
      return std::strerror(errno);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    const int operation = kind == Kind::Shared ? LOCK_SH | LOCK_NB : kind == Kind::Exclusive ? LOCK_EX | LOCK_NB : LOCK_EX;
    if (::flock(fd, operation) != 0) return std::strerror(errno);
    return std::string();
  }

  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  std::string failure_;
};
