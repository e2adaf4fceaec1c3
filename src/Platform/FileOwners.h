#pragma once
// The owner, group and mode a file that replaces another gets from it.

#include <sys/stat.h>

#include <string>

namespace Platform {

// The user's name, or the number when the system knows none.
std::string userName(uid_t user);

// Gives the new file open at fd the owner and group of the old one where the process
// may (root: both; a member of the old group: the group), then the old mode. Where the
// owner cannot be kept and the old file was another user's, the new file is refused
// unless its old owner keeps, as a member of the new file's group or as anyone else,
// the access their ownership gave them, and the old group's members theirs: why it is
// refused ("the new file would belong to ..."), empty when it may replace the old one.
// The mode is given only to a file that may.
std::string giveOldOwnersAndMode(int fd, const struct stat& old);

// The same judgement without giving the mode, for a trial file made only to see what
// a save would make of the owners.
std::string oldOwnersProblem(int fd, const struct stat& old);

}  // namespace Platform
