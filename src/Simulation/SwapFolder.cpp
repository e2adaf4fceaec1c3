#include "Simulation/SwapFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cctype>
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

// Whether text, from `from` on, is digits up to `end` (at least one).
bool digitsBetween(const std::string& text, std::size_t from, std::size_t end) {
  if (from >= end || end > text.size()) return false;
  for (std::size_t i = from; i < end; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// What swapping runs make in the temporary root: their numbered folders ("temp_" + n),
// and in them their lock file and swap files ("temp_<group>_<item>.tmp"). Nothing else
// there is ever removed: a user's files, or what another user's link leads to.
bool isNumberedFolderName(const std::string& name) {
  return name.compare(0, 5, "temp_") == 0 && digitsBetween(name, 5, name.size());
}

bool isSwapFileName(const std::string& name) {
  if (name == SwapFolder::kLockFileName) return true;
  const std::size_t end = name.size() >= 4 ? name.size() - 4 : 0;
  if (name.compare(0, 5, "temp_") != 0 || name.compare(end, std::string::npos, ".tmp") != 0) return false;
  const std::size_t underscore = name.find('_', 5);
  return underscore != std::string::npos && digitsBetween(name, 5, underscore) && digitsBetween(name, underscore + 1, end);
}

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

// The swap files of this user in the numbered folder at path (its lock file with them
// when withLock), as they are there now: regular files, never a link.
std::vector<std::string> swapFilesIn(const std::string& path, bool withLock) {
  std::vector<std::string> names;
  DIR* folder = ::opendir(path.c_str());
  if (!folder) return names;
  const int fd = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    struct stat info {};
    if (!isSwapFileName(name) || (!withLock && name == SwapFolder::kLockFileName) ||
        ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) || !isOwnEntry(info))
      continue;
    names.push_back(name);
  }
  ::closedir(folder);
  return names;
}

// Removes from the numbered folder at path the swap files swapping runs made, its lock
// file last so that until then another process sees it held, then the folder itself
// when nothing else is left in it. What is not a swapping run's stays, and so does the
// folder then. The folder is opened as it is, never through a link.
void removeSwapFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  const std::string own = "/proc/self/fd/" + std::to_string(fd);
  bool failed = false;
  for (const std::string& name : swapFilesIn(own, false))
    if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      QUIVEX_LOG(1, "Cannot delete " + joinPath(path, name) + ": " + std::strerror(errno));
      failed = true;
    }
  for (const std::string& name : swapFilesIn(own, true))
    if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) failed = true;
  ::close(fd);
  if (::rmdir(path.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST && !failed)
    QUIVEX_LOG(1, "Cannot delete " + path + ": " + std::strerror(errno));
}

bool isEmptyFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_empty(path, error) && !error;
}

// Calls visit on each numbered folder of this user's in root: a folder itself, never a
// link to one.
template <typename Visit>
void forEachNumberedFolder(const std::string& root, Visit visit) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
    const std::string path = entry->path().string();
    struct stat info {};
    if (!isNumberedFolderName(entry->path().filename().string()) || ::lstat(path.c_str(), &info) != 0 ||
        !S_ISDIR(info.st_mode) || !isOwnEntry(info))
      continue;  // not a swapping run's, gone meanwhile, or not ours
    visit(path);
  }
  if (error) QUIVEX_LOG(1, "Cannot list the temporary folder " + root + ": " + error.message());
}

}  // namespace

void SwapFolder::emptyRoot(const std::string& root) {
  forEachNumberedFolder(root, [](const std::string& path) {
    // The lock is taken (creating the file when a folder has none yet) and kept while the
    // folder goes, so a process that has just made the folder cannot take it meanwhile.
    const int fd = takeLock(path, O_RDWR | O_CREAT);
    if (fd < 0 && errno == EWOULDBLOCK) return;  // a live process swaps there
    removeSwapFolder(path);
    if (fd >= 0) ::close(fd);
  });
}

std::vector<std::string> SwapFolder::clearLeftovers(const std::string& root) {
  std::vector<std::string> unclaimed;
  forEachNumberedFolder(root, [&unclaimed](const std::string& path) {
    // A folder without its lock file is being made or emptied by its process, which
    // creates the lock right after the folder and deletes it last: looked at again once
    // it holds something, it has its lock or is gone.
    for (int look = 0; look < 2; ++look) {
      const int fd = takeLock(path, O_RDWR);
      if (fd >= 0) {
        QUIVEX_LOG(1, "Taking over the temporary folder " + path + ": the process that swapped there has ended");
        removeSwapFolder(path);
        ::close(fd);
        return;
      }
      if (errno == EWOULDBLOCK) return;  // a live process swaps there
      if (errno != ENOENT || isEmptyFolder(path)) break;
    }
    // Only swap files are the program's to ask about: anything else there is left alone.
    if (!swapFilesIn(path, false).empty()) unclaimed.push_back(path);
  });
  return unclaimed;
}

void SwapFolder::removeOwnFolder(const std::string& folder) { removeSwapFolder(folder); }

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
