#include "Platform/ReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "Platform/FileOwners.h"
#include "Platform/FolderAccess.h"
#include "Platform/FileLock.h"
#include "Platform/PickedNames.h"
#include "Platform/Platform.h"
#include "Platform/SaveSupport.h"

namespace Platform {

namespace {

const char* const kTemporaryMark = ".tmp";
// As many links as the system follows in one path (its ELOOP limit).
constexpr int kMostLinksFollowed = 40;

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
    const std::string target = linkTarget(followed);
    // A link gone since its status was read: the kernel resolves what is there now.
    if (target.empty()) return followed;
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

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Marks a temporary as one being written: the lock its writer holds until the whole
// save is over, and that ends with the writer's process. Where the file system has no
// locks, the writer's process id tells.
void holdTemporary(int fd, const std::string& path) { lockNewFile(fd, path); }

// Holds the temporary just made at name, open at fd. Until it is held another save's
// clean-up may take it for one whose save was killed, and remove it: it is held (a
// clean-up holds what it looks at for a moment only), then made sure to be still
// there. False when it is gone. A trial's is held shared: no save waits for it to be
// put in place (temporaryHeld).
bool holdNewTemporary(int fd, const std::string& name, bool trial) {
  for (int tries = 0; !lockNewFile(fd, name, trial); ++tries) {
    if (tries == 1000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(name.c_str(), &named) == 0 && sameFile(held, named);
}

// Creates a new, empty file beside path whose name no other writer uses, readable and
// writable by its owner only, and held (holdNewTemporary, as a trial's when trial) when
// asked for: one that vanished before it was held is made anew. Empty on failure, errno
// saying why and tried holding the last name tried.
std::string createTemporaryBeside(const std::string& path, std::string& tried, int* held = nullptr,
                                  bool trial = false) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tried = temporaryName(path);
    const int fd = ::open(tried.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno != EEXIST) break;
      continue;
    }
    if (!held) {
      ::close(fd);
      return tried;
    }
    if (holdNewTemporary(fd, tried, trial)) {
      *held = fd;
      return tried;
    }
    ::close(fd);
    errno = ENOENT;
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
    holdTemporary(fd, target);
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

// Whether a save holds the temporary at path of process owner (holdTemporary): a lock of
// this process's own on it meets its writer's. One nobody holds is removed, unless kept
// (this process's own), while this process holds its lock, and only when its name still
// leads to the file whose lock was free; one on which no lock can be taken (a file the
// process may not open, a file system without locks, or one that answers whether a file
// is locked but takes no lock, as some FUSE file systems do: its writer could not hold it
// either), once its process has ended.
bool temporaryHeld(const std::string& path, pid_t owner, bool kept) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    // Free, or held shared only (a trial of a save, which is never put in place), or
    // held by a save; where only a shared lock can be taken here (NFS, read only), a
    // trial is not told from a free one.
    int taken = ::flock(fd, LOCK_EX | LOCK_NB);
    int error = errno;
    if (taken != 0 && error == EWOULDBLOCK) {
      const bool trialOnly = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
      ::close(fd);
      return !trialOnly;
    }
    if (taken != 0) {
      taken = ::flock(fd, LOCK_SH | LOCK_NB);
      error = errno;
    }
    struct stat held {};
    struct stat named {};
    const bool same = taken == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
                      held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    if (same && !kept) std::remove(path.c_str());
    // Closing lets go of the lock taken.
    ::close(fd);
    if (taken == 0 || error == EWOULDBLOCK) return taken != 0;
  }
  if (!kept && ::kill(owner, 0) != 0 && errno == ESRCH) std::remove(path.c_str());
  return false;
}

// A save killed between making its temporary and its rename leaves the temporary for
// ever: the regular files of folder that are temporaries of file `name` (of any file
// when name is empty) of other processes are removed, unless a save still writes them,
// whatever became of the process that made them (gone, a zombie, its id taken since).
// Whether a save (another process's, or another thread's of this one) holds one of them:
// it may have let go of the file for its rename (renamesWaitForLockRequests).
bool removeStaleTemporariesIn(const std::string& folder, const std::string& name) {
  DIR* directory = ::opendir(folder.c_str());
  if (!directory) return false;
  bool held = false;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string entryName = entry->d_name;
    const std::size_t mark = entryName.rfind(kTemporaryMark);
    pid_t owner = 0;
    if (!name.empty())
      owner = temporaryOwner(entryName, name);
    else if (mark != std::string::npos && mark > 0)
      owner = temporaryOwner(entryName, entryName.substr(0, mark));
    if (owner <= 0) continue;
    const std::string path = folder + "/" + entryName;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      held = temporaryHeld(path, owner, owner == ::getpid()) || held;
  }
  ::closedir(directory);
  return held;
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
// next writer closes it. Where QUIVEX_HOLD_SAVE_STAGE_FOR_TESTING is "locked", it stops
// earlier, once it holds the locks of its files and before its writers run; where it
// is "renaming", just before its first rename.
enum class SaveStage { Locked, Written, Renaming };
void holdSaveForTesting(SaveStage stage) {
  const char* named = std::getenv("QUIVEX_HOLD_SAVE_STAGE_FOR_TESTING");
  const std::string stageName = named ? named : "";
  const SaveStage held = stageName == "renaming" ? SaveStage::Renaming
                         : stageName == "locked" ? SaveStage::Locked
                                                 : SaveStage::Written;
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
  // The file replaced, open (for reading where the process may) from before its lock
  // until the save is over; -1 for a new file.
  int old = -1;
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
  // Whether the temporaries of other saves of the file were looked at, the forsaken ones
  // removed, once it was locked (lockOldFiles).
  bool cleared = false;
  // Whether its file system keeps a rename waiting for the lock requests made of the file
  // (renamesWaitForLockRequests): the save lets go of a file there before it moves it.
  bool letGo = false;
};

void closeTemporary(Replacement& replacement) {
  if (replacement.fd >= 0) ::close(replacement.fd);
  replacement.fd = -1;
}

// The files replaced by the saves this thread runs, for their writers
// (openOldFileOfSave): the path each save was given, and the descriptor it holds.
struct OldFileOfSave {
  std::string path;
  int fd;
};
thread_local std::vector<OldFileOfSave> oldFilesOfSaves;

// Lets the writers of one attempt of a save reach the files it replaces.
class OldFilesForWriters {
 public:
  explicit OldFilesForWriters(const std::vector<Replacement>& replacements) : from_(oldFilesOfSaves.size()) {
    for (const Replacement& replacement : replacements)
      if (!replacement.inPlace) oldFilesOfSaves.push_back({replacement.file->path, replacement.old});
  }
  ~OldFilesForWriters() { oldFilesOfSaves.resize(from_); }
  OldFilesForWriters(const OldFilesForWriters&) = delete;
  OldFilesForWriters& operator=(const OldFilesForWriters&) = delete;

