#pragma once
// Who may write a folder, read from its mode bits and its access list (POSIX ACL), and
// what files made in it get from it.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace Platform {

// The mode a file created in folder with the mode 0666 gets: what the folder's default
// access list gives it, else 0666 less the process's umask.
mode_t newFileMode(const std::string& folder);

// Whether the folder's lock file open at fd (file: its status) lets someone open it who
// may not write and search the folder: its owner (who may give themselves any access
// to it), or a user or group its mode or access list gives reading or writing, which
// is all a lock needs. A user whose groups the system does not know counts as a member
// of every group that writes the folder.
bool lockFileGivesMoreThanFolder(int fd, const struct stat& file, const std::string& folder,
                                 const struct stat& folderInfo);

// Gives the folder's lock file open at fd (file: its status) read and write for
// exactly those who may write and search the folder (its owner, its group, the named
// users and groups of its access list, everyone else), and nothing for anybody else:
// mode bits where they can say it, else an access list (mode bits alone where the file
// system has none). Nothing is changed when the file gives that already. Only the
// file's owner (or root) may change it; false when it could not.
bool giveLockFileAccess(int fd, const struct stat& file, const std::string& folder, const struct stat& folderInfo);

}  // namespace Platform
