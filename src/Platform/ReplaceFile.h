#pragma once
// Saving a file so that a failure never destroys what was there before.

#include <functional>
#include <ios>
#include <iosfwd>
#include <string>

namespace Platform {

// Writes through a temporary file in the same folder and renames it over path only
// after the writer returned and the stream reported no failure, including on close.
// Returns false when the folder is missing or unwritable, the process may not write
// the old file, a write or the close fails, or the rename fails: the old file is then
// untouched and the temporary is gone. A path that names a device or a pipe is written
// in place (never replaced by a regular file), and fails at once for a named pipe that
// no program reads; one that names the program's standard output or error, whatever
// it goes to, is written through it after what the program printed. A folder is never
// written. An exception from the writer removes the temporary and passes through.
bool replaceFileContents(const std::string& path, std::ios::openmode mode,
                         const std::function<void(std::ostream&)>& writer);
// The same, saying on failure what failed in the system's words ("No space left on
// device", "Permission denied"...). Temporaries of earlier saves of the same file whose
// process is gone (killed while saving) are removed first.
bool replaceFileContents(const std::string& path, std::ios::openmode mode,
                         const std::function<void(std::ostream&)>& writer, std::string& failure);

// True when a save of path writes it as it is instead of replacing it: a device, a
// pipe, the program's standard output or error.
bool savedInPlace(const std::string& path);

// Keeps other processes that take the same lock from changing the file at path until
// it is destroyed: an append reads the file and replaces it, and a block another
// process appended between the two would be lost; an export looks whether the file
// holds a simulation before it replaces it, and one saved between the two would be
// lost. The advisory lock is on the file's folder, which a replace never changes (a
// lock on the file would stay on the replaced one). Where the system has no such lock
// the holder goes on without it.
class FileChangeLock {
 public:
  explicit FileChangeLock(const std::string& path);
  ~FileChangeLock();
  FileChangeLock(const FileChangeLock&) = delete;
  FileChangeLock& operator=(const FileChangeLock&) = delete;

 private:
  int folder_ = -1;
};

// Where a save of path writes: path, or the end of its chain of links when it names a
// link, whether a file is there or still to come. A relative target is read from its
// link's folder. The link stays; the saved file is written beside the end of the chain.
// Empty when the chain is longer than the system follows (40 links) or loops.
std::string fileASaveWrites(const std::string& path);

// Removes from folder the temporaries of saves ("<name>.tmp<pid>_<n>", regular files)
// whose process is gone, whatever file they were saving: run at start over the
// program's own folders, where no later save of the same file may come to clear them.
void removeStaleSaveTemporaries(const std::string& folder);

// Why path cannot be saved, checked before the work that makes its contents: its folder
// is missing, cannot be reached (the system's reason), is not a folder or not writable,
// path names a folder or something that is not a regular file, the save's temporary
// cannot be made beside it, or the old file may not be replaced (a sticky folder, an
// immutable file, a file the process may not write). Empty when a save can be tried.
// Leaves nothing behind and removes nothing.
std::string saveTargetProblem(const std::string& path);

// Why the existing file at path (a link's target) may not be replaced because the
// process may not write it, judged with its effective ids as an open for writing is:
// "cannot replace "<path>" (Permission denied)". Empty when it may, or when there is
// no such file.
std::string unwritableFileProblem(const std::string& path);

}  // namespace Platform
