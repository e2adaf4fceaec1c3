#include "Platform/ReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>

#include "Platform/FileOwners.h"

namespace Platform {

namespace {

const char* const kTemporaryMark = ".tmp";
// As many links as the system follows in one path (its ELOOP limit).
constexpr int kMostLinksFollowed = 40;

// Creates a new, empty file beside path whose name no other writer uses; the
// permissions follow the umask like those of a directly created file. Empty on
// failure, errno saying why and tried holding the last name tried.
std::string createTemporaryBeside(const std::string& path, std::string& tried) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tried = path + kTemporaryMark + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
    const int fd = ::open(tried.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return tried;
    }
    if (errno != EEXIST) break;
  }
  return std::string();
}

// The file a save of path replaces: where its links lead, not the link; path itself
// past too many links, where the save then fails in the system's words.
std::string replacedFile(const std::string& path) {
  const std::string target = fileASaveWrites(path);
  return target.empty() ? path : target;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// A save killed between creating its temporary and the rename leaves the temporary for
// ever: the regular files of folder that are temporaries of file `name` (of any file
// when name is empty) of other processes are removed. Called under the folder's lock,
// which every save holds while its temporary exists: whoever made them is done with
// them, gone, a zombie or its id taken by another process since. Without the lock
// (unlocked), only those whose process is gone.
void removeStaleTemporariesIn(const std::string& folder, const std::string& name, bool unlocked = false) {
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
    if (unlocked && (::kill(owner, 0) == 0 || errno != ESRCH)) continue;
    const std::string path = folder + "/" + entryName;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) std::remove(path.c_str());
  }
  ::closedir(directory);
}

void removeStaleTemporaries(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  removeStaleTemporariesIn(folderOf(target), target.substr(slash == std::string::npos ? 0 : slash + 1));
}

std::string systemText(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// Whether the process may override the owner rules of files (CAP_FOWNER), as root
// usually may.
bool overridesFileOwners() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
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
  __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::out);
  std::ostream out(&buffer);
  errno = 0;
  writer(out);
  out.flush();
  if (out.fail() || !buffer.close()) {
    failure = systemText(errno);
    return false;
  }
  return true;
}

// Gives the written temporary the old file's owners, and with mode its mode too
// (Platform/FileOwners): why the old file may not be replaced by it, or error when the
// temporary cannot be reached any more. Opened for writing, which its writer could: a
// umask may have left its owner no read.
std::string keepOldOwners(const std::string& temporary, const struct stat& old, bool mode, int& error) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return std::string();
  }
  std::string problem = mode ? giveOldOwnersAndMode(fd, old) : oldOwnersProblem(fd, old);
  ::close(fd);
  return problem;
}

// ---------------------------------------------------------------- folder locks

const char* const kLockFileName = ".quivex.lock";
constexpr auto kLockRetry = std::chrono::milliseconds(100);
constexpr auto kLockWaitReported = std::chrono::seconds(3);

std::mutex reporterMutex;
std::function<void(const std::string&)> lockWaitReporter;
std::function<bool(std::chrono::milliseconds)> lockWaitPoll;

// Pauses between two tries of a lock; false when the poll gave the wait up.
bool pauseLockWait() {
  std::function<bool(std::chrono::milliseconds)> poll;
  {
    const std::lock_guard<std::mutex> guard(reporterMutex);
    poll = lockWaitPoll;
  }
  if (poll) return poll(kLockRetry);
  std::this_thread::sleep_for(kLockRetry);
  return true;
}

void reportLockWait(const std::string& text) {
  std::function<void(const std::string&)> reporter;
  {
    const std::lock_guard<std::mutex> guard(reporterMutex);
    reporter = lockWaitReporter;
  }
  if (reporter)
    reporter(text);
  else if (!text.empty())
    std::fprintf(stderr, "%s\n", text.c_str());
}

