#pragma once
// The owner, group, mode, access list and extended attributes a file that replaces
// another gets from it.

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace Platform {

// The user's name, or the number when the system knows none.
std::string userName(uid_t user);

// What a file that a save replaces passes on to the new one besides its contents.
struct OldFile {
  struct stat info {};
  // Its access list ("system.posix_acl_access") as the kernel keeps it; empty: none.
  std::vector<unsigned char> accessList;
  // Its other extended attributes that the process could read.
  std::vector<std::pair<std::string, std::vector<unsigned char>>> attributes;
};

// Reads what the file open at fd (also O_PATH) passes on, from that very file, never
// through its name, which may lead to another one by now; false with errno when its
// status cannot be read.
bool oldFileOf(int fd, OldFile& old);

// Gives the new file open at fd the owner and group of the old one where the process
// may (root: both; a member of the old group: the group), its extended attributes where
// the process may set them, its access list (or none, whatever the folder's defaults
// gave it; a list is changed or removed only where the new file's differs), then the
// old mode. Where the owner cannot be kept and the old file was another user's, the new
// file is refused unless its old owner keeps, through its group, its access list or as
// anyone else, the access their ownership gave them; a file that cannot keep its group,
// unless the new group changes nobody's access (the members of the old and the new
// group, also those in a group the access list names); so is a file that cannot be given
// the old access list: why it is refused ("the new file would belong to ...", naming who
// would lose or gain access), empty when it may replace the old one.
// The rest is given only to a file that may.
std::string giveOldOwnersAndMode(int fd, const OldFile& old);

// The same judgement, giving the owners and the access list but not the mode, for a
// trial file made only to see what a save would make of them.
std::string oldOwnersProblem(int fd, const OldFile& old);

}  // namespace Platform
