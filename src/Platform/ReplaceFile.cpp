#include "Platform/ReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <mutex>

#include "Platform/FileOwners.h"
#include "Platform/FolderAccess.h"
#include "Platform/FolderLock.h"
#include "Platform/SaveSupport.h"

namespace Platform {

namespace {

const char* const kTemporaryMark = ".tmp";
// As many links as the system follows in one path (its ELOOP limit).
constexpr int kMostLinksFollowed = 40;

// Why the lock-file name cannot be saved: the folder's saves take turns on it.
std::string lockFileTargetProblem(const std::string& path) {
  return quoted(path) + " is the lock file of its folder, which no save may replace";
}

// ---------------------------------------------------------------- links

// Where a save of path writes (fileASaveWrites); empty with refusal saying why when a
// link is not followed, empty alone when the chain is too long or loops. In a sticky
// folder that everyone may write, only the links of the process's own user or of the
// folder's owner are followed, as the kernel follows them there: anyone may plant a link
// in such a folder.
std::string followSaveLinks(const std::string& path, std::string& refusal) {
  std::string followed = path;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(followed.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return followed;
    if (links == kMostLinksFollowed) return std::string();
    struct stat folder {};
    const std::string folderPath = folderOf(followed);
    if (::stat(folderPath.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) &&
        info.st_uid != ::geteuid() && info.st_uid != folder.st_uid) {
      refusal = quoted(followed) + " is a link of " + userName(info.st_uid) + "'s in the folder " + quoted(folderPath) +
                ", which everyone may write: links there are followed only when they are the folder owner's or "
                "your own";
      return std::string();
    }
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(followed.c_str(), buffer, sizeof buffer);
    // A link gone since its status was read: the kernel resolves what is there now.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof buffer)) return followed;
    std::string target(buffer, static_cast<std::size_t>(length));
    // A relative target is read from the link's own folder.
    const std::size_t slash = followed.rfind('/');
    if (target[0] != '/' && slash != std::string::npos) target = followed.substr(0, slash + 1) + target;
    followed = target;
  }
}

// The file a save of path replaces: where its links lead, not the link; path itself
// where they are not followed, and the save then fails saying why.
std::string replacedFile(const std::string& path) {
  const std::string target = fileASaveWrites(path);
  return target.empty() ? path : target;
}

// ---------------------------------------------------------------- temporaries

std::atomic<unsigned> temporaryCounter{0};

std::string temporaryName(const std::string& target) {
  return target + kTemporaryMark + std::to_string(::getpid()) + "_" + std::to_string(temporaryCounter.fetch_add(1));
}

// Marks a temporary as one being written: a write lock that its writer holds until the
// temporary is renamed or removed, and that ends with the writer's process. Where the
// file system has no locks, the writer's process id tells.
void holdTemporary(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ::fcntl(fd, F_OFD_SETLK, &whole);
}

// Creates a new, empty file beside path whose name no other writer uses, readable and
// writable by its owner only, and held (holdTemporary). Empty on failure, errno saying
// why and tried holding the last name tried.
std::string createTemporaryBeside(const std::string& path, std::string& tried, int* held = nullptr) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tried = temporaryName(path);
    const int fd = ::open(tried.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (held) {
        holdTemporary(fd);
        *held = fd;
      } else {
        ::close(fd);
      }
      return tried;
    }
    if (errno != EEXIST) break;
  }
  return std::string();
}

// Opens a file for a save's contents in target's folder, nameless until it is whole
// (O_TMPFILE), so that nobody else can open it while it is written and a save killed
// leaves nothing; a named one (createTemporaryBeside) where the file system cannot.
// Readable and writable by its owner only, and held. -1 with errno on failure.
int openTemporary(const std::string& target, std::string& name, std::string& tried) {
  name.clear();
  tried = temporaryName(target);
  const int fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    holdTemporary(fd);
    return fd;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  int held = -1;
  name = createTemporaryBeside(target, tried, &held);
  return held;
}