// The folder locks this thread holds, by their lock file: a save under a caller's lock
// takes it again without waiting for itself.
struct HeldFolderLock {
  dev_t device;
  ino_t inode;
  int fd;
  int count;
};
thread_local std::vector<HeldFolderLock> heldFolderLocks;

HeldFolderLock* heldByThisThread(dev_t device, ino_t inode) {
  for (HeldFolderLock& held : heldFolderLocks)
    if (held.device == device && held.inode == inode) return &held;
  return nullptr;
}

// Read and write for the classes of the lock file's users that may write the folder,
// nobody else: only they can open it for writing, which a write lock needs. The file's
// owner is the folder's when the process could give it, or else the maker, who writes
// the folder; its group counts only when it is the folder's.
mode_t lockFileMode(const struct stat& folder, const struct stat& file) {
  const auto writes = [&](mode_t writeAndSearch) { return (folder.st_mode & writeAndSearch) == writeAndSearch; };
  mode_t mode = 0;
  if (file.st_uid != folder.st_uid || writes(S_IWUSR | S_IXUSR)) mode |= S_IRUSR | S_IWUSR;
  if (file.st_gid == folder.st_gid && writes(S_IWGRP | S_IXGRP)) mode |= S_IRGRP | S_IWGRP;
  if (writes(S_IWOTH | S_IXOTH)) mode |= S_IROTH | S_IWOTH;
  return mode;
}

// Makes folder's lock file; -1 with errno when it cannot be made (EEXIST: another made it).
int createLockFile(const std::string& folder, const std::string& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return -1;
  struct stat folderInfo {};
  struct stat fileInfo {};
  if (::stat(folder.c_str(), &folderInfo) == 0) {
    // Root gives it to the folder's owner, a member of the folder's group its group;
    // another maker keeps it.
    [[maybe_unused]] const bool given = ::fchown(fd, folderInfo.st_uid, folderInfo.st_gid) == 0 ||
                                        ::fchown(fd, static_cast<uid_t>(-1), folderInfo.st_gid) == 0;
    if (::fstat(fd, &fileInfo) == 0) ::fchmod(fd, lockFileMode(folderInfo, fileInfo));
  }
  return fd;
}

// An open lock file of a folder, identified by its device and inode.
struct FolderLockFile {
  std::string folder;
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
};

std::string lockFailure(const std::string& folder, const std::string& reason) {
  return "cannot lock the folder \"" + folder + "\": " + reason;
}

std::string irregularLockFile(const std::string& folder) {
  return lockFailure(folder, "its lock file \"" + std::string(kLockFileName) + "\" is not a regular file");
}

std::string unopenedLockFile(const std::string& folder, int error) {
  return lockFailure(folder, "its lock file \"" + std::string(kLockFileName) + "\" cannot be opened (" +
                                 systemText(error) + ")");
}

// Whether the process may make and remove files in folder.
bool writesFolder(const std::string& folder) { return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0; }

// A lock file keeps the mode it was made with: once the folder's mode changed, some who
// may write the folder now may not open it. One of them puts a new one in its place;
// a holder of the old one finds it replaced once it holds it (lockedFileIsCurrent), as
// does everyone else who waited for it.
bool replaceLockFile(const std::string& folder, const std::string& path) {
  const std::string made = path + "." + std::to_string(::getpid());
  ::unlink(made.c_str());
  const int fd = createLockFile(folder, made);
  if (fd < 0) return false;
  ::close(fd);
  if (std::rename(made.c_str(), path.c_str()) == 0) return true;
  ::unlink(made.c_str());
  return false;
}

