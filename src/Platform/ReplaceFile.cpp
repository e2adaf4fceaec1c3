#include "Platform/ReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <fstream>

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
// when name is empty) and whose process no longer exists are removed.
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
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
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

// Gives the written temporary the old file's owners and mode (Platform/FileOwners):
// why the old file may not be replaced by it, or error when the temporary cannot be
// reached any more. Opened for writing, which its writer could: a umask may have left
// its owner no read.
std::string keepOldOwnersAndMode(const std::string& temporary, const struct stat& old, int& error) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return std::string();
  }
  std::string problem = giveOldOwnersAndMode(fd, old);
  ::close(fd);
  return problem;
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
  struct stat info {};
  const bool replacing = ::stat(path.c_str(), &info) == 0;
  if (replacing && S_ISDIR(info.st_mode)) {
    failure = systemText(EISDIR);
    return false;
  }
  if (replacing && writtenInPlace(info)) return writeInPlace(path, info, mode, writer, failure);
  // A link is kept: the save writes where it leads, also to a file still to come.
  const std::string target = fileASaveWrites(path);
  if (target.empty()) {
    failure = systemText(ELOOP);
    return false;
  }
  if (replacing) {
    // The folder lets the rename through whoever owns the file: a file the process may
    // not write is not replaced either.
    if (const int refused = writeRefusal(target)) {
      failure = systemText(refused);
      return false;
    }
  }

  removeStaleTemporaries(target);
  std::string tried;
  const std::string temporary = createTemporaryBeside(target, tried);
  if (temporary.empty()) {
    failure = systemText(errno);
    return false;
  }
  bool written = false;
  int error = 0;
  try {
    errno = 0;
    std::ofstream out(temporary, mode | std::ios::out | std::ios::trunc);
    if (out.is_open()) {
      writer(out);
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
  } catch (...) {
    std::remove(temporary.c_str());
    throw;
  }
  // The saved file keeps the owners and permissions of the one it replaces, given once
  // it is written: a mode without the owner's write would have refused the writing.
  std::string ownersProblem;
  if (written && replacing) {
    ownersProblem = keepOldOwnersAndMode(temporary, info, error);
    written = ownersProblem.empty() && error == 0;
  }
  if (written && std::rename(temporary.c_str(), target.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    failure = ownersProblem.empty() ? systemText(error) : ownersProblem;
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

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
  std::string ownersProblem;
  if (replacing) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      ownersProblem = oldOwnersProblem(fd, info);
      ::close(fd);
    }
  }
  std::remove(temporary.c_str());
  if (!ownersProblem.empty()) return "cannot replace \"" + path + "\": " + ownersProblem;
  // ...and the rename over the old file, judged without calling anything that removes:
  // a folder that took the file's place since would be gone.
  if (replacing) {
    if (const int refused = replaceRefusal(target))
      return "\"" + path + "\" cannot be replaced (" + systemText(refused) + ")";
  }
  return replacing ? unwritableFileProblem(path) : std::string();
}

std::string unwritableFileProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::string();
  const int refused = writeRefusal(replacedFile(path));
  if (refused == 0) return std::string();
  return "cannot replace \"" + path + "\" (" + systemText(refused) + ")";
}

FileChangeLock::FileChangeLock(const std::string& path) {
  folder_ = ::open(folderOf(replacedFile(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return;
  while (::flock(folder_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(folder_);
    folder_ = -1;
    return;
  }
}

FileChangeLock::~FileChangeLock() {
  if (folder_ >= 0) ::close(folder_);  // closing releases the lock
}

void removeStaleSaveTemporaries(const std::string& folder) { removeStaleTemporariesIn(folder, std::string()); }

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
