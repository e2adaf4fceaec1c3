#include "Simulation/SwapFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Platform/Log.h"
#include "Threads/QuivexUIMessageInterface.h"
#include "Base/Utilities.h"
#include "Base/quivex_error.h"

namespace {

std::string lockFilePath(const std::string& folder) { return joinPath(folder, SwapFolder::kLockFileName); }

bool sameFile(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// "<path>: <reason>", the part of the start-up message that says what failed where.
bool failedAt(const std::string& path, const std::string& reason, std::string& failure) {
  failure = path + ": " + reason;
  return false;
}

}  // namespace

// The user reads what the log says: the folder alone did not tell why, nor that the
// program then goes on without swapping.
void SwapFolder::reportNoFolder(const std::string& failures, QuivexUIMessageInterface& ui) {
  const std::string text = "Cannot create the swap folder " + failures + "; scan points stay in memory";
  QUIVEX_LOG(1, text);
  ui.report_error(quivex_error(ErrorFileOpen, text));
}

SwapFolder::~SwapFolder() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::string SwapFolder::numberedFolder(const std::string& root, int n) { return joinPath(root, "temp_" + std::to_string(n)); }

bool SwapFolder::isHeldByLiveProcess(const std::string& folder) {
  const int fd = ::open(lockFilePath(folder).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    held = errno == EWOULDBLOCK;
  else
    ::flock(fd, LOCK_UN);
  ::close(fd);
  return held;
}

namespace {

// Another user's entries are theirs: their own runs clear what they leave, and a shared
// (sticky) root lets no one else remove them anyway.
bool isOwnEntry(const struct stat& info) { return info.st_uid == ::geteuid(); }

// The lock of folder, taken and kept when nobody holds it; -1 otherwise, with errno
// EWOULDBLOCK when a live process holds it. A lock file that is a link is not followed.
int takeLock(const std::string& folder, int flags) {
  const int fd = ::open(lockFilePath(folder).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return -1;
  }
  return fd;
}

void removeEntry(const std::string& path) {
  // remove_all removes links themselves, never what they point to.
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) QUIVEX_LOG(1, "Cannot delete " + path + ": " + error.message());
}

bool isEmptyFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_empty(path, error) && !error;
}

template <typename Visit>
void forEachEntry(const std::string& root, Visit visit) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
    const std::string path = entry->path().string();
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !isOwnEntry(info)) continue;  // gone meanwhile, or not ours
    visit(path, S_ISDIR(info.st_mode));
  }
  if (error) QUIVEX_LOG(1, "Cannot list the temporary folder " + root + ": " + error.message());
}

}  // namespace

void SwapFolder::emptyRoot(const std::string& root) {
  forEachEntry(root, [](const std::string& path, bool folder) {
    // The lock is taken (creating the file when a folder has none yet) and kept while the
    // folder goes, so a process that has just made the folder cannot take it meanwhile.
    const int fd = folder ? takeLock(path, O_RDWR | O_CREAT) : -1;
    if (fd < 0 && folder && errno == EWOULDBLOCK) return;  // a live process swaps there
    removeEntry(path);
    if (fd >= 0) ::close(fd);
  });
}

std::vector<std::string> SwapFolder::clearLeftovers(const std::string& root) {
  std::vector<std::string> unclaimed;
  forEachEntry(root, [&unclaimed](const std::string& path, bool folder) {
    if (!folder) {
      unclaimed.push_back(path);
      return;
    }
    // A folder without its lock file is being made or emptied by its process, which
    // creates the lock right after the folder and deletes it last: looked at again once
    // it holds something, it has its lock or is gone.
    for (int look = 0; look < 2; ++look) {
      const int fd = takeLock(path, O_RDWR);
      if (fd >= 0) {
        QUIVEX_LOG(1, "Taking over the temporary folder " + path + ": the process that swapped there has ended");
        removeEntry(path);
        ::close(fd);
        return;
      }
      if (errno == EWOULDBLOCK) return;  // a live process swaps there
      if (errno != ENOENT || isEmptyFolder(path)) break;
    }
    if (!isEmptyFolder(path)) unclaimed.push_back(path);
  });
  return unclaimed;
}

void SwapFolder::removeOwnFolder(const std::string& folder) {
  const std::string lock = lockFilePath(folder);
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    if (entry->path().string() != lock) removeEntry(entry->path().string());
  std::error_code removeError;
  std::filesystem::remove(lock, removeError);
  if (!removeError) std::filesystem::remove(folder, removeError);
  if (error || removeError)
    QUIVEX_LOG(1, "Cannot delete the swap folder " + folder + ": " + (error ? error : removeError).message());
}

bool SwapFolder::lockNewFolder(const std::string& folder, std::string& failure) {
  const std::string lockPath = lockFilePath(folder);
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno != ENOENT) failure = std::strerror(errno);
    return false;
  }
  // Another process emptying the root may have claimed the folder between our mkdir and
  // this lock; then the folder is gone or about to go, and we look further.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, lockPath)) {
    ::close(fd);
    return false;
  }
  lockFd_ = fd;
  return true;
}

bool SwapFolder::settle(const std::string& root, QuivexUIMessageInterface& ui, int maxAttempts) {
  std::string failure;
  if (take(root, ui, failure, maxAttempts)) return true;
  reportNoFolder(failure, ui);
  return false;
}

bool SwapFolder::take(const std::string& root, QuivexUIMessageInterface& ui, std::string& failure, int maxAttempts) {
  path_.clear();
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }

  std::error_code error;
  if (!std::filesystem::is_directory(root, error)) {
    std::filesystem::create_directories(root, error);
    if (!std::filesystem::is_directory(root)) return failedAt(root, error ? error.message() : "not a folder", failure);
  }
  // A root this user may not write (an installed program's) would ask about its
  // contents in vain: no folder can be made in it.
  if (::access(root.c_str(), W_OK | X_OK) != 0) return failedAt(root, std::strerror(errno), failure);

  // Other runs' folders are no cause for a question: each run has its own. Folders left
  // locked by a process that has ended are ours to take without asking. Only what no run
  // claims is asked about.
  if (std::filesystem::directory_iterator listed(root, error); error) return failedAt(root, error.message(), failure);
  if (const std::vector<std::string> unclaimed = clearLeftovers(root); !unclaimed.empty()) {
    // The question does not say what it is about: the log does.
    std::string names;
    for (const std::string& path : unclaimed) names += (names.empty() ? "" : ", ") + path;
    QUIVEX_LOG(1, "No running program claims " + names);
    if (ui.report_error(quivex_error(ErrorTemporaryDirectoryInUse)) == kAnswerEmptyRoot) emptyRoot(root);
  }

  for (int n = 0; n < maxAttempts; ++n) {
    const std::string folder = numberedFolder(root, n);
    // Swapped scan points are the user's results: no one else reads them.
    if (::mkdir(folder.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return failedAt(folder, std::strerror(errno), failure);
    }
    std::string lockFailure;
    if (lockNewFolder(folder, lockFailure)) {
      path_ = folder;
      return true;
    }
    if (!lockFailure.empty()) {
      ::rmdir(folder.c_str());
      return failedAt(folder, lockFailure, failure);
    }
    // Emptied away by another process right after we made it: try the next number.
  }
  return failedAt(root, "no free numbered folder after " + std::to_string(maxAttempts) + " attempts", failure);
}