// Gives a nameless temporary a name beside target; false with errno when it cannot.
bool nameTemporary(int fd, const std::string& target, std::string& name) {
  const std::string opened = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string tried = temporaryName(target);
    if (::linkat(AT_FDCWD, opened.c_str(), AT_FDCWD, tried.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      name = tried;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The process id of a temporary of file `name` ("<name>.tmp<pid>_<n>"), or 0 when entry
// is no such temporary.
pid_t temporaryOwner(const std::string& entry, const std::string& name) {
  const std::string prefix = name + kTemporaryMark;
  if (entry.compare(0, prefix.size(), prefix) != 0) return 0;
  std::size_t i = prefix.size();
  const std::size_t digits = i;
  long pid = 0;
  while (i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i])) && i - digits < 9)
    pid = pid * 10 + (entry[i++] - '0');
  if (i == digits || i >= entry.size() || entry[i] != '_' || i + 1 == entry.size()) return 0;
  for (std::size_t k = i + 1; k < entry.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(entry[k]))) return 0;
  return static_cast<pid_t>(pid);
}

// Whether a save may still be writing the temporary at path of process owner: its
// writer holds it (holdTemporary), which a lock of this process's own on it would meet.
// Where no lock can be taken (a file the process may not open, a file system without
// locks, or one that answers whether a file is locked but takes no lock, as some FUSE
// file systems do: its writer could not hold it either), while its process runs.
bool temporaryInUse(const std::string& path, pid_t owner) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    const int taken = ::fcntl(fd, F_OFD_SETLK, &probe);
    const int error = errno;
    // Closing lets go of a lock taken.
    ::close(fd);
    if (taken == 0) return false;
    if (error == EAGAIN || error == EACCES) return true;
  }
  return ::kill(owner, 0) == 0 || errno != ESRCH;
}

// A save killed between making its temporary and its rename leaves the temporary for
// ever: the regular files of folder that are temporaries of file `name` (of any file
// when name is empty) of other processes are removed, unless a save still writes them,
// whatever became of the process that made them (gone, a zombie, its id taken since).
void removeStaleTemporariesIn(const std::string& folder, const std::string& name) {
  DIR* directory = ::opendir(folder.c_str());
  if (!directory) return;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string entryName = entry->d_name;
    const std::size_t mark = entryName.rfind(kTemporaryMark);
    pid_t owner = 0;
    if (!name.empty())
      owner = temporaryOwner(entryName, name);
    else if (mark != std::string::npos && mark > 0)
      owner = temporaryOwner(entryName, entryName.substr(0, mark));
    if (owner <= 0 || owner == ::getpid()) continue;
    const std::string path = folder + "/" + entryName;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || temporaryInUse(path, owner)) continue;
    std::remove(path.c_str());
  }
  ::closedir(directory);
}

// A save under its folder's lock clears the folder of every file's stale temporaries:
// a save of several files keeps old contents under a temporary's name only under that
// lock. One without it (a rescue) clears only those of its own file.
void removeStaleTemporaries(const std::string& target, bool folderLocked) {
  removeStaleTemporariesIn(folderOf(target), folderLocked ? std::string() : nameOf(target));
}

// Why the kernel would refuse to take the name of the existing file target from its
// folder, as the rename of a save does (0 when it would not): an immutable or
// append-only file or folder, or a sticky folder where neither the file nor the folder
// is the process's own. Read from their status only, so that asking changes nothing.
int replaceRefusal(const std::string& target) {
  const int attributes = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  struct statx file {};
  if (::statx(AT_FDCWD, target.c_str(), AT_SYMLINK_NOFOLLOW, STATX_UID, &file) != 0) return 0;
  if (file.stx_attributes & attributes) return EPERM;
  struct statx folder {};
  if (::statx(AT_FDCWD, folderOf(target).c_str(), 0, STATX_UID | STATX_MODE, &folder) != 0) return 0;
  if (folder.stx_attributes & STATX_ATTR_APPEND) return EPERM;
  if (!(folder.stx_mode & S_ISVTX)) return 0;
  const uid_t user = ::geteuid();
  if (user == file.stx_uid || user == folder.stx_uid || overridesFileOwners()) return 0;
  return EPERM;
}

// Why the process may not write the existing file target, judged with its effective
// ids as an open for writing is (root may, unless the file system or the file's
// flags forbid it); 0 when it may.
int writeRefusal(const std::string& target) {
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The program's standard output or error when the file is the one it writes to
// (/dev/stdout, or the file the shell sent it to); -1 when it is neither.
int standardStreamOf(const struct stat& file) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (::fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino) return fd;
  }
  return -1;
}

