#include "Platform/FolderLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "Platform/FileOwners.h"
#include "Platform/FolderAccess.h"
#include "Platform/ReplaceFile.h"
#include "Platform/SaveSupport.h"

namespace Platform {

const char* const kFolderLockFileName = ".quivex.lock";

namespace {

// Whether the process may make and remove files in folder.
bool writesFolder(const std::string& folder) { return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0; }

// Whether the process may take the name of a file owned by owner from folder, as a
// rename over it does: a sticky folder lets only the file's or the folder's owner.
bool mayTakeNameFrom(const struct stat& folder, uid_t owner) {
  if (!(folder.st_mode & S_ISVTX)) return true;
  const uid_t user = ::geteuid();
  return user == owner || user == folder.st_uid || overridesFileOwners();
}

// A lock that the file system cannot take: a network file system without its lock
// service says so with one of these.
bool locksUnavailable(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS; }

// ---------------------------------------------------------------- what saves say

constexpr auto kLockRetry = std::chrono::milliseconds(100);
constexpr auto kLockWaitReported = std::chrono::seconds(3);

std::mutex reporterMutex;
std::function<void(const std::string&)> lockWaitReporter;
std::function<bool(std::chrono::milliseconds)> lockWaitPoll;
std::function<void(const std::string&)> saveNoticeReporter;
std::set<std::string> foldersSaidUnlocked;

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

std::string absoluteFolder(const std::string& folder) {
  std::string absolute = folder;
  if (char* resolved = ::realpath(folder.c_str(), nullptr)) {
    absolute = resolved;
    std::free(resolved);
  }
  return absolute;
}

// Says once per folder, for the life of the process, that its saves go on unlocked.
void reportUnlockedFolder(const std::string& folder, int error) {
  const std::string absolute = absoluteFolder(folder);
  std::function<void(const std::string&)> reporter;
  {
    const std::lock_guard<std::mutex> guard(reporterMutex);
    if (!foldersSaidUnlocked.insert(absolute).second) return;
    reporter = saveNoticeReporter;
  }
  const std::string text = "The folder " + quoted(absolute) + " cannot be locked (" + systemText(error) +
                           "): saves there go on without its lock";
  if (reporter)
    reporter(text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

// ---------------------------------------------------------------- folder locks

// The folder locks this thread holds, by their lock file: a save under a caller's lock
// takes it again without waiting for itself. An unlocked one stands for a folder whose
// file system has no locks.
struct HeldFolderLock {
  dev_t device;
  ino_t inode;
  int fd;
  int count;
  bool locked;
};
thread_local std::vector<HeldFolderLock> heldFolderLocks;

HeldFolderLock* heldByThisThread(dev_t device, ino_t inode) {
  for (HeldFolderLock& held : heldFolderLocks)
    if (held.device == device && held.inode == inode) return &held;
  return nullptr;
}

// An open lock file of a folder, identified by its device and inode.
struct FolderLockFile {
  std::string folder;
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  // The lock files this process replaced to open it: a save that held one may be past
  // its last look at the lock file, renaming what it built.
  std::vector<std::pair<dev_t, ino_t>> replaced;
};

std::string lockFailure(const std::string& folder, const std::string& reason) {
  return "cannot lock the folder " + quoted(folder) + ": " + reason;
}

// What a saver finds at the lock file's name. Only a regular file with one name that
// holds nothing but a holder's process id is used as a lock file: its mode and contents
// are changed; anything else (a link planted to another file, a pipe, what a user wrote
// there) is never written, only replaced where the saver may take its name.
enum class LockFileState { Usable, Missing, Unopened, NotRegular, Linked, Foreign };

struct LockFileLook {
  LockFileState state = LockFileState::Missing;
  int error = 0;
  bool known = false;  // info read
  struct stat info {};
  int fd = -1;  // open for reading and writing, when usable and asked for
};

// The longest text a lock file holds: a 64-bit id with room for padding.
constexpr std::size_t kLongestLockFileText = 32;

// Empty, or a holder's process id: as takeLock writes it (right-aligned, then a new
// line) or as another program may write it (the digits alone). Judged from one read,
// which sees a holder's write whole.
bool holdsLockFileText(int fd) {
  char text[kLongestLockFileText + 1];
  const ssize_t count = ::pread(fd, text, sizeof text, 0);
  if (count < 0 || count > static_cast<ssize_t>(kLongestLockFileText)) return false;
  if (count == 0) return true;
  const std::size_t length = static_cast<std::size_t>(count);
  std::size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  const std::size_t digits = i;
  while (i < length && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == digits || i - digits > 19) return false;
  if (i < length && text[i] == '\n') ++i;
  return i == length;
}

// Looks at the folder's lock file without following a link or opening what is not a
// regular file (a device opened may act); open keeps it open when usable.
LockFileLook lookAtLockFile(const std::string& folder, bool open) {
  LockFileLook look;
  const std::string path = folderLockFile(folder);
  const int handle = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (handle < 0) {
    look.error = errno;
    look.state = errno == ENOENT ? LockFileState::Missing : LockFileState::Unopened;
    return look;
  }
  look.known = ::fstat(handle, &look.info) == 0;
  if (!look.known) {
    look.error = errno;
    look.state = LockFileState::Unopened;
  } else if (!S_ISREG(look.info.st_mode)) {
    look.state = LockFileState::NotRegular;
  } else if (look.info.st_nlink != 1) {
    look.state = LockFileState::Linked;
  } else {
    // The very file looked at, opened again for reading and writing.
    int fd = ::open(("/proc/self/fd/" + std::to_string(handle)).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      struct stat opened {};
      if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != look.info.st_dev ||
                      opened.st_ino != look.info.st_ino || !S_ISREG(opened.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EAGAIN;
      }
    }
    if (fd < 0) {
      look.error = errno;
      look.state = LockFileState::Unopened;
    } else if (!holdsLockFileText(fd)) {
      look.state = LockFileState::Foreign;
      ::close(fd);
    } else {
      look.state = LockFileState::Usable;
      if (open)
        look.fd = fd;
      else
        ::close(fd);
    }
  }
  ::close(handle);
  return look;
}

// Whether the process may put a lock file of its own in place of what it found, as the
// rename that puts it there may: the name is the program's, whatever a user put there.
bool mayReplaceLockFile(const std::string& folder, const LockFileLook& look) {
  if (!look.known || !writesFolder(folder)) return false;
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && mayTakeNameFrom(info, look.info.st_uid);
}

// Why what the saver found at the lock file's name cannot lock the folder.
std::string unusableLockFile(const std::string& folder, const LockFileLook& look) {
  std::string what;
  switch (look.state) {
    case LockFileState::NotRegular:
      what = "is not a regular file";
      break;
    case LockFileState::Linked:
      what = "is also another file (it has " + std::to_string(look.info.st_nlink) + " names)";
      break;
    case LockFileState::Foreign:
      what = "holds something else than a lock";
      break;
    default:
      what = "cannot be opened (" + systemText(look.error) + ")";
  }
  std::string text = "its lock file " + quoted(kFolderLockFileName);
  struct stat folderInfo {};
  if (look.known && look.info.st_uid != ::geteuid()) {
    // Those whom a sticky folder lets take the name.
    std::string owners = userName(look.info.st_uid);
    if (::stat(folder.c_str(), &folderInfo) == 0 && folderInfo.st_uid != 0 && folderInfo.st_uid != look.info.st_uid)
      owners += ", " + userName(folderInfo.st_uid);
    text += " belongs to " + userName(look.info.st_uid) + " and " + what + ": only " + owners + " or root may remove it";
  } else {
    text += " " + what;
  }
  return lockFailure(folder, text);
}

// Makes folder's lock file at path; -1 with errno when it cannot be made (EEXIST:
// another made it). Read and write for exactly those who may write the folder: only
// they can open it for writing, which a write lock needs.
int createLockFile(const std::string& folder, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return -1;
  struct stat folderInfo {};
  struct stat fileInfo {};
  if (::stat(folder.c_str(), &folderInfo) == 0) {
    // Root gives it to the folder's owner, a member of the folder's group its group;
    // another maker keeps it.
    [[maybe_unused]] const bool given = ::fchown(fd, folderInfo.st_uid, folderInfo.st_gid) == 0 ||
                                        ::fchown(fd, static_cast<uid_t>(-1), folderInfo.st_gid) == 0;
    if (::fstat(fd, &fileInfo) == 0) giveLockFileAccess(fd, fileInfo, folder, folderInfo);
  }
  return fd;
}

// Puts a new lock file in place of one that some who may write the folder cannot use,
// or others can (made before the folder's access changed), or of what is no lock file
// at all. A save that holds the one replaced finds it replaced before it renames
// anything (FolderLocks::current) and starts again, as does everyone who waited for it.
bool replaceLockFile(const std::string& folder, const std::string& path, FolderLockFile& lock) {
  const std::string made = path + "." + std::to_string(::getpid());
  ::unlink(made.c_str());
  const int fd = createLockFile(folder, made);
  if (fd < 0) return false;
  ::close(fd);
  struct stat old {};
  const bool regular = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (std::rename(made.c_str(), path.c_str()) == 0) {
    if (regular) lock.replaced.emplace_back(old.st_dev, old.st_ino);
    return true;
  }
  ::unlink(made.c_str());
  return false;
}

// How long a save that replaced a lock file waits for a save that held the old one to
// finish its renames: one past its last look at the lock file renames at once, and one
// before it finds the lock file replaced and lets go. Whoever holds it longer is no
// save about to rename, and holds up nothing.
constexpr auto kReplacedLockGrace = std::chrono::seconds(2);

// Waits, at most kReplacedLockGrace, until nobody holds a lock on the lock files that
// lock's opening replaced, so that what the save reads holds what a save under the old
// lock renamed into place.
void awaitReplacedLockHolders(const FolderLockFile& lock) {
  const auto end = std::chrono::steady_clock::now() + kReplacedLockGrace;
  for (const auto& old : lock.replaced)
    while (fileIsLocked(old.first, old.second) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Whether the usable lock file that look found lets someone who may not write the folder
// hold it (a folder whose mode, group or access list took their write since the lock
// file was made, or its owner's), so that it has to make way for one of the folder's;
// what the process may do instead, it does: give it the folder's access where it may
// change it (its owner, root).
bool lockFileOutlivedItsAccess(const std::string& folder, const LockFileLook& look) {
  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0) return false;
  if (lockFileGivesMoreThanFolder(look.fd, look.info, folder, folderInfo) && mayReplaceLockFile(folder, look))
    return true;
  if (look.info.st_uid == ::geteuid() || overridesFileOwners())
    giveLockFileAccess(look.fd, look.info, folder, folderInfo);
  return false;
}

// Opens folder's lock file for writing, making it when missing or replacing what cannot
// serve as one where the process may: what is not a lock file, and a lock file that
// some who may write the folder cannot open or that others may. A folder that cannot
// take a new file fails with the system's reason alone: a save there could not make its
// temporary either. Whoever may change the lock file gives it the access the folder
// asks for now.
bool openLockFile(const std::string& folder, FolderLockFile& lock, std::string& failure) {
  const std::string path = folderLockFile(folder);
  lock.folder = folder;
  bool replaced = false;
  LockFileLook look;
  for (int attempt = 0;; ++attempt) {
    look = lookAtLockFile(folder, true);
    if (look.state == LockFileState::Usable) {
      if (replaced || !lockFileOutlivedItsAccess(folder, look)) break;
      // Where it cannot be replaced after all, the save goes on with it.
      ::close(look.fd);
      replaceLockFile(folder, path, lock);
      replaced = true;
      continue;
    }
    if (look.state == LockFileState::Missing) {
      const int fd = createLockFile(folder, path);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) {
        failure = systemText(errno);
        return false;
      }
      look.fd = fd;
      if (::fstat(fd, &look.info) != 0) {
        failure = systemText(errno);
        ::close(fd);
        return false;
      }
      break;
    }
    // One just made is the maker's alone until it gets its access.
    if (look.state == LockFileState::Unopened && look.error == EACCES && attempt < 5) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (!replaced && mayReplaceLockFile(folder, look)) {
      replaced = replaceLockFile(folder, path, lock);
      if (replaced) continue;
    }
    failure = unusableLockFile(folder, look);
    return false;
  }
  // One just made has its access already.
  lock.fd = look.fd;
  lock.device = look.info.st_dev;
  lock.inode = look.info.st_ino;
  return true;
}

// Whether the lock file that was locked is still the folder's, not one replaced since.
bool lockFileIsCurrent(const std::string& folder, dev_t device, ino_t inode) {
  struct stat info {};
  return ::lstat(folderLockFile(folder).c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

// Whether process pid runs and holds the lock file open: the id a holder wrote stays
// in the file after it let go, and another program may hold the lock since. A process
// of another user whose files cannot be listed counts while it runs.
bool holdsLockFileOpen(pid_t pid, dev_t device, ino_t inode) {
  if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM)) return false;
  const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
  DIR* directory = ::opendir(descriptors.c_str());
  if (!directory) return errno == EACCES || errno == EPERM;
  bool open = false;
  while (const dirent* entry = ::readdir(directory)) {
    struct stat info {};
    if (entry->d_name[0] != '.' && ::stat((descriptors + "/" + entry->d_name).c_str(), &info) == 0 &&
        info.st_dev == device && info.st_ino == inode) {
      open = true;
      break;
    }
  }
  ::closedir(directory);
  return open;
}

// The largest process id the system gives (kernel.pid_max; its highest possible value
// where that cannot be read).
long long largestProcessId() {
  long long largest = 0;
  if (std::FILE* file = std::fopen("/proc/sys/kernel/pid_max", "re")) {
    if (std::fscanf(file, "%lld", &largest) != 1) largest = 0;
    std::fclose(file);
  }
  return largest > 0 ? largest : 4194304;
}

// The process id the lock's holder wrote into the lock file, while that process holds
// the file open; 0 when unknown. Any number may be there: one no process can have names
// none.
pid_t lockHolder(const FolderLockFile& lock) {
  char text[kLongestLockFileText + 1] = {};
  const ssize_t count = ::pread(lock.fd, text, kLongestLockFileText, 0);
  errno = 0;
  const long long id = count > 0 ? std::strtoll(text, nullptr, 10) : 0;
  if (errno != 0 || id <= 0 || id > largestProcessId()) return 0;
  const pid_t pid = static_cast<pid_t>(id);
  return holdsLockFileOpen(pid, lock.device, lock.inode) ? pid : 0;
}

// Takes the lock of an open lock file, which it then owns (closed when not taken). A
// lock this thread holds already is counted once more. Without wait, a lock another
// holds is not taken and failure stays empty. A file system without locks lets the
// save go on unlocked, said once.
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
  bool locked = true;
  const auto giveUp = [&](const std::string& why) {
    if (reported) reportLockWait(std::string());
    failure = why;
    ::close(lock.fd);
    lock.fd = -1;
    return false;
  };
  while (::fcntl(lock.fd, F_OFD_SETLK, &whole) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (locksUnavailable(error)) {
      reportUnlockedFolder(lock.folder, error);
      locked = false;
      break;
    }
    if (error != EAGAIN && error != EACCES) return giveUp(lockFailure(lock.folder, systemText(error)));
    if (!wait) return giveUp(std::string());
    if (!reported && std::chrono::steady_clock::now() - start >= kLockWaitReported) {
      reported = true;
      const pid_t holder = lockHolder(lock);
      reportLockWait("Waiting for " + (holder > 0 ? "process " + std::to_string(holder) : std::string("another program")) +
                     " to finish saving in the folder " + quoted(absoluteFolder(lock.folder)) + "...");
    }
    if (!pauseLockWait()) return giveUp(kLockWaitGivenUp);
  }
  if (reported) reportLockWait(std::string());
  if (locked) {
    // Who holds it, for those who wait, in a width that any id fits in so that it simply
    // overwrites the one before; unchanged when it says so already (a save's metadata
    // write would cost it). A file that cannot grow leaves it unknown.
    // Another program's id may be longer or shorter: it goes first, so that anyone who
    // looks meanwhile reads an id or nothing.
    const std::string pid = folderLockHolderText(::getpid());
    const ssize_t length = static_cast<ssize_t>(pid.size());
    char before[kLongestLockFileText + 1] = {};
    const ssize_t read = ::pread(lock.fd, before, sizeof before, 0);
    if (read != length || std::memcmp(before, pid.data(), pid.size()) != 0) {
      [[maybe_unused]] const bool told = (read <= length || ::ftruncate(lock.fd, 0) == 0) &&
                                         ::pwrite(lock.fd, pid.data(), pid.size(), 0) == length;
    }
  }
  heldFolderLocks.push_back({lock.device, lock.inode, lock.fd, 1, locked});
  lock.fd = -1;
  return true;
}

void releaseLock(dev_t device, ino_t inode) {
  for (auto held = heldFolderLocks.begin(); held != heldFolderLocks.end(); ++held) {
    if (held->device != device || held->inode != inode) continue;
    if (--held->count > 0) return;
    // Let go at once, even while a child started meanwhile still shares the descriptor.
    if (held->locked) {
      struct flock whole {};
      whole.l_type = F_UNLCK;
      whole.l_whence = SEEK_SET;
      ::fcntl(held->fd, F_OFD_SETLK, &whole);
    }
    ::close(held->fd);
    heldFolderLocks.erase(held);
    return;
  }
}

}  // namespace

std::string folderLockFile(const std::string& folder) { return folder + "/" + kFolderLockFileName; }

bool fileIsLocked(dev_t device, ino_t inode) {
  // Lines such as "3: OFDLCK  ADVISORY  WRITE -1 fd:01:1234 0 EOF"; a waiter's start
  // with "->" after the number, and holds nothing.
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (!locks) return false;
  char line[512];
  bool locked = false;
  while (!locked && std::fgets(line, sizeof line, locks)) {
    if (std::strstr(line, "->")) continue;
    for (char* field = std::strtok(line, " \t\n"); field; field = std::strtok(nullptr, " \t\n")) {
      unsigned high = 0, low = 0;
      unsigned long long number = 0;
      char end = 0;
      if (std::sscanf(field, "%x:%x:%llu%c", &high, &low, &number, &end) != 3) continue;
      locked = high == major(device) && low == minor(device) && number == inode;
      break;
    }
  }
  std::fclose(locks);
  return locked;
}

std::string folderLockHolderText(long long pid) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%10lld\n", pid);
  return std::string(text, static_cast<std::size_t>(std::max(length, 0)));
}

bool FolderLocks::take(const std::vector<std::string>& folders, std::string& failure, std::size_t& failed) {
  for (;;) {
    std::vector<std::pair<FolderLockFile, std::size_t>> files;
    for (std::size_t i = 0; i < folders.size(); ++i) {
      FolderLockFile file;
      if (!openLockFile(folders[i], file, failure)) {
        for (auto& opened : files) ::close(opened.first.fd);
        failed = i;
        return false;
      }
      files.emplace_back(file, i);
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
      return std::tie(a.first.device, a.first.inode) < std::tie(b.first.device, b.first.inode);
    });
    bool taken = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
      FolderLockFile& file = files[i].first;
      const bool again = i > 0 && files[i - 1].first.device == file.device && files[i - 1].first.inode == file.inode;
      if (again || !taken) {
        ::close(file.fd);
        continue;
      }
      if (!takeLock(file, true, failure)) {
        failed = files[i].second;
        taken = false;
        continue;
      }
      taken_.push_back({file.folder, file.device, file.inode});
    }
    if (!taken) {
      releaseAll();
      return false;
    }
    if (current()) {
      for (const auto& file : files) awaitReplacedLockHolders(file.first);
      return true;
    }
    releaseAll();
  }
}

