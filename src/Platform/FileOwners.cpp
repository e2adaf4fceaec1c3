#include "Platform/FileOwners.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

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

// What the mode bits give user on a file of owner and group, as the kernel picks them:
// the owner's, else the group's, else everyone's (root passes them all).
mode_t accessOf(uid_t user, const struct stat& file) {
  if (user == 0) return 07;
  if (user == file.st_uid) return (file.st_mode >> 6) & 07;
  if (memberOf(user, file.st_gid)) return (file.st_mode >> 3) & 07;
  return file.st_mode & 07;
}

}  // namespace

std::string oldOwnersProblem(int fd, const struct stat& old) {
  // Both where the process may give files away; else the group, which a member may give.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    static_cast<void>(ignored);
  }
  struct stat made {};
  if (::fstat(fd, &made) != 0) return std::string();
  // A file of the process's own stays its own; a group it could not keep is its choice.
  if (made.st_uid == old.st_uid) return std::string();
  // The new file has the old one's mode once written.
  made.st_mode = (made.st_mode & ~07777) | (old.st_mode & 07777);
  const mode_t ownersAccess = (old.st_mode >> 6) & 07;
  const bool ownerLosesAccess = (ownersAccess & ~accessOf(old.st_uid, made)) != 0;
  const mode_t groupsAccess = (old.st_mode >> 3) & 07;
  const bool groupLosesAccess = made.st_gid != old.st_gid && (groupsAccess & ~(old.st_mode & 07)) != 0;
  if (!ownerLosesAccess && !groupLosesAccess) return std::string();
  std::string losing = ownerLosesAccess ? "its owner " + userName(old.st_uid) : std::string();
  if (groupLosesAccess) losing += (ownerLosesAccess ? " and the group " : "the group ") + groupName(old.st_gid);
  return "the new file would belong to " + userName(made.st_uid) + " and the group " + groupName(made.st_gid) +
         ", and " + losing + " would lose the access they have to it";
}

std::string giveOldOwnersAndMode(int fd, const struct stat& old) {
  std::string problem = oldOwnersProblem(fd, old);
  // After the owners: a change of owner or group clears the set-id bits.
  if (problem.empty()) ::fchmod(fd, old.st_mode & 07777);
  return problem;
}

}  // namespace Platform