// Whether the existing file (not a folder) is written as it is rather than replaced: a
// device, a pipe, or the file the program's standard output or error goes to.
bool writtenInPlace(const struct stat& file) { return !S_ISREG(file.st_mode) || standardStreamOf(file) >= 0; }

std::string kindOfFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "named pipe";
  if (S_ISSOCK(mode)) return "socket";
  return "device";
}

// Why the existing file at path (file: its status), written in place, must not be: in
// a sticky folder that others may write, anyone may plant a pipe or a device for a save
// to write into, so only the saver's own and the folder owner's are written, as the
// kernel opens them there (protected_fifos); the program's own standard output and
// error, which its caller opened, always are. A link to it is judged as a save judges
// links (followSaveLinks). Empty when it may be written.
std::string inPlaceProblem(const std::string& path, const struct stat& file) {
  if (standardStreamOf(file) >= 0) return std::string();
  std::string refusal;
  const std::string end = followSaveLinks(path, refusal);
  if (!refusal.empty()) return refusal;
  // A chain that ends in no name (/dev/fd/N of a pipe the shell opened) ends in no folder.
  struct stat named {};
  if (end.empty() || ::lstat(end.c_str(), &named) != 0 || named.st_dev != file.st_dev || named.st_ino != file.st_ino)
    return std::string();
  struct stat folder {};
  const std::string folderPath = folderOf(end);
  if (::stat(folderPath.c_str(), &folder) != 0 || !(folder.st_mode & S_ISVTX) || !(folder.st_mode & (S_IWGRP | S_IWOTH)))
    return std::string();
  const uid_t user = ::geteuid();
  if (named.st_uid == user || named.st_uid == folder.st_uid) return std::string();
  return quoted(end) + " is a " + kindOfFile(named.st_mode) + " of " + userName(named.st_uid) + "'s in the folder " +
         quoted(folderPath) + ", which others may write: pipes and devices there are written only when they are "
         "the folder owner's or your own";
}

// Writes through fd (which stays open) what writer gives; false with errno on failure.
bool writeThrough(int fd, std::ios::openmode mode, const std::function<void(std::ostream&)>& writer, int& error) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    error = errno;
    return false;
  }
  __gnu_cxx::stdio_filebuf<char> buffer(copy, mode | std::ios::out);
  std::ostream out(&buffer);
  errno = 0;
  writer(out);
  out.flush();
  if (out.fail()) {
    error = errno;
    return false;
  }
  errno = 0;
  if (!buffer.close()) {
    error = errno;
    return false;
  }
  return true;
}

// A device, a pipe or the program's own standard output or error, written as it is.
// Standard output is written through its descriptor, after what the program printed
// before, so that a file it goes to keeps all of it. Another named pipe is opened
// without waiting for a reader: one that no program reads would hold the writer for
// ever, and fails instead.
bool writeInPlace(const std::string& path, const struct stat& file, std::ios::openmode mode,
                  const std::function<void(std::ostream&)>& writer, std::string& failure) {
  const int stream = standardStreamOf(file);
  if (stream >= 0) std::fflush(nullptr);
  const int fd = stream >= 0 ? ::fcntl(stream, F_DUPFD_CLOEXEC, 0)
                             : ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC |
                                                        ((mode & std::ios::app) ? O_APPEND : 0));
  if (fd < 0) {
    failure = errno == ENXIO && S_ISFIFO(file.st_mode) ? "no program reads the named pipe" : systemText(errno);
    return false;
  }
  if (stream < 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int error = 0;
  const bool written = writeThrough(fd, mode, writer, error);
  ::close(fd);
  if (!written) failure = systemText(error);
  return written;
}

// Gives the trial temporary the old file's owners and access list without its mode
// (Platform/FileOwners): why the old file may not be replaced by it, or error when the
// temporary cannot be reached any more.
std::string trialOwnersProblem(const std::string& temporary, const OldFile& old, int& error) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return std::string();
  }
  std::string problem = oldOwnersProblem(fd, old);
  ::close(fd);
  return problem;
}

// Saves that take no folder lock (SavesWithoutFolderLock).
thread_local int savesWithoutFolderLock = 0;