void FolderLocks::releaseAll() {
  for (auto held = taken_.rbegin(); held != taken_.rend(); ++held) releaseLock(held->device, held->inode);
  taken_.clear();
}

bool FolderLocks::current() const {
  for (const Taken& held : taken_)
    if (!lockFileIsCurrent(held.folder, held.device, held.inode)) return false;
  return true;
}

// Why a save in folder could not lock it, found without changing anything: what is at
// the lock file's name cannot serve as one, and the process may not replace it. Empty
// otherwise.
std::string folderLockProblem(const std::string& folder) {
  const LockFileLook look = lookAtLockFile(folder, false);
  if (look.state == LockFileState::Usable || look.state == LockFileState::Missing) return std::string();
  if (mayReplaceLockFile(folder, look)) return std::string();
  return unusableLockFile(folder, look);
}

bool whileFolderLockFree(const std::string& folder, const std::function<void()>& what) {
  const LockFileLook look = lookAtLockFile(folder, true);
  if (look.state != LockFileState::Usable) {
    if (look.state != LockFileState::Missing) return false;
    what();
    return true;
  }
  FolderLockFile file;
  file.folder = folder;
  file.fd = look.fd;
  file.device = look.info.st_dev;
  file.inode = look.info.st_ino;
  std::string failure;
  if (!takeLock(file, false, failure)) return false;
  what();
  releaseLock(file.device, file.inode);
  return true;
}