// Opens folder's lock file for writing, making it when missing. A folder that cannot
// take a new file fails with the system's reason alone: a save there could not make its
// temporary either. The file's owner gives it the mode the folder's asks for now.
bool openLockFile(const std::string& folder, FolderLockFile& lock, std::string& failure) {
  const std::string path = folder + "/" + kLockFileName;
  lock.folder = folder;
  bool replaced = false;
  for (int attempt = 0;; ++attempt) {
    lock.fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lock.fd >= 0) break;
    if (errno == ENOENT) {
      lock.fd = createLockFile(folder, path);
      if (lock.fd >= 0) break;
      if (errno == EEXIST) continue;
      failure = systemText(errno);
      return false;
    }
    const int error = errno;
    // One just made is the maker's alone until it gets its mode.
    if (error == EACCES && attempt < 5) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (error == EACCES && !replaced && writesFolder(folder)) {
      replaced = replaceLockFile(folder, path);
      if (replaced) continue;
    }
    failure = unopenedLockFile(folder, error);
    return false;
  }
  struct stat info {};
  if (::fstat(lock.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    failure = irregularLockFile(folder);
    ::close(lock.fd);
    lock.fd = -1;
    return false;
  }
  struct stat folderInfo {};
  if (info.st_uid == ::geteuid() && ::stat(folder.c_str(), &folderInfo) == 0) {
    const mode_t mode = lockFileMode(folderInfo, info);
    if ((info.st_mode & 07777) != mode) ::fchmod(lock.fd, mode);
  }
  lock.device = info.st_dev;
  lock.inode = info.st_ino;
  return true;
}

// Whether the lock file that was locked is still the folder's, not one replaced since.
bool lockedFileIsCurrent(const FolderLockFile& lock) {
  struct stat info {};
  return ::lstat((lock.folder + "/" + kLockFileName).c_str(), &info) == 0 && info.st_dev == lock.device &&
         info.st_ino == lock.inode;
}

