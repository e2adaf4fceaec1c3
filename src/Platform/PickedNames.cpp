#include "Platform/PickedNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "Platform/FileLock.h"
#include "Platform/FileOwners.h"
#include "Platform/Log.h"
#include "Platform/SaveSupport.h"

namespace Platform {

namespace {

// As many links as the system follows in one path (its ELOOP limit).
constexpr int kMostLinksFollowed = 40;

std::string kindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "link";
  if (S_ISDIR(mode)) return "folder";
  if (S_ISREG(mode)) return "file";
  if (S_ISFIFO(mode)) return "named pipe";
  if (S_ISSOCK(mode)) return "socket";
  return "device";
}

// Whether the program may use what belongs to owner in folder: anything where nobody but
// the folder's owner may write, else only its own user's and the folder owner's. A
// folder that cannot be looked at gives nothing to use.
bool usableOwner(uid_t owner, const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  return !(info.st_mode & (S_IWGRP | S_IWOTH)) || owner == ::geteuid() || owner == info.st_uid;
}

// Whether the program uses an entry of that kind, in a folder others may write, as `use`
// asks, when it is another user's: a regular file is read, as anyone's shared file;
// links are never followed, nor other entries written or read.
bool usedWhateverItsOwner(mode_t mode, PickedUse use) {
  return use == PickedUse::Read && S_ISREG(mode);
}

std::string refusalOf(const std::string& path, const struct stat& entry) {
  const std::string folder = folderOf(path);
  return quoted(path) + " is a " + kindOf(entry.st_mode) + " of " + userName(entry.st_uid) + "'s in the folder " +
         quoted(folder) + ", which others may write";
}

}  // namespace

bool othersMayWrite(const std::string& folder) {
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string pickedNameTarget(const std::string& path, PickedUse use, std::string& refusal) {
  refusal.clear();
  std::string followed = path;
  for (int links = 0;; ++links) {
    struct stat entry {};
    if (::lstat(followed.c_str(), &entry) != 0) return followed;  // to be made
    if (!usedWhateverItsOwner(entry.st_mode, use) && !usableOwner(entry.st_uid, folderOf(followed))) {
      refusal = refusalOf(followed, entry);
      return std::string();
    }
    if (!S_ISLNK(entry.st_mode)) return followed;
    const std::string target = linkTarget(followed);
    if (links == kMostLinksFollowed || target.empty()) {
      refusal = quoted(path) + " cannot be reached (" + systemText(ELOOP) + ")";
      return std::string();
    }
    // A link that only the system resolves (/proc/self/fd/1 leads to "pipe:[…]"), in a
    // folder nobody else may write, is left for the open to follow.
    struct stat reached {};
    if (::lstat(target.c_str(), &reached) != 0 && !othersMayWrite(folderOf(followed)) &&
        ::stat(followed.c_str(), &reached) == 0)
      return followed;
    followed = target;
  }
}

int openPickedFile(const std::string& path, int flags, mode_t mode, PickedUse use, std::string& refusal) {
  const std::string target = pickedNameTarget(path, use, refusal);
  if (target.empty()) {
    errno = EPERM;
    return -1;
  }
  // A link is only left where nobody else may write (pickedNameTarget): the open follows it.
  struct stat entry {};
  const int follow = ::lstat(target.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode) ? 0 : O_NOFOLLOW;
  const int fd = ::open(target.c_str(), flags | follow | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) {
    // A link put at the name since the look is judged as a link.
    if (errno == ELOOP && pickedNameTarget(path, use, refusal).empty()) errno = EPERM;
    return -1;
  }
  // What is there now, which another may have put there since the look.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!usedWhateverItsOwner(opened.st_mode, use) && !usableOwner(opened.st_uid, folderOf(target))) {
    refusal = refusalOf(target, opened);
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  // What the program reads is a file: its own pipe is no settings file either.
  if (use == PickedUse::Read && !S_ISREG(opened.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // A pipe the program may use blocks as any file would from here on.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void sayPickedNameMoved(const std::string& text) {
  static std::mutex mutex;
  static std::set<std::string> said;
  {
    const std::lock_guard<std::mutex> guard(mutex);
    if (!said.insert(text).second) return;
  }
  QUIVEX_LOG(1, text);
  reportSaveNotice(text);
}

}  // namespace Platform