void setLockWaitReporter(std::function<void(const std::string&)> reporter) {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  lockWaitReporter = std::move(reporter);
}

void setLockWaitPoll(std::function<bool(std::chrono::milliseconds pause)> poll) {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  lockWaitPoll = std::move(poll);
}

void setSaveNoticeReporter(std::function<void(const std::string&)> reporter) {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  saveNoticeReporter = std::move(reporter);
}

const char* const kLockWaitGivenUp = "the save was given up while it waited for another program's lock";

FileChangeLock::FileChangeLock(const std::string& path) {
  if (savedInPlace(path)) return;
  const std::string target = fileASaveWrites(path);
  const std::string folder = folderOf(target.empty() ? path : target);
  for (;;) {
    FolderLockFile file;
    if (!openLockFile(folder, file, failure_) || !takeLock(file, true, failure_)) return;
    if (lockFileIsCurrent(folder, file.device, file.inode)) {
      awaitReplacedLockHolders(file);
      device_ = file.device;
      inode_ = file.inode;
      held_ = true;
      return;
    }
    // Replaced while it was waited for: the new one is the folder's lock.
    releaseLock(file.device, file.inode);
  }
}

FileChangeLock::~FileChangeLock() {
  if (held_) releaseLock(device_, inode_);
}

}  // namespace Platform