// ---------------------------------------------------------------- renames

std::atomic<unsigned long> renamesDone{0};
std::atomic<unsigned long> failingRename{0};
std::once_flag failingRenameFromEnvironment;

// The rename of a save, unless it is the one a test asked to fail.
int renameForSave(const std::string& from, const std::string& to, unsigned flags) {
  std::call_once(failingRenameFromEnvironment, [] {
    if (const char* nth = std::getenv("QUIVEX_FAIL_RENAME_FOR_TESTING"); nth && *nth)
      failingRename = std::strtoul(nth, nullptr, 10);
  });
  if (++renamesDone == failingRename) {
    errno = EIO;
    return -1;
  }
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

// For tests: the first save of a process whose environment names a pipe in
// QUIVEX_HOLD_SAVE_FOR_TESTING stops once its temporaries are written, before they take
// their files' places: it writes a byte into the pipe, then waits until the pipe's
// next writer closes it. Where QUIVEX_HOLD_SAVE_STAGE_FOR_TESTING is "renaming", it
// stops later, past its last look at its folders' lock files.
enum class SaveStage { Written, Renaming };
void holdSaveForTesting(SaveStage stage) {
  const char* named = std::getenv("QUIVEX_HOLD_SAVE_STAGE_FOR_TESTING");
  const SaveStage held = named && std::string(named) == "renaming" ? SaveStage::Renaming : SaveStage::Written;
  if (stage != held) return;
  static std::once_flag once;
  std::call_once(once, [] {
    const char* pipe = std::getenv("QUIVEX_HOLD_SAVE_FOR_TESTING");
    if (!pipe || !*pipe) return;
    int fd = ::open(pipe, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const bool said = ::write(fd, "h", 1) == 1;
    ::close(fd);
    fd = said ? ::open(pipe, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) return;
    for (char byte = 0;;) {
      const ssize_t count = ::read(fd, &byte, 1);
      if (count == 0 || (count < 0 && errno != EINTR)) break;
    }
    ::close(fd);
  });
}

// What removing a temporary that could not be renamed adds to the failure: the
// temporary left, which holds the new contents when they were all written.
std::string removeTemporary(const std::string& temporary, bool written) {
  if (std::remove(temporary.c_str()) == 0 || errno == ENOENT) return std::string();
  const std::string why = " (" + systemText(errno) + ")";
  return written ? "; the new contents are left in \"" + temporary + "\", which could not be removed" + why
                 : "; \"" + temporary + "\" could not be removed" + why;
}

// One file of a save, from its look before the locks to its rename.
struct Replacement {
  const FileToSave* file = nullptr;
  std::size_t index = 0;
  struct stat info {};
  bool replacing = false;
  bool inPlace = false;
  std::string target;
  // The temporary, held open (holdTemporary) until the save is over; its name once it
  // has one.
  int fd = -1;
  std::string temporary;
  bool written = false;
  // After the rename: whether the target's old contents are under the temporary's name
  // (exchanged), or under backup; a new file has none.
  bool renamed = false;
  bool exchanged = false;
  std::string backup;
};

void closeTemporary(Replacement& replacement) {
  if (replacement.fd >= 0) ::close(replacement.fd);
  replacement.fd = -1;
}

// Writes the replacement's temporary, private to its owner until it is whole, and gives
// it its final owners and mode (the old file's; a new file's for its folder) before
// it gets a name; the system's reason on failure. The writer's exception passes through
// with the temporary left for the caller to remove.
bool writeTemporary(Replacement& replacement, std::string& failure) {
  std::string tried;
  replacement.fd = openTemporary(replacement.target, replacement.temporary, tried);
  if (replacement.fd < 0) {
    failure = systemText(errno);
    return false;
  }
  int error = 0;
  const auto fail = [&](const std::string& why, bool written) {
    failure = why;
    if (!replacement.temporary.empty()) failure += removeTemporary(replacement.temporary, written);
    replacement.temporary.clear();
    closeTemporary(replacement);
    return false;
  };
  if (!writeThrough(replacement.fd, replacement.file->mode, replacement.file->writer, error))
    return fail(systemText(error), false);
  // The saved file keeps the owners, permissions, access list and attributes of the one
  // it replaces; a new one gets what a file made there directly would.
  if (replacement.replacing) {
    const std::string ownersProblem =
        giveOldOwnersAndMode(replacement.fd, oldFileAt(replacement.target, replacement.info));
    if (!ownersProblem.empty()) return fail(ownersProblem, true);
  } else if (::fchmod(replacement.fd, newFileMode(folderOf(replacement.target))) != 0) {
    return fail(systemText(errno), true);
  }
  if (replacement.temporary.empty() && !nameTemporary(replacement.fd, replacement.target, replacement.temporary))
    return fail(systemText(errno), true);
  replacement.written = true;
  return true;
}

// Renames the temporary over its target. With undoable, the old contents are kept
// (under the temporary's name, or a backup where the file system cannot exchange two
// names) until the whole save is in.
bool renameIntoPlace(Replacement& replacement, bool undoable) {
  if (undoable && replacement.replacing) {
    if (renameForSave(replacement.temporary, replacement.target, RENAME_EXCHANGE) == 0) {
      replacement.renamed = replacement.exchanged = true;
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    std::string tried;
    replacement.backup = createTemporaryBeside(replacement.target, tried);
    if (!replacement.backup.empty() &&
        (::unlink(replacement.backup.c_str()) != 0 ||
         ::link(replacement.target.c_str(), replacement.backup.c_str()) != 0))
      replacement.backup.clear();
  }
  if (renameForSave(replacement.temporary, replacement.target, 0) != 0) {
    const int error = errno;
    if (!replacement.backup.empty()) std::remove(replacement.backup.c_str());
    replacement.backup.clear();
    errno = error;
    return false;
  }
  replacement.renamed = true;
  replacement.temporary.clear();
  return true;
}

// Puts a renamed file's old contents back (removes a file that was new); what could
// not be undone, for the failure.
std::string undoRename(Replacement& replacement) {
  if (replacement.exchanged) {
    if (::renameat2(AT_FDCWD, replacement.temporary.c_str(), AT_FDCWD, replacement.target.c_str(),
                    RENAME_EXCHANGE) == 0)
      return std::string();
  } else if (!replacement.backup.empty()) {
    if (std::rename(replacement.backup.c_str(), replacement.target.c_str()) == 0) return std::string();
  } else if (!replacement.replacing) {
    if (std::remove(replacement.target.c_str()) == 0) return std::string();
  }
  return "; \"" + replacement.target + "\" could not be given its old contents back";
}

// Looks at every file of a save before anything is locked or written: what it replaces,
// where it writes. Two entries for one file: the later one is saved.
bool lookAtFiles(const std::vector<FileToSave>& files, std::vector<Replacement>& replacements, std::string& failure,
                 std::size_t& failed) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    Replacement replacement;
    replacement.file = &files[i];
    replacement.index = i;
    replacement.replacing = ::stat(files[i].path.c_str(), &replacement.info) == 0;
    failed = i;
    if (replacement.replacing && S_ISDIR(replacement.info.st_mode)) {
      failure = systemText(EISDIR);
      return false;
    }
    replacement.inPlace = replacement.replacing && writtenInPlace(replacement.info);
    if (replacement.inPlace) {
      failure = inPlaceProblem(files[i].path, replacement.info);
      if (!failure.empty()) return false;
    }
    // A link is kept: the save writes where it leads, also to a file still to come.
    std::string refusal;
    replacement.target = replacement.inPlace ? files[i].path : fileASaveWrites(files[i].path, refusal);
    if (replacement.target.empty()) {
      failure = refusal.empty() ? systemText(ELOOP) : refusal;
      return false;
    }
    if (nameOf(replacement.target) == kFolderLockFileName) {
      failure = lockFileTargetProblem(files[i].path);
      return false;
    }
    // The folder lets the rename through whoever owns the file: a file the process may
    // not write is not replaced either.
    if (replacement.replacing && !replacement.inPlace) {
      if (const int refused = writeRefusal(replacement.target)) {
        failure = systemText(refused);
        return false;
      }
    }
    for (Replacement& earlier : replacements)
      if (!earlier.inPlace && !replacement.inPlace && earlier.target == replacement.target) earlier.file = nullptr;
    replacements.push_back(replacement);
  }
  replacements.erase(std::remove_if(replacements.begin(), replacements.end(),
                                    [](const Replacement& replacement) { return !replacement.file; }),
                     replacements.end());
  return true;
}

// How one attempt of a save ended: a lock file replaced under it by another save that
// holds the new one sends it back to the start.
enum class Attempt { Saved, Failed, Again };

// One attempt of the save of replaceFileContents and replaceFilesContents, from the
// folders' locks to the renames.
Attempt saveOnce(std::vector<Replacement> replacements, std::string& failure, std::size_t& failed) {
  std::vector<std::string> folders;
  std::vector<std::size_t> folderFile;
  for (const Replacement& replacement : replacements) {
    if (replacement.inPlace) continue;
    folders.push_back(folderOf(replacement.target));
    folderFile.push_back(replacement.index);
  }
  // A save whose file is new and its own (a rescue file) takes no lock.
  FolderLocks locks;
  std::size_t failedFolder = 0;
  if (savesWithoutFolderLock == 0 && !locks.take(folders, failure, failedFolder)) {
    failed = folderFile[failedFolder];
    return Attempt::Failed;
  }
  const auto removeTemporaries = [&replacements] {
    for (Replacement& replacement : replacements) {
      if (!replacement.temporary.empty()) std::remove(replacement.temporary.c_str());
      if (!replacement.backup.empty()) std::remove(replacement.backup.c_str());
      replacement.temporary.clear();
      replacement.backup.clear();
      closeTemporary(replacement);
    }
  };
  // Writers read the files they append to: under the locks the folders have now.
  for (Replacement& replacement : replacements) {
    if (replacement.inPlace) continue;
    removeStaleTemporaries(replacement.target, savesWithoutFolderLock == 0);
    bool written = false;
    try {
      written = writeTemporary(replacement, failure);
    } catch (...) {
      removeTemporaries();
      throw;
    }
    if (!written) {
      removeTemporaries();
      failed = replacement.index;
      return Attempt::Failed;
    }
  }
  holdSaveForTesting(SaveStage::Written);
  // A lock file replaced meanwhile let other saves in without waiting for this one:
  // what its writers read may miss what those saved, and is written again. One replaced
  // from now on waits for the renames (FolderLocks).
  if (!locks.current()) {
    removeTemporaries();
    return Attempt::Again;
  }
  holdSaveForTesting(SaveStage::Renaming);

  const auto undoRenames = [&replacements] {
    std::string undone;
    for (std::size_t k = replacements.size(); k-- > 0;)
      if (replacements[k].renamed) undone += undoRename(replacements[k]);
    return undone;
  };
  const bool undoable = replacements.size() > 1;
  for (std::size_t i = 0; i < replacements.size(); ++i) {
    Replacement& replacement = replacements[i];
    if (replacement.inPlace) continue;
    if (renameIntoPlace(replacement, undoable)) continue;
    failure = systemText(errno);
    failure += undoRenames();
    failure += removeTemporary(replacement.temporary, true);
    replacement.temporary.clear();
    removeTemporaries();
    failed = replacement.index;
    return Attempt::Failed;
  }
  for (Replacement& replacement : replacements) {
    if (!replacement.inPlace) continue;
    bool written = false;
    try {
      written = writeInPlace(replacement.file->path, replacement.info, replacement.file->mode,
                             replacement.file->writer, failure);
    } catch (...) {
      undoRenames();
      removeTemporaries();
      throw;
    }
    if (!written) {
      failure += undoRenames();
      removeTemporaries();
      failed = replacement.index;
      return Attempt::Failed;
    }
  }
  removeTemporaries();
  return Attempt::Saved;
}

bool replaceAll(const std::vector<FileToSave>& files, std::string& failure, std::size_t& failed) {
  std::vector<Replacement> replacements;
  if (!lookAtFiles(files, replacements, failure, failed)) return false;
  for (;;) {
    const Attempt attempt = saveOnce(replacements, failure, failed);
    if (attempt != Attempt::Again) return attempt == Attempt::Saved;
  }
}

}  // namespace

