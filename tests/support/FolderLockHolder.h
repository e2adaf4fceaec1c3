#pragma once
// A folder's lock held by another process, as another user's save or another program
// holds it, for the tests of what waits for it and who may hold it. The lock file's
// name, its making and what a holder writes in it are the program's own
// (Platform/FolderLock.h).

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Platform/FolderLock.h"

// Writes into folder's lock file that the process id (any number) holds it, as a holder
// writes its own; false when the lock file cannot be written.
inline bool sayLockHolder(const std::string& folder, const std::string& id) {
  const int fd = ::open(Platform::folderLockFile(folder).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string text = Platform::folderLockHolderText(std::stoll(id));
  const bool written = ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
                       ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
  ::close(fd);
  return written;
}

// Holds folder's lock from a child process of user and group (the test's own when it
// is not root) until it is let go or destroyed.
class FolderLockHolder {
 public:
  enum class Way {
    // As a save takes it (Platform::FileChangeLock): the lock file made or replaced as a
    // save would, and the holder's id written in it.
    AsASave,
    // As another program (lockf) takes it on the lock file as it is, writing nothing: a
    // write lock when the holder may open it for writing, else a read lock, which holds
    // a save up as well.
    AsAProgram,
    // The same, writing the holder's id as a save does where it may write.
    AsAProgramSayingItsId,
  };

  FolderLockHolder(const std::string& folder, Way way, uid_t user = ::geteuid(), gid_t group = ::getegid()) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0) {
      failure_ = "no pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release_[1]);
      const std::string failure = hold(folder, way, user, group);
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
  ~FolderLockHolder() { letGo(); }
  FolderLockHolder(const FolderLockHolder&) = delete;
  FolderLockHolder& operator=(const FolderLockHolder&) = delete;

  bool holds() const { return pid_ > 0 && failure_.empty() && release_[1] >= 0; }
  // Why it could not take the lock: the save's failure, or the system's words.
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
  static std::string hold(const std::string& folder, Way way, uid_t user, gid_t group) {
    if ((user != ::geteuid() || group != ::getegid()) &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
         ::setresuid(user, user, user) != 0))
      return std::strerror(errno);
    if (way == Way::AsASave) {
      // Held until the process ends: it is never destroyed.
      auto* lock = new Platform::FileChangeLock(folder + "/held");
      return lock->failure();
    }
    const std::string lockFile = Platform::folderLockFile(folder);
    struct flock whole {};
    whole.l_whence = SEEK_SET;
    whole.l_type = F_WRLCK;
    int fd = ::open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    const int writeError = errno;
    if (fd < 0) {
      whole.l_type = F_RDLCK;
      fd = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return std::strerror(writeError);
    }
    if (::fcntl(fd, F_SETLK, &whole) != 0) return std::strerror(errno);
    if (way == Way::AsAProgramSayingItsId && whole.l_type == F_WRLCK) {
      const std::string text = Platform::folderLockHolderText(::getpid());
      if (::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return std::strerror(errno);
    }
    return std::string();
  }

  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  std::string failure_;
};