// Why a save in folder could not lock it, found without changing anything: a lock file
// that is not a regular file or cannot be opened for another reason than its mode (which
// a save replaces). Empty otherwise.
std::string lockFileProblem(const std::string& folder) {
  const int fd = ::open((folder + "/" + kLockFileName).c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == EACCES ? std::string() : unopenedLockFile(folder, errno);
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular ? std::string() : irregularLockFile(folder);
}

// The process id the lock's holder wrote into the lock file; 0 when unknown.
long lockHolder(int fd) {
  char text[32] = {};
  const ssize_t count = ::pread(fd, text, sizeof text - 1, 0);
  return count > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// Takes the lock of an open lock file, which it then owns (closed when not taken). A
// lock this thread holds already is counted once more. Without wait, a lock another
// holds is not taken and failure stays empty.
bool takeLock(FolderLockFile& lock, bool wait, std::string& failure) {
  if (HeldFolderLock* held = heldByThisThread(lock.device, lock.inode)) {
    ++held->count;
    ::close(lock.fd);
    lock.fd = -1;
    return true;
  }
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  const auto start = std::chrono::steady_clock::now();
  bool reported = false;
  while (::fcntl(lock.fd, F_OFD_SETLK, &whole) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EAGAIN && error != EACCES) failure = lockFailure(lock.folder, systemText(error));
    if (!wait || !failure.empty()) {
      if (reported) reportLockWait(std::string());
      ::close(lock.fd);
      lock.fd = -1;
      return false;
    }
    if (!reported && std::chrono::steady_clock::now() - start >= kLockWaitReported) {
      reported = true;
      const long holder = lockHolder(lock.fd);
      std::string folder = lock.folder;
      if (char* resolved = ::realpath(folder.c_str(), nullptr)) {
        folder = resolved;
        std::free(resolved);
      }
      reportLockWait("Waiting for " + (holder > 0 ? "process " + std::to_string(holder) : std::string("another program")) +
                     " to finish saving in the folder \"" + folder + "\"...");
    }
    if (!pauseLockWait()) {
      if (reported) reportLockWait(std::string());
      failure = kLockWaitGivenUp;
      ::close(lock.fd);
      lock.fd = -1;
      return false;
    }
  }
  if (reported) reportLockWait(std::string());
  if (!lockedFileIsCurrent(lock)) {
    ::close(lock.fd);
    lock.fd = -1;
    if (!openLockFile(lock.folder, lock, failure)) return false;
    return takeLock(lock, wait, failure);
  }
  // Who holds it, for those who wait, in a width that any id fits in so that it simply
  // overwrites the one before; unchanged when it says so already (a save's metadata
  // write would cost it). A file that cannot grow leaves it unknown.
  char pid[16];
  const int length = std::snprintf(pid, sizeof pid, "%10ld\n", static_cast<long>(::getpid()));
  char before[16] = {};
  if (::pread(lock.fd, before, static_cast<std::size_t>(length), 0) != length || std::memcmp(before, pid, length) != 0) {
    [[maybe_unused]] const bool told = ::pwrite(lock.fd, pid, static_cast<std::size_t>(length), 0) == length;
  }
  heldFolderLocks.push_back({lock.device, lock.inode, lock.fd, 1});
  lock.fd = -1;
  return true;
}

void releaseLock(dev_t device, ino_t inode) {
  for (auto held = heldFolderLocks.begin(); held != heldFolderLocks.end(); ++held) {
    if (held->device != device || held->inode != inode) continue;
    if (--held->count > 0) return;
    // Let go at once, even while a child started meanwhile still shares the descriptor.
    struct flock whole {};
    whole.l_type = F_UNLCK;
    whole.l_whence = SEEK_SET;
    ::fcntl(held->fd, F_OFD_SETLK, &whole);
    ::close(held->fd);
    heldFolderLocks.erase(held);
    return;
  }
}

// The locks of several folders, taken in the order of their lock files so that two
// saves over the same folders never wait for each other.
class FolderLocks {
 public:
  FolderLocks() = default;
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;
  ~FolderLocks() {
    for (auto held = taken_.rbegin(); held != taken_.rend(); ++held) releaseLock(held->first, held->second);
  }

  // Takes the lock of every folder, waiting for each; the index of the folder that
  // could not be locked otherwise.
  bool take(const std::vector<std::string>& folders, std::string& failure, std::size_t& failed) {
    std::vector<std::pair<FolderLockFile, std::size_t>> files;
    bool opened = true;
    for (std::size_t i = 0; i < folders.size() && opened; ++i) {
      FolderLockFile file;
      if (!(opened = openLockFile(folders[i], file, failure))) failed = i;
      else files.emplace_back(file, i);
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
      return std::tie(a.first.device, a.first.inode) < std::tie(b.first.device, b.first.inode);
    });
    for (std::size_t i = 0; i < files.size(); ++i) {
      FolderLockFile& file = files[i].first;
      const bool again = i > 0 && files[i - 1].first.device == file.device && files[i - 1].first.inode == file.inode;
      if (again || !opened) {
        ::close(file.fd);
        continue;
      }
      if (!takeLock(file, true, failure)) {
        failed = files[i].second;
        opened = false;
        continue;
      }
      taken_.emplace_back(file.device, file.inode);
    }
    return opened;
  }

 private:
  std::vector<std::pair<dev_t, ino_t>> taken_;
};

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
  std::string temporary;
  bool written = false;
  // After the rename: whether the target's old contents are under the temporary's name
  // (exchanged), or under backup; a new file has none.
  bool renamed = false;
  bool exchanged = false;
  std::string backup;
};

