#include "Platform/FileOwners.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/AccessList.h"

namespace Platform {

std::string userName(uid_t user) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(user);
}

namespace {

std::string groupName(gid_t group) {
  struct group entry {};
  struct group* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
  return std::to_string(group);
}

// Whether the system's user database makes user a member of group; a user it does not
// know is a member of none.
bool memberOf(uid_t user, gid_t group) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  if (found->pw_gid == group) return true;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  while (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    if (static_cast<std::size_t>(count) <= groups.size()) return false;
    groups.resize(static_cast<std::size_t>(count));
  }
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  return false;
}

// A file as the kernel judges access to it: owners, mode and access list.
struct Access {
  uid_t owner;
  gid_t group;
  mode_t mode;
  std::vector<AccessEntry> list;
};

// The most a named user or any group entry of the list gets: its mask, or all.
mode_t maskOf(const Access& file) {
  for (const AccessEntry& entry : file.list)
    if (entry.tag == AccessEntry::kMask) return entry.perm;
  return 07;
}

// What the owning group's entry gives its members: the mode's group bits, or with an
// access list its own entry under the mask (the mode's group bits are then the mask).
mode_t owningGroupAccess(const Access& file) {
  if (file.list.empty()) return (file.mode >> 3) & 07;
  for (const AccessEntry& entry : file.list)
    if (entry.tag == AccessEntry::kOwningGroup) return entry.perm & maskOf(file);
  return 0;
}

// What the file gives a user who is neither its owner nor named in its list, and who is
// in the groups inGroup says: each bit any group entry matching them gives, under the
// mask, or where none does, everyone's.
mode_t groupsAccess(const Access& file, const std::function<bool(gid_t)>& inGroup) {
  bool matched = inGroup(file.group);
  mode_t access = matched ? owningGroupAccess(file) : 0;
  for (const AccessEntry& entry : file.list) {
    if (entry.tag != AccessEntry::kGroup || !inGroup(entry.id)) continue;
    matched = true;
    access |= entry.perm & maskOf(file);
  }
  return matched ? access : file.mode & 07;
}

// What the file gives user, as the kernel picks it: the owner's, else a named user's,
// else the groups' the user is in, else everyone's (root passes them all).
mode_t accessOf(uid_t user, const Access& file) {
  if (user == 0) return 07;
  if (user == file.owner) return (file.mode >> 6) & 07;
  for (const AccessEntry& entry : file.list)
    if (entry.tag == AccessEntry::kUser && entry.id == user) return entry.perm & maskOf(file);
  return groupsAccess(file, [user](gid_t group) { return memberOf(user, group); });
}

// Who would lose or gain access to a file whose owning group changes.
struct AccessChange {
  std::string who;
  bool loses;
  bool gains;
};

// Whose access changes from before to after, the same file but for its owning group:
// only whom the owning group's entry matches changes, the members of one of the two
// groups who are not in the other. A member of both, the users the list names and
// everyone else keep what they have. A group the list names adds to what its members in
// one of the two have; one such group is enough to judge, more only add to what stays.
std::vector<AccessChange> groupChanges(const Access& before, const Access& after) {
  std::vector<AccessChange> changes;
  if (before.group == after.group) return changes;
  for (const gid_t group : {before.group, after.group}) {
    const auto change = [&](std::optional<gid_t> named) {
      const auto inGroup = [&](gid_t other) { return other == group || other == named; };
      const mode_t had = groupsAccess(before, inGroup);
      const mode_t has = groupsAccess(after, inGroup);
      return std::make_pair(had & ~has, has & ~had);
    };
    const auto members = change(std::nullopt);
    if (members.first || members.second)
      changes.push_back({groupName(group) + "'s members", members.first != 0, members.second != 0});
    for (const AccessEntry& entry : before.list) {
      if (entry.tag != AccessEntry::kGroup || entry.id == before.group || entry.id == after.group) continue;
      const auto also = change(entry.id);
      // Said already of all the group's members.
      if ((also.first & ~members.first) == 0 && (also.second & ~members.second) == 0) continue;
      changes.push_back({groupName(group) + "'s members who are also in the group " + groupName(entry.id),
                         also.first != 0, also.second != 0});
    }
  }
  return changes;
}

// The changes in words, those that change alike together: "A and B would lose the
// access they have to it, and C would gain access they do not have to it".
std::string changesText(const std::vector<AccessChange>& changes) {
  std::string text;
  for (std::size_t at = 0; at < changes.size(); ++at) {
    const AccessChange& change = changes[at];
    const auto alike = [&](std::size_t other) {
      return changes[other].loses == change.loses && changes[other].gains == change.gains;
    };
    text += (at == 0 ? "" : alike(at - 1) ? " and " : ", and ") + change.who;
    if (at + 1 < changes.size() && alike(at + 1)) continue;
    if (change.loses && change.gains) text += " would lose the access they have to it and gain access they do not have";
    else if (change.loses) text += " would lose the access they have to it";
    else text += " would gain access they do not have to it";
  }
  return text;
}

