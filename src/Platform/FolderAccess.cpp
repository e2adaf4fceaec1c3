#include "Platform/FolderAccess.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/AccessList.h"

namespace Platform {

namespace {

using Entry = AccessEntry;
using Tag = AccessEntry::Tag;
constexpr Tag kOwner = AccessEntry::kOwner;
constexpr Tag kUser = AccessEntry::kUser;
constexpr Tag kOwningGroup = AccessEntry::kOwningGroup;
constexpr Tag kGroup = AccessEntry::kGroup;
constexpr Tag kMask = AccessEntry::kMask;
constexpr Tag kOther = AccessEntry::kOther;
constexpr std::uint32_t kNoId = AccessEntry::kNoId;
const char* const kAccessList = kAccessListAttribute;
const char* const kDefaultList = kDefaultListAttribute;
// A lock file's read and write; a folder's write and search, which making a file takes.
constexpr std::uint16_t kReadWrite = 06;
constexpr std::uint16_t kWriteSearch = 03;

std::vector<Entry> listOf(const std::string& path, const char* name) { return accessListOf(path, name); }
std::vector<Entry> listOf(int fd, const char* name) { return accessListOf(fd, name); }

// Read from the process's status, which asking does not change; the umask call would
// change it for every thread for a moment.
mode_t processUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  static std::mutex asking;
  const std::lock_guard<std::mutex> guard(asking);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Who may write and search a folder: its owner, its named users, its groups (the
// owning one first) and everyone else, after the list's mask.
struct FolderWriters {
  bool owner = false;
  bool other = false;
  std::vector<std::pair<std::uint32_t, bool>> users;
  std::vector<std::pair<std::uint32_t, bool>> groups;
};

FolderWriters writersOf(const std::string& folder, const struct stat& info) {
  const auto writes = [](unsigned perm) { return (perm & kWriteSearch) == kWriteSearch; };
  FolderWriters writers;
  writers.owner = writes(info.st_mode >> 6);
  writers.other = writes(info.st_mode);
  unsigned owningGroup = info.st_mode >> 3;
  unsigned mask = 07;
  const std::vector<Entry> list = listOf(folder, kAccessList);
  for (const Entry& entry : list) {
    if (entry.tag == kMask) mask = entry.perm;
    if (entry.tag == kOwningGroup) owningGroup = entry.perm;
  }
  writers.groups.emplace_back(info.st_gid, writes(owningGroup & mask));
  for (const Entry& entry : list) {
    if (entry.tag == kUser) writers.users.emplace_back(entry.id, writes(entry.perm & mask));
    if (entry.tag == kGroup) writers.groups.emplace_back(entry.id, writes(entry.perm & mask));
  }
  return writers;
}

// The lock file's access list: read and write for the folder's writers as the lock
// file's owner and group place them. The owner and named users are placed first, as the
// kernel looks at them first; the lock file's own group gets what the folder gives it,
// or what it gives everyone else when it names it nowhere. Only the entries that differ
// from what their users would get without them are named.
std::vector<Entry> lockFileList(const FolderWriters& writers, const struct stat& file, const struct stat& folder) {
  const auto give = [](bool writes) -> std::uint16_t { return writes ? kReadWrite : 0; };
  const std::uint16_t other = give(writers.other);
  const std::uint16_t owner = give(file.st_uid != folder.st_uid || writers.owner);
  std::uint16_t owningGroup = other;
  for (auto group = writers.groups.rbegin(); group != writers.groups.rend(); ++group)
    if (group->first == file.st_gid) owningGroup = give(group->second);
  std::vector<Entry> named;
  const auto name = [&](std::uint16_t tag, std::uint32_t id, bool writes) {
    for (const Entry& entry : named)
      if (entry.tag == tag && entry.id == id) return;
    const std::uint16_t perm = give(writes);
    if (perm == other && (tag == kGroup || perm == owningGroup)) return;
    named.push_back({tag, perm, id});
  };
  if (file.st_uid != folder.st_uid) name(kUser, folder.st_uid, writers.owner);
  for (const auto& user : writers.users)
    if (user.first != file.st_uid && user.first != folder.st_uid) name(kUser, user.first, user.second);
  for (const auto& group : writers.groups)
    if (group.first != file.st_gid) name(kGroup, group.first, group.second);

  std::vector<Entry> list{{kOwner, owner, kNoId}, {kOwningGroup, owningGroup, kNoId}, {kOther, other, kNoId}};
  if (named.empty()) return list;
  std::uint16_t mask = owningGroup;
  for (const Entry& entry : named) mask |= entry.perm;
  list.insert(list.end(), named.begin(), named.end());
  list.push_back({kMask, mask, kNoId});
  std::sort(list.begin(), list.end());
  return list;
}

mode_t modeOf(const std::vector<Entry>& list) {
  mode_t mode = 0;
  for (const Entry& entry : list) {
    if (entry.tag == kOwner) mode |= static_cast<mode_t>(entry.perm) << 6;
    if (entry.tag == kOwningGroup) mode |= static_cast<mode_t>(entry.perm) << 3;
    if (entry.tag == kOther) mode |= entry.perm;
  }
  return mode;
}

// The groups of user as the system's user database gives them; false when it knows none.
bool groupsOf(uid_t user, std::vector<gid_t>& groups) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  int count = 64;
  groups.resize(static_cast<std::size_t>(count));
  if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
  }
  groups.resize(static_cast<std::size_t>(count));
  return true;
}

// Whether user may write and search the folder, or may give themselves that right (its
// owner, root). A user whose groups the system does not know counts as a member of
// every group that writes it: no user who may write it is taken for one who may not.
bool mayWrite(uid_t user, const FolderWriters& writers, const std::string& folder, const struct stat& info) {
  if (user == 0 || user == info.st_uid) return true;
  if (user == ::geteuid()) return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  for (const auto& named : writers.users)
    if (named.first == user) return named.second;
  std::vector<gid_t> groups;
  bool knownGroups = false;
  for (const auto& group : writers.groups) {
    if (!group.second) continue;
    if (!knownGroups && !groupsOf(user, groups)) return true;
    knownGroups = true;
    if (std::find(groups.begin(), groups.end(), group.first) != groups.end()) return true;
  }
  return writers.other;
}

bool groupMayWrite(gid_t group, const FolderWriters& writers) {
  if (writers.other) return true;
  for (const auto& writing : writers.groups)
    if (writing.first == group && writing.second) return true;
  return false;
}

}  // namespace