// Writes the replacement's temporary; the system's reason on failure. The writer's
// exception passes through with the temporary left for the caller to remove.
bool writeTemporary(Replacement& replacement, std::string& failure) {
  std::string tried;
  replacement.temporary = createTemporaryBeside(replacement.target, tried);
  if (replacement.temporary.empty()) {
    failure = systemText(errno);
    return false;
  }
  int error = 0;
  bool written = false;
  errno = 0;
  std::ofstream out(replacement.temporary, replacement.file->mode | std::ios::out | std::ios::trunc);
  if (out.is_open()) {
    replacement.file->writer(out);
    out.flush();
    written = !out.fail();
    if (!written) error = errno;
    out.close();
    if (written && out.fail()) {
      written = false;
      error = errno;
    }
  } else {
    error = errno;
  }
  if (!written) {
    failure = systemText(error) + removeTemporary(replacement.temporary, false);
    replacement.temporary.clear();
    return false;
  }
  // The saved file keeps the owners and permissions of the one it replaces, given once
  // it is written: a mode without the owner's write would have refused the writing.
  if (replacement.replacing) {
    const std::string ownersProblem = keepOldOwners(replacement.temporary, replacement.info, true, error);
    if (!ownersProblem.empty() || error != 0) {
      failure = ownersProblem.empty() ? systemText(error) : ownersProblem;
      failure += removeTemporary(replacement.temporary, true);
      replacement.temporary.clear();
      return false;
    }
  }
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

// The save of replaceFileContents and replaceFilesContents.
bool replaceAll(const std::vector<FileToSave>& files, std::string& failure, std::size_t& failed) {
  std::vector<Replacement> replacements;
  for (std::size_t i = 0; i < files.size(); ++i) {
    Replacement replacement;
    replacement.file = &files[i];
    replacement.index = i;
    replacement.replacing = ::stat(files[i].path.c_str(), &replacement.info) == 0;
    if (replacement.replacing && S_ISDIR(replacement.info.st_mode)) {
      failure = systemText(EISDIR);
      failed = i;
      return false;
    }
    replacement.inPlace = replacement.replacing && writtenInPlace(replacement.info);
    // A link is kept: the save writes where it leads, also to a file still to come.
    replacement.target = replacement.inPlace ? files[i].path : fileASaveWrites(files[i].path);
    if (replacement.target.empty()) {
      failure = systemText(ELOOP);
      failed = i;
      return false;
    }
    // The folder lets the rename through whoever owns the file: a file the process may
    // not write is not replaced either.
    if (replacement.replacing && !replacement.inPlace) {
      if (const int refused = writeRefusal(replacement.target)) {
        failure = systemText(refused);
        failed = i;
        return false;
      }
    }
    // A later save of the same file replaces an earlier one.
    for (Replacement& earlier : replacements)
      if (!earlier.inPlace && !replacement.inPlace && earlier.target == replacement.target) earlier.file = nullptr;
    replacements.push_back(replacement);
  }
  replacements.erase(std::remove_if(replacements.begin(), replacements.end(),
                                    [](const Replacement& replacement) { return !replacement.file; }),
                     replacements.end());

  std::vector<std::string> folders;
  std::vector<std::size_t> folderFile;
  for (const Replacement& replacement : replacements) {
    if (replacement.inPlace) continue;
    folders.push_back(folderOf(replacement.target));
    folderFile.push_back(replacement.index);
  }
  FolderLocks locks;
  std::size_t failedFolder = 0;
  if (!locks.take(folders, failure, failedFolder)) {
    failed = folderFile[failedFolder];
    return false;
  }

  const auto removeTemporaries = [&replacements] {
    for (Replacement& replacement : replacements) {
      if (!replacement.temporary.empty()) std::remove(replacement.temporary.c_str());
      if (!replacement.backup.empty()) std::remove(replacement.backup.c_str());
    }
  };
  for (Replacement& replacement : replacements) {
    if (replacement.inPlace) continue;
    removeStaleTemporaries(replacement.target);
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
      return false;
    }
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
    failure = systemText(errno);
    failure += undoRenames();
    failure += removeTemporary(replacement.temporary, true);
    replacement.temporary.clear();
    removeTemporaries();
    failed = replacement.index;
    return false;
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
      return false;
    }
  }
  removeTemporaries();
  return true;
}

}  // namespace

