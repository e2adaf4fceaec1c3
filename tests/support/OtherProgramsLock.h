#pragma once
// A file held locked by another program, as a colleague's editor, a backup or a script
// (`flock file command`) holds one: a child process of the given user opens the file
// (following a link) for reading, which is all a reader of it needs, and takes its
// flock, the lock every program may take on any file it may open. It can also keep a
// record lock (fcntl) on it, as programs of other kinds do, and hand its descriptor on
// to a process of its own and end, as a script's helper that outlives its starter does:
// the system's lock table then names a process that no longer runs.

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

class OtherProgramsLock {
 public:
  struct Way {
    bool recordLockToo = false;  // a record (fcntl) read lock on the whole file as well
    bool handedOn = false;       // the locker hands its descriptor on and ends
  };

  OtherProgramsLock(const std::string& path, uid_t user, gid_t group, Way way) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0) {
      failure_ = "no pipe";
      return;
    }
    locker_ = ::fork();
    if (locker_ == 0) {
      // Only its own ends stay open: another holder's release pipe kept open here would
      // keep that holder from ever hearing its end.
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != ready[1] && fd != release_[0]) ::close(fd);
      std::string said = lock(path, user, group, way);
      pid_t holder = ::getpid();
      if (said.empty() && way.handedOn) {
        holder = ::fork();
        if (holder == 0) {
          ::close(ready[1]);
          awaitRelease();
        }
        if (holder < 0) said = std::strerror(errno);
      }
      said = std::to_string(holder) + " " + said;
      if (::write(ready[1], said.data(), said.size()) != static_cast<ssize_t>(said.size())) ::_exit(1);
      ::close(ready[1]);
      if (way.handedOn) ::_exit(0);
      awaitRelease();
    }
    ::close(ready[1]);
    ::close(release_[0]);
    release_[0] = -1;
    std::string said;
    char text[512];
    ssize_t count = 0;
    while ((count = ::read(ready[0], text, sizeof text)) > 0) said.append(text, static_cast<std::size_t>(count));
    ::close(ready[0]);
    const std::size_t space = said.find(' ');
    if (locker_ < 0 || space == std::string::npos) {
      failure_ = "the locking process did not start";
      return;
    }
    holder_ = static_cast<pid_t>(std::stol(said.substr(0, space)));
    failure_ = said.substr(space + 1);
    // The locker that handed its descriptor on is gone, its id free.
    if (way.handedOn) {
      ::waitpid(locker_, nullptr, 0);
      locker_ = -1;
    }
  }
  ~OtherProgramsLock() { letGo(); }
  OtherProgramsLock(const OtherProgramsLock&) = delete;
  OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;

  bool holds() const { return failure_.empty() && holder_ > 0 && release_[1] >= 0; }
  // Why the lock was not taken, in the system's words.
  const std::string& failure() const { return failure_; }
  // The process that holds the lock.
  pid_t pid() const { return holder_; }

  void letGo() {
    if (release_[1] >= 0) ::close(release_[1]);
    release_[1] = -1;
    if (locker_ > 0) ::waitpid(locker_, nullptr, 0);
    locker_ = -1;
  }

 private:
  // In the child: takes the locks, and says why not.
  static std::string lock(const std::string& path, uid_t user, gid_t group, Way way) {
    if ((user != ::geteuid() || group != ::getegid()) &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
         ::setresuid(user, user, user) != 0))
      return std::strerror(errno);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);  // a pipe too opens at once
    if (fd < 0) return std::strerror(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return std::strerror(errno);
    struct flock whole {};
    whole.l_whence = SEEK_SET;
    whole.l_type = F_RDLCK;
    if (way.recordLockToo && ::fcntl(fd, F_SETLK, &whole) != 0) return std::strerror(errno);
    return std::string();
  }

  [[noreturn]] void awaitRelease() {
    char ignored;
    while (::read(release_[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }

  pid_t locker_ = -1;
  pid_t holder_ = -1;
  int release_[2] = {-1, -1};
  std::string failure_;
};