// Gives the file open at fd the old access list, or takes away the one it has (from
// the folder's defaults) when the old file had none; errno when it cannot be given.
// Only a list that is there is taken away or changed: a file system whose attributes
// cannot be changed saves a file without one.
int giveAccessList(int fd, const OldFile& old) {
  std::vector<unsigned char> present;
  if (!readAttribute(fd, kAccessListAttribute, present)) present.clear();
  if (present == old.accessList) return 0;
  if (old.accessList.empty()) {
    if (::fremovexattr(fd, kAccessListAttribute) == 0 || errno == ENODATA || errno == EOPNOTSUPP) return 0;
    return errno;
  }
  if (::fsetxattr(fd, kAccessListAttribute, old.accessList.data(), old.accessList.size(), 0) == 0) return 0;
  return errno;
}

// The owners given, and the access list unless listRefused says why not (errno): why
// the new file may not replace the old one, or empty.
std::string accessLostProblem(int fd, const OldFile& old, int listRefused) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) return std::string();
  const Access before{old.info.st_uid, old.info.st_gid, old.info.st_mode, decodeAccessList(old.accessList)};
  // The new file has the old one's mode and, where it could be given, its list.
  const Access after{made.st_uid, made.st_gid, old.info.st_mode, listRefused ? std::vector<AccessEntry>() : before.list};
  // A file of the process's own stays its own, and keeps its group or one that changes
  // nobody's access (a group the process is not in cannot be given).
  if (made.st_uid == old.info.st_uid && !listRefused) {
    const std::vector<AccessChange> changes = groupChanges(before, after);
    if (changes.empty()) return std::string();
    return "the new file would belong to the group " + groupName(made.st_gid) + " instead of " +
           groupName(old.info.st_gid) + ", and " + changesText(changes);
  }
  if (listRefused && before.list.empty())
    return "the new file cannot be rid of the access list its folder gives new files (" +
           std::string(std::strerror(listRefused)) + ")";
  if (listRefused)
    return "the new file cannot be given the old one's access list (" + std::string(std::strerror(listRefused)) +
           "), and the users and groups it names would lose the access they have to it";
  std::vector<AccessChange> changes;
  if (((old.info.st_mode >> 6) & 07) & ~accessOf(old.info.st_uid, after))
    changes.push_back({"its owner " + userName(old.info.st_uid), true, false});
  for (AccessChange& change : groupChanges(before, after)) changes.push_back(std::move(change));
  if (changes.empty()) return std::string();
  return "the new file would belong to " + userName(made.st_uid) + " and the group " + groupName(made.st_gid) +
         ", and " + changesText(changes);
}

// Gives fd the old owners where the process may: both where it may give files away,
// else the group, which a member may give.
void giveOwners(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    static_cast<void>(ignored);
  }
}

// Gives the file open at fd the old file's extended attributes that the process may
// set, as a copy that keeps them does: after the owners, whose change takes some away.
void giveAttributes(int fd, const OldFile& old) {
  for (const auto& attribute : old.attributes) {
    const int ignored =
        ::fsetxattr(fd, attribute.first.c_str(), attribute.second.data(), attribute.second.size(), 0);
    static_cast<void>(ignored);
  }
}

}  // namespace

bool oldFileOf(int fd, OldFile& old) {
  old = OldFile();
  if (::fstat(fd, &old.info) != 0) return false;
  // A descriptor that only names the file (O_PATH) reads its attributes through its own
  // entry in /proc, which leads to that very file, not to whatever has its name now.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const bool named = (::fcntl(fd, F_GETFL) & O_PATH) != 0;
  const auto list = [&](char* into, std::size_t size) {
    return named ? ::listxattr(self.c_str(), into, size) : ::flistxattr(fd, into, size);
  };
  const auto read = [&](const char* name, std::vector<unsigned char>& value) {
    return named ? readAttribute(self, name, value) : readAttribute(fd, name, value);
  };
  if (!read(kAccessListAttribute, old.accessList)) old.accessList.clear();
  std::vector<char> names(1024);
  ssize_t size = -1;
  for (int attempt = 0; attempt < 4; ++attempt) {
    size = list(names.data(), names.size());
    if (size >= 0 || errno != ERANGE) break;
    const ssize_t needed = list(nullptr, 0);
    if (needed < 0) break;
    names.resize(static_cast<std::size_t>(needed) + 1);
  }
  for (ssize_t at = 0; at < size;) {
    const std::string name(&names[static_cast<std::size_t>(at)]);
    at += static_cast<ssize_t>(name.size()) + 1;
    // The access lists are given on their own; a file has no defaults.
    if (name.rfind("system.posix_acl_", 0) == 0) continue;
    std::vector<unsigned char> value;
    if (read(name.c_str(), value)) old.attributes.emplace_back(name, std::move(value));
  }
  return true;
}

std::string oldOwnersProblem(int fd, const OldFile& old) {
  giveOwners(fd, old.info);
  return accessLostProblem(fd, old, giveAccessList(fd, old));
}

std::string giveOldOwnersAndMode(int fd, const OldFile& old) {
  giveOwners(fd, old.info);
  // Before the list and the mode, which may take away the write that setting them needs.
  giveAttributes(fd, old);
  std::string problem = accessLostProblem(fd, old, giveAccessList(fd, old));
  // After the owners: a change of owner or group clears the set-id bits.
  if (problem.empty()) ::fchmod(fd, old.info.st_mode & 07777);
  return problem;
}

}  // namespace Platform