bool savedInPlace(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && writtenInPlace(info);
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

void setLockWaitReporter(std::function<void(const std::string&)> reporter) {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  lockWaitReporter = std::move(reporter);
}

void setLockWaitPoll(std::function<bool(std::chrono::milliseconds pause)> poll) {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  lockWaitPoll = std::move(poll);
}

const char* const kLockWaitGivenUp = "the save was given up while it waited for another program's lock";

void failNthRenameForTesting(unsigned n) { failingRename = renamesDone + n; }

std::string saveTargetProblem(const std::string& path) {
  if (path.empty()) return "no file name";
  // Judged where the save writes: beside the end of a link's chain, not the link.
  const std::string target = fileASaveWrites(path);
  if (target.empty()) return "\"" + path + "\" cannot be reached (" + systemText(ELOOP) + ")";
  const std::string folder = folderOf(target);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    // Only a missing folder is missing: one behind a folder that may not be searched,
    // or a path too long, is said so in the system's words.
    const int error = errno;
    if (error == ENOENT) return "the folder \"" + folder + "\" does not exist";
    return "the folder \"" + folder + "\" cannot be reached (" + systemText(error) + ")";
  }
  if (!S_ISDIR(info.st_mode)) return "\"" + folder + "\" is not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder \"" + folder + "\" is not writable (" + systemText(errno) + ")";
  const bool replacing = ::stat(path.c_str(), &info) == 0;
  if (replacing) {
    if (S_ISDIR(info.st_mode)) return "\"" + path + "\" is a folder";
    if (!S_ISREG(info.st_mode)) return "\"" + path + "\" is not a regular file";
  }
  // What the save will do is tried: its temporary, made the same way in the same folder
  // (a name the folder takes may be too long once the temporary's mark is added), given
  // the old file's owners...
  std::string tried;
  const std::string temporary = createTemporaryBeside(target, tried);
  if (temporary.empty()) {
    const int error = errno;
    return "the temporary file \"" + tried + "\" that the save writes first cannot be created (" +
           systemText(error) + ")";
  }
  int unreachable = 0;
  const std::string ownersProblem = replacing ? keepOldOwners(temporary, info, false, unreachable) : std::string();
  std::remove(temporary.c_str());
  if (!ownersProblem.empty()) return "cannot replace \"" + path + "\": " + ownersProblem;
  // ...the rename over the old file, judged without calling anything that removes:
  // a folder that took the file's place since would be gone; and the folder's lock.
  if (replacing) {
    if (const int refused = replaceRefusal(target))
      return "\"" + path + "\" cannot be replaced (" + systemText(refused) + ")";
  }
  const std::string problem = replacing ? unwritableFileProblem(path) : std::string();
  return problem.empty() ? lockFileProblem(folderOf(target)) : problem;
}

std::string unwritableFileProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::string();
  const int refused = writeRefusal(replacedFile(path));
  if (refused == 0) return std::string();
  return "cannot replace \"" + path + "\" (" + systemText(refused) + ")";
}

FileChangeLock::FileChangeLock(const std::string& path) {
  if (savedInPlace(path)) return;
  FolderLockFile file;
  if (!openLockFile(folderOf(replacedFile(path)), file, failure_) || !takeLock(file, true, failure_)) return;
  device_ = file.device;
  inode_ = file.inode;
  held_ = true;
}

FileChangeLock::~FileChangeLock() {
  if (held_) releaseLock(device_, inode_);
}

void removeStaleSaveTemporaries(const std::string& folder) {
  // A folder where no save has locked yet gets no lock file: there the temporaries
  // left are those of programs without the lock, gone when their process is.
  FolderLockFile file;
  file.folder = folder;
  file.fd = ::open((folder + "/" + kLockFileName).c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const bool noLockFile = file.fd < 0 && errno == ENOENT;
  struct stat info {};
  if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (file.fd >= 0) ::close(file.fd);
    if (noLockFile) removeStaleTemporariesIn(folder, std::string(), true);
    return;
  }
  file.device = info.st_dev;
  file.inode = info.st_ino;
  std::string failure;
  if (!takeLock(file, false, failure)) return;
  removeStaleTemporariesIn(folder, std::string(), false);
  releaseLock(file.device, file.inode);
}

std::string fileASaveWrites(const std::string& path) {
  std::string followed = path;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(followed.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return followed;
    if (links == kMostLinksFollowed) return std::string();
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

}  // namespace Platform
