#pragma once
// Saving a file so that a failure never destroys what was there before.

#include <chrono>
#include <functional>
#include <ios>
#include <iosfwd>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Platform/FileLock.h"

namespace Platform {

// Writes through a temporary file in the same folder and renames it over path only
// after the writer returned and the stream reported no failure, including on close.
// The temporary is nameless while it is written where the file system allows, and
// readable and writable by its owner only until it is whole; it then gets the old
// file's owners, mode, access list and extended attributes (Platform/FileOwners), or a
// new file's mode (0666 less the umask, or what the folder's default access list gives).
// Returns false when the folder is missing or unwritable, the process may not write
// the old file, a write or the close fails, or the rename fails: the old file is then
// untouched and the temporary is gone. A path that names a device or a pipe is written in place (never replaced by
// a regular file), and fails at once for a named pipe that no program reads, and for
// one that inPlaceSaveProblem refuses; one that names the program's standard output or
// error, whatever it goes to, is written through it after what the program printed. A
// folder is never written. An exception from the writer removes the temporary and passes through.
bool replaceFileContents(const std::string& path, std::ios::openmode mode,
                         const std::function<void(std::ostream&)>& writer);
// The same, saying on failure what failed in the system's words ("No space left on
// device", "Permission denied"...). A save locks the file it replaces (Platform/FileLock)
// before its writers run until it is over, waiting while another program holds it, and
// then makes sure the name still leads to that file: one that another save replaced
// meanwhile, or a file made at a new file's name before the save gives it, makes the
// save start again over the file there now, its writers called again (openOldFileOfSave
// reads it); after 20 starts in a row without a wait it fails ("another file took its
// name 20 times in a row as the save took its lock"). Temporaries of the same file that
// nobody holds any more (other processes killed while saving) are removed first. A
// temporary that cannot be removed after a failed rename is named in the failure as the
// copy that holds the new contents.
bool replaceFileContents(const std::string& path, std::ios::openmode mode,
                         const std::function<void(std::ostream&)>& writer, std::string& failure);

// replaceFileContents of a file at a name the program picks itself (a settings file, the
// region library), where another user may have put a link, a pipe or a file of theirs
// (Platform/PickedNames): the save fails, saying so, where its name or the name of its
// folder below the program folder is another user's in a folder that others may write
// (pickedNameTarget), also when such a file takes the name while the save goes on.
bool replacePickedFileContents(const std::string& path, std::ios::openmode mode,
                               const std::function<void(std::ostream&)>& writer, std::string& failure);

// One file of a save of several.
struct FileToSave {
  std::string path;
  std::ios::openmode mode;
  std::function<void(std::ostream&)> writer;
  // A name the program picked itself (replacePickedFileContents).
  bool picked = false;
};

// Saves every file or none: every file's lock is taken (in the order of their devices
// and inodes), every temporary written (the writers run in order, under all the locks,
// and the temporaries stay locked until the save is over), and only then are they renamed into
// place; when a write or a rename fails, the files already renamed get their old
// contents back and every temporary goes, so each file is as it was. A device, a pipe
// or standard output is written in place once every other file is in. Two entries that
// name one file (filesNamed) are refused before anything is written, failed being the
// later: one would undo the other. On failure, failure says why and failed is the index
// of the file that failed. An exception from a writer leaves every file as it was and
// passes through.
bool replaceFilesContents(const std::vector<FileToSave>& files, std::string& failure, std::size_t& failed);

// What a save of path writes, as a key that two paths share when their saves write one
// file: the same name in the same folder, where the name's links lead (fileASaveWrites),
// also to a file still to come, the folder told by its device and inode however it is
// reached (relative or absolute, ".", "..", links, a bind mount). A save puts a new file
// at the name: a second (hard) name of the file is another file for it. A device, a
// pipe or standard output, written in place, is told by its own device and inode; a
// folder that cannot be looked at, by the path's text.
std::string savedFileKey(const std::string& path);

// Tells apart the files that saves of paths write (savedFileKey). For each path, the
// index of the first of paths that names the same file (its own when none before it).
std::vector<std::size_t> filesNamed(const std::vector<std::string>& paths);

// For a writer of a save (replaceFileContents, replaceFilesContents): a descriptor of its
// own for reading the file the save replaces at path (as the save was given it), the very
// file the save holds locked, never what the name leads to by now; the caller closes it.
// -1 with errno ENOENT when the save makes the file new, ESRCH when the calling thread
// runs no save of path (or writes it in place), else why it cannot be read (EACCES).
int openOldFileOfSave(const std::string& path);

// For tests: the nth rename from now on of a save fails with an I/O error, as a failing
// disk makes it. The environment variable QUIVEX_FAIL_RENAME_FOR_TESTING=n does the same
// from the program's start.
void failNthRenameForTesting(unsigned n);

// True when a save of path writes it as it is instead of replacing it: a device, a
// pipe, the program's standard output or error.
bool savedInPlace(const std::string& path);

// Why a save of path, which it writes in place, may not write it: a pipe or a device in a
// sticky folder that others may write which is neither the process's user's nor the
// folder owner's (anyone may plant one there: the kernel opens them there only for
// those), or a link to it there that is not followed (fileASaveWrites); naming it and
// its owner. Empty when path is no such file, or may be written.
std::string inPlaceSaveProblem(const std::string& path);

// Where a save of path writes: path, or the end of its chain of links when it names a
// link, whether a file is there or still to come. A relative target is read from its
// link's folder. The link stays; the saved file is written beside the end of the chain.
// Empty when the chain is longer than the system follows (40 links) or loops, or when
// it passes a link in a sticky folder that everyone may write which belongs neither to
// the process's user nor to the folder's owner (anyone may plant one there; the kernel
// does not follow them either): refusal then names the link and its owner.
std::string fileASaveWrites(const std::string& path);
std::string fileASaveWrites(const std::string& path, std::string& refusal);

// Removes from folder the temporaries of saves ("<name>.tmp<pid>_<n>", regular files) of
// other processes, whatever file they were saving, that no save holds locked any more.
// Run at start over the program's own folders, where no later save of the same file
// may come to clear them.
void removeStaleSaveTemporaries(const std::string& folder);

// Why path cannot be saved, checked before the work that makes its contents: its folder
// is missing, cannot be reached (the system's reason), is not a folder or not writable,
// path names a folder or something that is not a regular file, a link is not followed
// (fileASaveWrites), the save's temporary cannot be made beside it, the new file could
// not keep the old one's owners, group or access list (giveOldOwnersAndMode), or the
// old file may not be replaced (a sticky folder, an immutable file, a file the process
// may not write). Empty when a save can be tried.
// Leaves nothing behind and removes nothing.
std::string saveTargetProblem(const std::string& path);

// Why the existing file at path (a link's target) may not be replaced because the
// process may not write it, judged with its effective ids as an open for writing is:
// "cannot replace "<path>" (Permission denied)". Empty when it may, or when there is
// no such file.
std::string unwritableFileProblem(const std::string& path);

}  // namespace Platform