 private:
  std::size_t from_;
};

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
  // Read from the locked file itself: its name may lead to another file by now.
  if (replacement.replacing) {
    OldFile old;
    if (!oldFileOf(replacement.old, old)) return fail(systemText(errno), true);
    const std::string ownersProblem = giveOldOwnersAndMode(replacement.fd, old);
    if (!ownersProblem.empty()) return fail(ownersProblem, true);
  } else if (::fchmod(replacement.fd, newFileMode(folderOf(replacement.target))) != 0) {
    return fail(systemText(errno), true);
  }
  if (replacement.temporary.empty() && !nameTemporary(replacement.fd, replacement.target, replacement.temporary))
    return fail(systemText(errno), true);
  replacement.written = true;
  return true;
}

// Gives a new file its name unless a file took that name since the save looked: false
// with errno EEXIST then (the save starts again over that file).
bool nameNewFile(Replacement& replacement) {
  if (renameForSave(replacement.temporary, replacement.target, RENAME_NOREPLACE) != 0) {
    // A file system that cannot rename so links, which never replaces either.
    if (errno != EINVAL) return false;
    if (::link(replacement.temporary.c_str(), replacement.target.c_str()) != 0) return false;
    ::unlink(replacement.temporary.c_str());
  }
  replacement.renamed = true;
  replacement.temporary.clear();
  return true;
}

