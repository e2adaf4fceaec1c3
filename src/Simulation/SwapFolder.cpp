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
  const int fd = ::open(lockFilePath(folder).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    held = errno == EWOULDBLOCK;
  else
    ::flock(fd, LOCK_UN);
  ::close(fd);
  return held;
}

void SwapFolder::emptyRoot(const std::string& root) { removeFolders(root, false); }

void SwapFolder::removeFolders(const std::string& root, bool abandonedOnly) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
    const std::string path = entry->path().string();
    // The lock is taken (creating the file when a folder has none yet) and kept while the
    // folder goes, so a process that has just made the folder cannot take it meanwhile.
    int fd = -1;
    std::error_code kindError;
    const bool folder = entry->is_directory(kindError);
    if (abandonedOnly && !folder) continue;
    if (folder) {
      fd = ::open(lockFilePath(path).c_str(), abandonedOnly ? O_RDWR | O_CLOEXEC : O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (abandonedOnly && fd < 0) continue;  // no lock: not known to be one of ours
      if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        continue;  // a live process swaps there
      }
      if (abandonedOnly) QUIVEX_LOG(1, "Taking over the temporary folder " + path + ": the process that swapped there has ended");
    }
    std::error_code removeError;
    std::filesystem::remove_all(entry->path(), removeError);
    if (removeError) QUIVEX_LOG(1, "Cannot delete " + path + ": " + removeError.message());
    if (fd >= 0) ::close(fd);
  }
  if (error) QUIVEX_LOG(1, "Cannot list the temporary folder " + root + ": " + error.message());
}

bool SwapFolder::lockNewFolder(const std::string& folder, std::string& failure) {
  const std::string lockPath = lockFilePath(folder);
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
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

  const auto holdsSomething = [&root, &error] {
    return std::filesystem::directory_iterator(root, error) != std::filesystem::directory_iterator();
  };
  if (holdsSomething()) {
    // Folders left locked by a process that has ended are ours to take without asking.
    removeFolders(root, true);
    if (holdsSomething() && ui.report_error(quivex_error(ErrorTemporaryDirectoryInUse)) == kAnswerEmptyRoot)
      emptyRoot(root);
  }
  if (error) return failedAt(root, error.message(), failure);

  for (int n = 0; n < maxAttempts; ++n) {
    const std::string folder = numberedFolder(root, n);
    if (::mkdir(folder.c_str(), 0777) != 0) {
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