mode_t newFileMode(const std::string& folder) {
  const std::vector<Entry> defaults = listOf(folder, kDefaultList);
  if (defaults.empty()) return 0666 & ~processUmask();
  unsigned owner = 0, owningGroup = 0, other = 0, mask = 07;
  bool masked = false;
  for (const Entry& entry : defaults) {
    if (entry.tag == kOwner) owner = entry.perm;
    if (entry.tag == kOwningGroup) owningGroup = entry.perm;
    if (entry.tag == kOther) other = entry.perm;
    if (entry.tag == kMask) {
      mask = entry.perm;
      masked = true;
    }
  }
  return static_cast<mode_t>(((owner & 06) << 6) | (((masked ? mask : owningGroup) & 06) << 3) | (other & 06));
}

bool lockFileGivesMoreThanFolder(int fd, const struct stat& file, const std::string& folder,
                                 const struct stat& folderInfo) {
  const FolderWriters writers = writersOf(folder, folderInfo);
  // Reading it is enough for a read lock, which holds a save up as well as a write lock.
  const auto opens = [](unsigned perm) { return (perm & kReadWrite) != 0; };
  // Its owner may give themselves any access to it.
  if (!mayWrite(file.st_uid, writers, folder, folderInfo)) return true;
  unsigned owningGroup = (file.st_mode >> 3) & 07;
  unsigned other = file.st_mode & 07;
  unsigned mask = 07;
  const std::vector<Entry> list = listOf(fd, kAccessList);
  for (const Entry& entry : list) {
    if (entry.tag == kMask) mask = entry.perm;
    if (entry.tag == kOwningGroup) owningGroup = entry.perm;
    if (entry.tag == kOther) other = entry.perm;
  }
  if (opens(other) && !writers.other) return true;
  if (opens(owningGroup & mask) && !groupMayWrite(file.st_gid, writers)) return true;
  for (const Entry& entry : list) {
    if (!opens(entry.perm & mask)) continue;
    if (entry.tag == kUser && !mayWrite(entry.id, writers, folder, folderInfo)) return true;
    if (entry.tag == kGroup && !groupMayWrite(entry.id, writers)) return true;
  }
  return false;
}

bool giveLockFileAccess(int fd, const struct stat& file, const std::string& folder, const struct stat& folderInfo) {
  const std::vector<Entry> wanted = lockFileList(writersOf(folder, folderInfo), file, folderInfo);
  const std::vector<Entry> present = listOf(fd, kAccessList);
  if (wanted.size() == 3) {
    // Mode bits say it all: no list is kept (one from the folder's defaults goes).
    const mode_t mode = modeOf(wanted);
    if (present.empty() && (file.st_mode & 07777) == mode) return true;
    if (!present.empty() && ::fremovexattr(fd, kAccessList) != 0 && errno != ENODATA) return false;
    return ::fchmod(fd, mode) == 0;
  }
  if (present == wanted) return true;
  const std::vector<unsigned char> bytes = encodeAccessList(wanted);
  if (::fsetxattr(fd, kAccessList, bytes.data(), bytes.size(), 0) == 0) return true;
  // A file system without access lists has no named writers either, but the folder's
  // owner, who did not make the file: the mode bits are as near as it gets.
  if (errno != EOPNOTSUPP) return false;
  return (file.st_mode & 07777) == modeOf(wanted) || ::fchmod(fd, modeOf(wanted)) == 0;
}

}  // namespace Platform