// Whether the name target leads to the file open at fd.
bool nameLeadsTo(const std::string& target, int fd) {
  struct stat named {};
  struct stat opened {};
  return ::lstat(target.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && sameFile(named, opened);
}

// Puts the temporary in place of the file the save locked, and only of that one: the two
// names are exchanged, then what came out is looked at; another file that took the name
// since (removed, then made anew by another save) is given its name back, and false with
// errno ESTALE sends the save back to the start over it. With undoable, the old contents
// stay under the temporary's name (or a backup's, where the file system cannot exchange
// two names and the name is looked at just before a plain rename) until the whole save
// is in; else they go at once.
bool renameIntoPlace(Replacement& replacement, bool undoable) {
  if (!replacement.replacing) return nameNewFile(replacement);
  if (renameForSave(replacement.temporary, replacement.target, RENAME_EXCHANGE) == 0) {
    if (!nameLeadsTo(replacement.temporary, replacement.old)) {
      // A program may wait for this save's file at the name already (letGo).
      if (replacement.letGo) ::flock(replacement.fd, LOCK_UN);
      if (::renameat2(AT_FDCWD, replacement.temporary.c_str(), AT_FDCWD, replacement.target.c_str(),
                      RENAME_EXCHANGE) != 0) {
        // Neither name is this save's to remove now: the other file keeps the temporary's.
        const int error = errno;
        replacement.temporary.clear();
        errno = error;
        return false;
      }
      errno = ESTALE;
      return false;
    }
    replacement.renamed = true;
    if (undoable) {
      replacement.exchanged = true;
      return true;
    }
    ::unlink(replacement.temporary.c_str());
    replacement.temporary.clear();
    return true;
  }
  // The file locked has no name any more (removed): the save starts again.
  if (errno == ENOENT) {
    errno = ESTALE;
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (!nameLeadsTo(replacement.target, replacement.old)) {
    errno = ESTALE;
    return false;
  }
  if (undoable) {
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
  // A program may wait for the file put in place (letGo): the rename would wait for it.
  if (replacement.letGo && replacement.fd >= 0) ::flock(replacement.fd, LOCK_UN);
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

// Why a save may not write path, a name the program picked itself: it, or its folder's
// own name where that folder is not the program folder, is another user's where others
// may write (pickedNameTarget). Empty when it may.
std::string pickedNameProblem(const std::string& path) {
  std::string refusal;
  const std::string folder = folderOf(path);
  if (folder != programDirectory() && pickedNameTarget(folder, PickedUse::Folder, refusal).empty()) return refusal;
  pickedNameTarget(path, PickedUse::Write, refusal);
  return refusal;
}

// Why the file a save of a picked name locked may not be replaced: another user's, put
// at the name in a folder that others may write since the save looked. Empty when it
// may.
std::string lockedPickedFileProblem(int fd, const std::string& target) {
  struct stat locked {};
  struct stat folder {};
  if (::fstat(fd, &locked) != 0 || ::stat(folderOf(target).c_str(), &folder) != 0) return std::string();
  if (!(folder.st_mode & (S_IWGRP | S_IWOTH)) || locked.st_uid == ::geteuid() || locked.st_uid == folder.st_uid)
    return std::string();
  std::string refusal;
  pickedNameTarget(target, PickedUse::Write, refusal);
  return refusal.empty() ? quoted(target) + " is another user's file in a folder that others may write" : refusal;
}

// Looks at every file of a save before anything is locked or written: what it replaces,
// where it writes. Two entries for one file are refused: the later would undo the
// earlier, or its rename would find the earlier's file at the name.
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
    if (files[i].picked) {
      failure = pickedNameProblem(files[i].path);
      if (!failure.empty()) return false;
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
    // The folder lets the rename through whoever owns the file: a file the process may
    // not write is not replaced either.
    if (replacement.replacing && !replacement.inPlace) {
      if (const int refused = writeRefusal(replacement.target)) {
        failure = systemText(refused);
        return false;
      }
    }
    replacements.push_back(replacement);
  }
  // Written in place, a file takes every entry's contents in turn.
  std::vector<std::string> replaced;
  std::vector<std::size_t> entries;
  for (const Replacement& replacement : replacements) {
    if (replacement.inPlace) continue;
    replaced.push_back(replacement.file->path);
    entries.push_back(replacement.index);
  }
  const std::vector<std::size_t> named = filesNamed(replaced);
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (named[i] == i) continue;
    failed = entries[i];
    failure = quoted(replaced[named[i]]) + " and " + quoted(replaced[i]) +
              " name one file, which one save cannot write twice";
    return false;
  }
  return true;
}

// How one attempt of a save ended: a file that took the place of one it locked, or the
// name of a new one, sends it back to the start, its writers called again.
enum class Attempt { Saved, Failed, Again };

// How often in a row a save starts again without having waited for anybody's lock
// before it says that its files keep moving.
constexpr int kMostRestarts = 20;

// Opens the regular file a save replaces at target, without following a link or opening
// what another kind of file it became meanwhile: for reading where the process may (an
// append reads it), else for writing (a lock takes either), else its name alone (O_PATH,
// a file the folder lets the save replace), which takes no lock: only its owner or root
// could hold one on it. -1 with errno (ESTALE: no regular file any more) on failure.
int openOldFile(const std::string& target) {
  const int named = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (named < 0) return -1;
  struct stat info {};
  if (::fstat(named, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(named);
    errno = ESTALE;
    return -1;
  }
  // The very file looked at, opened again.
  const std::string self = "/proc/self/fd/" + std::to_string(named);
  for (const int flags : {O_RDONLY, O_WRONLY}) {
    const int fd = ::open(self.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      ::close(named);
      return fd;
    }
    if (errno != EACCES && errno != EPERM) break;
  }
  return named;
}

// Closes the descriptors of the files an attempt replaced, which lets go of their locks.
class OldFilesClosed {
 public:
  explicit OldFilesClosed(std::vector<Replacement>& replacements) : replacements_(replacements) {}
  ~OldFilesClosed() {
    for (Replacement& replacement : replacements_)
      if (replacement.old >= 0) ::close(replacement.old);
  }
  OldFilesClosed(const OldFilesClosed&) = delete;
  OldFilesClosed& operator=(const OldFilesClosed&) = delete;

 private:
  std::vector<Replacement>& replacements_;
};

// Opens and locks every file the save replaces, in the order of their devices and
// inodes so that two saves of the same files never wait for each other, then makes sure
// each name still leads to the file locked: one replaced or removed meanwhile (by the
// save that held it) sends the save back to the start, over the file there now.
Attempt lockOldFiles(std::vector<Replacement>& replacements, LockWait& wait, std::string& failure,
                     std::size_t& failed) {
  std::vector<std::tuple<dev_t, ino_t, Replacement*>> order;
  for (Replacement& replacement : replacements) {
    if (replacement.inPlace || !replacement.replacing) continue;
    failed = replacement.index;
    replacement.old = openOldFile(replacement.target);
    if (replacement.old < 0) {
      const int error = errno;
      if (error == ENOENT || error == ELOOP || error == ESTALE) return Attempt::Again;
      failure = systemText(error);
      return Attempt::Failed;
    }
    struct stat info {};
    if (::fstat(replacement.old, &info) != 0) {
      failure = systemText(errno);
      return Attempt::Failed;
    }
    order.emplace_back(info.st_dev, info.st_ino, &replacement);
  }
  std::sort(order.begin(), order.end());
  for (std::size_t i = 0; i < order.size(); ++i) {
    Replacement& replacement = *std::get<2>(order[i]);
    // Two (hard) names of one file, each given a new file of its own: it is locked once.
    const bool again = i > 0 && std::get<0>(order[i - 1]) == std::get<0>(order[i]) &&
                       std::get<1>(order[i - 1]) == std::get<1>(order[i]);
    if (again || (::fcntl(replacement.old, F_GETFL) & O_PATH)) continue;
    // Another save of the file, by any of its names, may have let go of it and not yet
    // put its own in place (its temporary still held): this one waits for that rename,
    // else the name could lead to that save's file only after this one looked at it.
    // Once no name leads to the file any more, the save starts again over the file there
    // now (below) and queues on it; the temporaries there are of the save holding it.
    std::vector<Replacement*> names;
    for (std::size_t j = i; j < order.size() && std::get<0>(order[j]) == std::get<0>(order[i]) &&
                            std::get<1>(order[j]) == std::get<1>(order[i]);
         ++j)
      names.push_back(std::get<2>(order[j]));
    const auto renaming = [&names, &replacement] {
      bool named = false;
      for (const Replacement* name : names) named = named || nameLeadsTo(name->target, replacement.old);
      if (!named) return false;
      bool held = false;
      for (Replacement* name : names) {
        held = removeStaleTemporariesIn(folderOf(name->target), nameOf(name->target)) || held;
        name->cleared = true;
      }
      return held;
    };
    if (lockFile(replacement.old, replacement.target, wait, failure, renaming) == FileLockTaken::Failed) {
      failed = replacement.index;
      return Attempt::Failed;
    }
  }
  for (const auto& entry : order) {
    const Replacement& replacement = *std::get<2>(entry);
    struct stat locked {};
    struct stat named {};
    if (::fstat(replacement.old, &locked) != 0 || locked.st_nlink == 0 ||
        ::lstat(replacement.target.c_str(), &named) != 0 || !sameFile(locked, named)) {
      failed = replacement.index;
      return Attempt::Again;
    }
    if (replacement.file->picked) {
      failure = lockedPickedFileProblem(replacement.old, replacement.target);
      if (!failure.empty()) {
        failed = replacement.index;
        return Attempt::Failed;
      }
    }
  }
  return Attempt::Saved;
}

// Lets go of the files a save replaced, then of those it put in their places, so that the
// programs that waited for the old ones come to the new ones while this save still
// holds them, and are queued there (letGoOfSavedFile).
void letGoOfFiles(std::vector<Replacement>& replacements) {
  for (Replacement& replacement : replacements) {
    if (replacement.inPlace || !replacement.renamed || replacement.fd < 0) continue;
    struct stat made {};
    struct stat replaced {};
    if (::fstat(replacement.fd, &made) != 0) continue;
    if (replacement.old < 0 || ::fstat(replacement.old, &replaced) != 0) replaced = made;
    letGoOfSavedFile(replaced, made);
  }
  for (Replacement& replacement : replacements) {
    if (replacement.old >= 0) ::close(replacement.old);
    replacement.old = -1;
  }
}

// One attempt of the save of replaceFileContents and replaceFilesContents, from the
// locks of its files to the renames.
Attempt saveOnce(std::vector<Replacement> replacements, LockWait& wait, std::string& failure, std::size_t& failed) {
  const OldFilesClosed closed(replacements);
  const Attempt locked = lockOldFiles(replacements, wait, failure, failed);
  if (locked != Attempt::Saved) return locked;
  holdSaveForTesting(SaveStage::Locked);
  const auto removeTemporaries = [&replacements] {
    for (Replacement& replacement : replacements) {
      if (!replacement.temporary.empty()) std::remove(replacement.temporary.c_str());
      if (!replacement.backup.empty()) std::remove(replacement.backup.c_str());
      replacement.temporary.clear();
      replacement.backup.clear();
      closeTemporary(replacement);
    }
  };
  // Writers read the files they append to through the descriptors locked.
  const OldFilesForWriters forWriters(replacements);
  for (Replacement& replacement : replacements) {
    if (replacement.inPlace) continue;
    if (!replacement.cleared) removeStaleTemporariesIn(folderOf(replacement.target), nameOf(replacement.target));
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
  holdSaveForTesting(SaveStage::Renaming);
  // Where a rename waits for the programs that wait for the file's lock (FUSE), the save
  // lets go of the files it replaces first: those programs wait for it. Another save that
  // takes one meanwhile waits until this one's temporary has its place (lockOldFiles).
  for (Replacement& replacement : replacements) {
    if (replacement.inPlace) continue;
    replacement.letGo = renamesWaitForLockRequests(replacement.replacing ? replacement.old : replacement.fd);
    if (replacement.letGo && replacement.replacing) ::flock(replacement.old, LOCK_UN);
  }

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
    const int error = errno;
    failed = replacement.index;
    // A file made at a new file's name meanwhile, or put at the name of the file locked,
    // is saved over as any other.
    if ((error == EEXIST && !replacement.replacing) || error == ESTALE) {
      const std::string undone = undoRenames();
      removeTemporaries();
      if (undone.empty()) return Attempt::Again;
      failure = systemText(error) + undone;
      return Attempt::Failed;
    }
    failure = systemText(error);
    failure += undoRenames();
    failure += removeTemporary(replacement.temporary, true);
    replacement.temporary.clear();
    removeTemporaries();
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
  letGoOfFiles(replacements);
  removeTemporaries();
  return Attempt::Saved;
}

// Starts the save again as often as the program it waited for put another file in
// place meanwhile: that is another save gone through, not a loop. Only a name that
// keeps leading to other files while nobody holds them ends it.
bool replaceAll(const std::vector<FileToSave>& files, std::string& failure, std::size_t& failed) {
  LockWait wait;
  for (int restarts = 0;;) {
    std::vector<Replacement> replacements;
    if (!lookAtFiles(files, replacements, failure, failed)) return false;
    const Attempt attempt = saveOnce(replacements, wait, failure, failed);
    if (attempt != Attempt::Again) return attempt == Attempt::Saved;
    if (wait.waitedSinceAsked()) {
      restarts = 0;
    } else if (++restarts == kMostRestarts) {
      failure = "another file took its name " + std::to_string(kMostRestarts) +
                " times in a row as the save took its lock";
      return false;
    }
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

bool replacePickedFileContents(const std::string& path, std::ios::openmode mode,
                               const std::function<void(std::ostream&)>& writer, std::string& failure) {
  std::size_t failed = 0;
  FileToSave file{path, mode, writer};
  file.picked = true;
  return replaceAll({file}, failure, failed);
}

bool replaceFilesContents(const std::vector<FileToSave>& files, std::string& failure, std::size_t& failed) {
  return replaceAll(files, failure, failed);
}

void failNthRenameForTesting(unsigned n) { failingRename = renamesDone + n; }

int openOldFileOfSave(const std::string& path) {
  for (auto file = oldFilesOfSaves.rbegin(); file != oldFilesOfSaves.rend(); ++file) {
    if (file->path != path) continue;
    if (file->fd < 0) {
      errno = ENOENT;
      return -1;
    }
    // A descriptor of its own, read from the start, of that very file.
    const int fd = ::open(("/proc/self/fd/" + std::to_string(file->fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    if ((::fcntl(file->fd, F_GETFL) & O_ACCMODE) != O_RDONLY) {
      errno = EACCES;
      return -1;
    }
    const int copy = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat opened {};
    struct stat locked {};
    if (copy >= 0 && ::fstat(copy, &opened) == 0 && ::fstat(file->fd, &locked) == 0 && sameFile(opened, locked))
      return copy;
    if (copy >= 0) ::close(copy);
    errno = EACCES;
    return -1;
  }
  errno = ESRCH;
  return -1;
}

std::string saveTargetProblem(const std::string& path) {
  if (path.empty()) return "no file name";
  // Judged where the save writes: beside the end of a link's chain, not the link.
  std::string refusal;
  const std::string target = fileASaveWrites(path, refusal);
  if (target.empty()) return refusal.empty() ? quoted(path) + " cannot be reached (" + systemText(ELOOP) + ")" : refusal;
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
  int trial = -1;
  const std::string temporary = createTemporaryBeside(target, tried, &trial, true);
  if (temporary.empty()) {
    const int error = errno;
    return "the temporary file " + quoted(tried) + " that the save writes first cannot be created (" +
           systemText(error) + ")";
  }
  // Given the old file's owners and access list without its mode (Platform/FileOwners).
  std::string ownersProblem;
  if (replacing) {
    const int fd = ::open(target.c_str(), O_PATH | O_CLOEXEC);
    OldFile old;
    if (fd >= 0 && oldFileOf(fd, old)) ownersProblem = oldOwnersProblem(trial, old);
    if (fd >= 0) ::close(fd);
  }
  std::remove(temporary.c_str());
  ::close(trial);
  if (!ownersProblem.empty()) return "cannot replace " + quoted(path) + ": " + ownersProblem;
  // ...the rename over the old file, judged without calling anything that removes: a
  // folder that took the file's place since would be gone.
  if (replacing) {
    if (const int refused = replaceRefusal(target))
      return quoted(path) + " cannot be replaced (" + systemText(refused) + ")";
  }
  const std::string problem = replacing ? unwritableFileProblem(path) : std::string();
  return problem;
}

std::string unwritableFileProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::string();
  const int refused = writeRefusal(replacedFile(path));
  if (refused == 0) return std::string();
  return "cannot replace " + quoted(path) + " (" + systemText(refused) + ")";
}

void removeStaleSaveTemporaries(const std::string& folder) {
  // A save going on holds its temporaries locked, also the old contents a save of
  // several files keeps under a temporary's name until all are in.
  removeStaleTemporariesIn(folder, std::string());
}

std::string savedFileKey(const std::string& path) {
  // Written in place, the file itself takes what is saved, by any of its names.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && writtenInPlace(info))
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  const std::string target = fileASaveWrites(path);
  if (target.empty()) return "path " + path;
  // Replaced, the name gets a new file: the file there now, which its other (hard) names
  // keep, does not tell.
  struct stat folder {};
  if (::stat(folderOf(target).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode))
    return "name " + std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) + "/" + nameOf(target);
  // No folder there: no save can write it, and its text is all there is to tell.
  return "path " + target;
}

std::vector<std::size_t> filesNamed(const std::vector<std::string>& paths) {
  std::map<std::string, std::size_t> first;
  std::vector<std::size_t> named;
  named.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    named.push_back(first.emplace(savedFileKey(paths[i]), i).first->second);
  return named;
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
