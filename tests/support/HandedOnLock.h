#pragma once
// A file's flock taken by a process that hands its descriptor on to a process of its own
// and ends, as a script's helper outlives the program that started it: the system's lock
// table still names the process that took it, which no longer runs, while another holds
// the lock. A plain holder is FileLockHolder.

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

class HandedOnLock {
 public:
  // Taken as user and group (the test's own when it is not root), through a descriptor
  // opened for reading.
  HandedOnLock(const std::string& path, uid_t user, gid_t group) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0) {
      failure_ = "no pipe";
      return;
    }
    const pid_t locker = ::fork();
    if (locker == 0) {
      // Only its own ends stay open, as in FileLockHolder.
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != ready[1] && fd != release_[0]) ::close(fd);
      std::string said = lock(path, user, group);
      pid_t holder = -1;
      if (said.empty() && (holder = ::fork()) == 0) {
        ::close(ready[1]);
        char ignored;
        while (::read(release_[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
      }
      if (said.empty() && holder < 0) said = std::strerror(errno);
      said = std::to_string(holder) + " " + said;
      ::_exit(::write(ready[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    release_[0] = -1;
    std::string said;
    char text[512];
    ssize_t count = 0;
    while ((count = ::read(ready[0], text, sizeof text)) > 0) said.append(text, static_cast<std::size_t>(count));
    ::close(ready[0]);
    // The locker's id is free once it is waited for.
    if (locker > 0) ::waitpid(locker, nullptr, 0);
    const std::size_t space = said.find(' ');
    if (locker < 0 || space == std::string::npos) {
      failure_ = "the locking process did not start";
      return;
    }
    pid_ = static_cast<pid_t>(std::stol(said.substr(0, space)));
    failure_ = said.substr(space + 1);
  }
  ~HandedOnLock() { letGo(); }
  HandedOnLock(const HandedOnLock&) = delete;
  HandedOnLock& operator=(const HandedOnLock&) = delete;

  bool holds() const { return failure_.empty() && pid_ > 0 && release_[1] >= 0; }
  // Why the lock was not taken, in the system's words.
  const std::string& failure() const { return failure_; }
  // The process it was handed on to, which holds it.
  pid_t pid() const { return pid_; }
  // The holder ends; the system, not the test, waits for it.
  void letGo() {
    if (release_[1] >= 0) ::close(release_[1]);
    release_[1] = -1;
  }

 private:
  static std::string lock(const std::string& path, uid_t user, gid_t group) {
    if ((user != ::geteuid() || group != ::getegid()) &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
         ::setresuid(user, user, user) != 0))
      return std::strerror(errno);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return std::strerror(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return std::strerror(errno);
    return std::string();
  }

  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  std::string failure_;
};
