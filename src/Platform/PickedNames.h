#pragma once
// Names the program picks itself (its log, its swap folder, its settings files, its
// region library) in folders that other users may write: anyone there may put a link,
// a pipe or a file of theirs at such a name before the program comes, to have it write
// or empty another user's files. The program treats every such folder as the kernel
// treats sticky ones (protected_symlinks, protected_fifos, protected_regular): it
// follows only links, and writes into only files and folders, of its own user or of
// the folder's owner (an administrator's shared defaults); a name it reads is a regular
// file, never a pipe that would hold it.

#include <sys/types.h>

#include <string>

namespace Platform {

// Whether users other than the folder's owner may write into it: its group's or
// everyone's write bit (which an access list's mask sets for the users and groups it
// names).
bool othersMayWrite(const std::string& folder);

// What the program does with one of its names.
enum class PickedUse {
  Folder,  // makes files in it, or empties it
  Write,   // writes it (replaces or appends to it)
  Read,    // reads it: a file another user put there may be read, never a pipe
};

// Where the program's own name path leads, through the links it may follow there: path
// itself, or the end of its chain of links, whether something is there or not. Empty,
// with refusal saying why, where a name on the way is another user's in a folder that
// others may write ("".../Settings/a.ini" is a link of bob's in the folder ".../Settings",
// which others may write"), or the chain is longer than the system follows.
std::string pickedNameTarget(const std::string& path, PickedUse use, std::string& refusal);

// Opens the file at the program's own name path (flags as open takes them; O_CREAT
// makes it with mode) after pickedNameTarget, never through a link at its last name
// nor waiting for a pipe's other end (a pipe without one fails with ENXIO); then makes
// sure the file opened is one the program may use there, should another have put it
// there since it looked. -1 on failure, with errno, and refusal saying why where the
// name is not the program's to use.
int openPickedFile(const std::string& path, int flags, mode_t mode, PickedUse use, std::string& refusal);

// Says once, for the life of the process, that the program uses another place than one
// of its own names, or leaves it (text says which, why and where instead): in the log,
// and where the program tells its save notices (Platform::reportSaveNotice).
void sayPickedNameMoved(const std::string& text);

}  // namespace Platform
