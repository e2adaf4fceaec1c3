#pragma once
// A program that holds a file as a save holds it (an flock) and, every period, puts a
// copy of it that it holds locked in its place and lets go of the one before, as a
// program that saves the file itself again and again does, until told to end: for the
// tests of saves that wait for it (Platform/FileLock.h).

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

class ReplacingHolder {
 public:
  // As user and group (the test's own when it is not root); the copies everyone's (0666).
  ReplacingHolder(const std::string& path, std::chrono::milliseconds period, uid_t user = ::geteuid(),
                  gid_t group = ::getegid()) {
    int told[2], said[2];
    if (::pipe2(told, O_CLOEXEC) != 0 || ::pipe2(said, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only its own ends stay open, so that another program's pipes end when theirs do.
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != told[0] && fd != said[1]) ::close(fd);
      ::_exit(replace(path, period, user, group, told[0], said[1]));
    }
    ::close(told[0]);
    ::close(said[1]);
    told_ = told[1];
    said_ = said[0];
    holds_ = pid_ > 0 && awaitCopy() == 0;
  }
  ~ReplacingHolder() { end(); }
  ReplacingHolder(const ReplacingHolder&) = delete;
  ReplacingHolder& operator=(const ReplacingHolder&) = delete;

  // Whether it took the file's lock.
  bool holds() const { return holds_; }
  pid_t pid() const { return pid_; }
  // Waits until it has put its next copy in place: how many it has put so far; -1 when
  // it ended.
  int awaitCopy() {
    int copies = -1;
    if (said_ < 0) return -1;
    ssize_t count = 0;
    while ((count = ::read(said_, &copies, sizeof copies)) < 0 && errno == EINTR) {
    }
    if (count != static_cast<ssize_t>(sizeof copies)) return -1;
    copies_ = copies;
    return copies;
  }
  // How many copies it has put in place so far, without waiting for the next; -1 when
  // it ended.
  int copiesSoFar() {
    for (;;) {
      if (said_ < 0) return -1;
      pollfd said{said_, POLLIN, 0};
      const int ready = ::poll(&said, 1, 0);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return ready == 0 ? copies_ : -1;
      if (awaitCopy() < 0) return -1;
    }
  }
  // Tells it to end and waits for it: whether it ended well, every copy put in place.
  bool end() {
    if (told_ >= 0) ::close(told_);
    told_ = -1;
    if (pid_ > 0) {
      int status = -1;
      ::waitpid(pid_, &status, 0);
      endedWell_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      pid_ = -1;
    }
    if (said_ >= 0) ::close(said_);
    said_ = -1;
    return endedWell_;
  }

 private:
  // In the child: its exit status, 0 once told to end.
  static int replace(const std::string& path, std::chrono::milliseconds period, uid_t user, gid_t group, int told,
                     int said) {
    if ((user != ::geteuid() || group != ::getegid()) &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
         ::setresuid(user, user, user) != 0))
      return 2;
    ::umask(0);
    int held = ::open(path.c_str(), O_RDONLY);
    int copies = 0;
    if (held < 0 || ::flock(held, LOCK_EX) != 0 || ::write(said, &copies, sizeof copies) != sizeof copies) return 3;
    const std::string next = path + ".next";
    for (;;) {
      pollfd ended{told, POLLIN, 0};
      if (::poll(&ended, 1, static_cast<int>(period.count())) != 0) return 0;
      const int fd = ::open(next.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || !copied(held, fd) || ::rename(next.c_str(), path.c_str()) != 0)
        return 4;
      ::close(held);
      held = fd;
      ++copies;
      if (::write(said, &copies, sizeof copies) != sizeof copies) return 5;
    }
  }

  // Copies what the file open at from holds to the one open at to.
  static bool copied(int from, int to) {
    char buffer[65536];
    for (off_t at = 0;;) {
      const ssize_t count = ::pread(from, buffer, sizeof buffer, at);
      if (count < 0) return false;
      if (count == 0) return true;
      if (::write(to, buffer, static_cast<std::size_t>(count)) != count) return false;
      at += count;
    }
  }

  pid_t pid_ = -1;
  int told_ = -1;
  int said_ = -1;
  int copies_ = 0;
  bool holds_ = false;
  bool endedWell_ = false;
};