bool savedInPlace(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && writtenInPlace(info);
}

std::string inPlaceSaveProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || !writtenInPlace(info)) return std::string();
  return inPlaceProblem(path, info);
}

bool replaceFileContents(const std::string& path, std::ios::openmode mode,
                         const std::function<void(std::ostream&)>& writer) {
  std::string failure;
  return replaceFileContents(path, mode, writer, failure);
}

bool replaceFileContents(const std::string& path, std::ios::openmode mode,
                         const std::function<void(std::ostream&)>& writer, std::string& failure) {
  std::size_t failed = 0;
  return replaceAll({FileToSave{path, mode, writer}}, failure, failed);
}

bool replaceFilesContents(const std::vector<FileToSave>& files, std::string& failure, std::size_t& failed) {
  return replaceAll(files, failure, failed);
}

void failNthRenameForTesting(unsigned n) { failingRename = renamesDone + n; }

SavesWithoutFolderLock::SavesWithoutFolderLock() { ++savesWithoutFolderLock; }

SavesWithoutFolderLock::~SavesWithoutFolderLock() { --savesWithoutFolderLock; }

std::string saveTargetProblem(const std::string& path) {
  if (path.empty()) return "no file name";
  // Judged where the save writes: beside the end of a link's chain, not the link.
  std::string refusal;
  const std::string target = fileASaveWrites(path, refusal);
  if (target.empty()) return refusal.empty() ? quoted(path) + " cannot be reached (" + systemText(ELOOP) + ")" : refusal;
  if (nameOf(target) == kFolderLockFileName) return lockFileTargetProblem(path);
  const std::string folder = folderOf(target);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    // Only a missing folder is missing: one behind a folder that may not be searched,
    // or a path too long, is said so in the system's words.
    const int error = errno;
    if (error == ENOENT) return "the folder " + quoted(folder) + " does not exist";
    return "the folder " + quoted(folder) + " cannot be reached (" + systemText(error) + ")";
  }
  if (!S_ISDIR(info.st_mode)) return quoted(folder) + " is not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder " + quoted(folder) + " is not writable (" + systemText(errno) + ")";
  const bool replacing = ::stat(path.c_str(), &info) == 0;
  if (replacing) {
    if (S_ISDIR(info.st_mode)) return quoted(path) + " is a folder";
    if (!S_ISREG(info.st_mode)) return quoted(path) + " is not a regular file";
  }
  // What the save will do is tried: its temporary, made the same way in the same folder
  // (a name the folder takes may be too long once the temporary's mark is added), given
  // the old file's owners...
  std::string tried;
  const std::string temporary = createTemporaryBeside(target, tried);
  if (temporary.empty()) {
    const int error = errno;
    return "the temporary file " + quoted(tried) + " that the save writes first cannot be created (" +
           systemText(error) + ")";
  }
  int unreachable = 0;
  const std::string ownersProblem =
      replacing ? trialOwnersProblem(temporary, oldFileAt(target, info), unreachable) : std::string();
  std::remove(temporary.c_str());
  if (!ownersProblem.empty()) return "cannot replace " + quoted(path) + ": " + ownersProblem;
  // ...the rename over the old file, judged without calling anything that removes:
  // a folder that took the file's place since would be gone; and the folder's lock.
  if (replacing) {
    if (const int refused = replaceRefusal(target))
      return quoted(path) + " cannot be replaced (" + systemText(refused) + ")";
  }
  const std::string problem = replacing ? unwritableFileProblem(path) : std::string();
  return problem.empty() ? folderLockProblem(folderOf(target)) : problem;
}

std::string unwritableFileProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::string();
  const int refused = writeRefusal(replacedFile(path));
  if (refused == 0) return std::string();
  return "cannot replace " + quoted(path) + " (" + systemText(refused) + ")";
}

void removeStaleSaveTemporaries(const std::string& folder) {
  // A save going on keeps its temporaries held, and the old contents a save of several
  // files keeps under a temporary's name until all are in stay under the folder's lock:
  // a folder whose lock another holds is left for its next save to clear.
  whileFolderLockFree(folder, [&folder] { removeStaleTemporariesIn(folder, std::string()); });
}

std::string fileASaveWrites(const std::string& path) {
  std::string refusal;
  return followSaveLinks(path, refusal);
}

std::string fileASaveWrites(const std::string& path, std::string& refusal) {
  refusal.clear();
  return followSaveLinks(path, refusal);
}

}  // namespace Platform
