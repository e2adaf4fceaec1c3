#include "Platform/FileLock.h"

#include <fcntl.h>
#include <pthread.h>
#include <limits.h>
#include <signal.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/SaveSupport.h"

namespace Platform {

namespace {

constexpr auto kLockRetry = std::chrono::milliseconds(100);
// Said well within the three seconds a user waits without a word.
constexpr auto kLockWaitReported = std::chrono::seconds(2);

std::mutex reporterMutex;
std::function<void(const std::string&)> lockWaitReporter;
std::function<bool(std::chrono::milliseconds)> lockWaitPoll;
std::function<void(const std::string&)> saveNoticeReporter;
std::set<std::string> foldersSaidUnlocked;
std::function<std::string()> lockTableForTesting;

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

// The poll a waiting save calls (setLockWaitPoll); none: it just waits.
std::function<bool(std::chrono::milliseconds)> currentPoll() {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  return lockWaitPoll;
}

std::string absolutePath(const std::string& path) {
  std::string absolute = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    absolute = resolved;
    std::free(resolved);
  }
  return absolute;
}

// The file's own name is kept: it may be a file's second name, which realpath does not
// change, but its folder may be reached through links.
std::string absoluteFile(const std::string& path) {
  const std::string folder = absolutePath(folderOf(path));
  return (folder == "/" ? "" : folder) + "/" + nameOf(path);
}

// Says once per folder, for the life of the process, that its saves go on unlocked.
void reportUnlockedFolder(const std::string& folder, int error) {
  const std::string absolute = absolutePath(folder);
  {
    const std::lock_guard<std::mutex> guard(reporterMutex);
    if (!foldersSaidUnlocked.insert(absolute).second) return;
  }
  reportSaveNotice("The folder " + quoted(absolute) + " cannot be locked (" + systemText(error) +
                   "): saves there go on without its lock");
}

// A file system without locks says so with one of these (a network file system without
// its lock service).
bool locksUnavailable(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

// A lock of the system's table on one file: its kind ("FLOCK", "POSIX", "OFDLCK"), the
// process that took it (0 or -1 where the table cannot name one), and whether it is
// only awaited (a process queued on it, which holds nothing yet).
struct TableLock {
  std::string kind;
  long long pid;
  bool awaited;
};

// The locks the system's table holds or queues on the files of (device, inode) given,
// one call of `found(file, lock)` per line, where file is the index in files; stops when
// found returns true.
template <class Found>
void forEachLockOn(const std::vector<std::pair<dev_t, ino_t>>& files, Found found) {
  // Lines such as "3: FLOCK  ADVISORY  WRITE 1234 fd:01:1234 0 EOF"; a waiter's have
  // "->" after the number.
  std::function<std::string()> table;
  {
    const std::lock_guard<std::mutex> guard(reporterMutex);
    table = lockTableForTesting;
  }
  std::string shown;
  if (table) shown = table();
  std::FILE* locks = table ? ::fmemopen(shown.data(), shown.size() + 1, "r") : std::fopen("/proc/locks", "re");
  if (!locks) return;
  char line[512];
  bool done = false;
  while (!done && std::fgets(line, sizeof line, locks)) {
    const char* colon = std::strchr(line, ':');
    if (!colon) continue;
    const char* rest = colon + 1;
    while (*rest == ' ') ++rest;
    const bool awaited = std::strncmp(rest, "->", 2) == 0;
    if (awaited) rest += 2;
    char kind[16] = {};
    long long pid = 0;
    unsigned high = 0, low = 0;
    unsigned long long number = 0;
    if (std::sscanf(rest, "%15s %*s %*s %lld %x:%x:%llu", kind, &pid, &high, &low, &number) != 5) continue;
    for (std::size_t i = 0; i < files.size() && !done; ++i)
      if (high == major(files[i].first) && low == minor(files[i].first) && number == files[i].second)
        done = found(i, TableLock{kind, pid, awaited});
  }
  std::fclose(locks);
}

// Whether the system's table holds or queues any lock on the file of (device, inode),
// or, with awaitedOnly, queues one (a process waits for it).
bool anyLockOn(const std::vector<std::pair<dev_t, ino_t>>& files, bool awaitedOnly) {
  bool any = false;
  forEachLockOn(files, [&](std::size_t, const TableLock& lock) { return any = !awaitedOnly || lock.awaited; });
  return any;
}

// The process that holds the lock, where the table names one that runs: an flock names
// the process that took it; 0 or -1 where the table cannot name one. 0 when none.
pid_t runningHolder(const TableLock& lock) {
  if (lock.awaited || lock.kind != "FLOCK" || lock.pid <= 0 ||
      (::kill(static_cast<pid_t>(lock.pid), 0) != 0 && errno != EPERM))
    return 0;
  return static_cast<pid_t>(lock.pid);
}

// What a wait for the file open at fd says now, and whether the system's table shows a
// lock held on it (none while its holder hands it on to a waiter, nor where the holder
// is another machine's).
std::string waitText(int fd, const std::string& path, bool& seenHeld) {
  struct stat info {};
  pid_t holder = 0;
  seenHeld = ::fstat(fd, &info) != 0;
  if (!seenHeld) {
    forEachLockOn({{info.st_dev, info.st_ino}}, [&](std::size_t, const TableLock& lock) {
      seenHeld = seenHeld || !lock.awaited;
      holder = runningHolder(lock);
      return holder > 0;
    });
  }
  return "Waiting for " + (holder > 0 ? "process " + std::to_string(holder) : std::string("another program")) +
         " to let go of the file " + quoted(absoluteFile(path)) + "...";
}

// How long the table must show no lock on the file before the wait says it waits for
// another program: a holder that lets go shows none until its waiter has the lock.
constexpr auto kHolderUnseen = std::chrono::milliseconds(500);

// ---------------------------------------------------------------- queued waits

// A blocking flock taken by a thread of its own, so that the save is queued on the file
// in the system, which gives it the lock the moment its holder lets go, while the
// thread that saves goes on: its program's main loop, its wait's clock, its giving up.
// The lock is the save's: the thread locks a descriptor of the save's own open file.
// A wait that ends before the lock comes leaves the thread behind, never waits for it:
// the thread ends once the lock comes, letting go of it at once.
class QueuedLock {
 public:
  explicit QueuedLock(int fd) : state_(std::make_shared<State>()) {
    state_->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (state_->fd < 0) return;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return;
    // A small stack: a save may wait under a tight address-space limit.
    ::pthread_attr_setstacksize(&attributes, std::max<std::size_t>(PTHREAD_STACK_MIN, 256 * 1024));
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // Signals meant for the program are never handled on this thread.
    sigset_t all;
    sigfillset(&all);
    ::pthread_attr_setsigmask_np(&attributes, &all);
    auto* owned = new std::shared_ptr<State>(state_);
    pthread_t thread{};
    started_ = ::pthread_create(&thread, &attributes, &QueuedLock::run, owned) == 0;
    if (!started_) delete owned;
    ::pthread_attr_destroy(&attributes);
  }
  ~QueuedLock() {
    const std::lock_guard<std::mutex> guard(state_->mutex);
    state_->abandoned = true;
    if (!started_ && state_->fd >= 0) ::close(state_->fd);
  }
  QueuedLock(const QueuedLock&) = delete;
  QueuedLock& operator=(const QueuedLock&) = delete;

  // False where no thread could be started: the caller tries again now and then.
  bool started() const { return started_; }
  // Waits up to pause: whether the wait is over (error then says how).
  bool awaitFor(std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> guard(state_->mutex);
    return state_->over.wait_for(guard, pause, [this] { return state_->done; });
  }
  // 0 once the lock is the save's, else why not.
  int error() {
    const std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->error;
  }

 private:
  // Shared by the save and the thread, which outlives the save where the lock comes late.
  struct State {
    int fd = -1;
    std::mutex mutex;
    std::condition_variable over;
    bool done = false;
    bool abandoned = false;
    int error = 0;
  };

  static void* run(void* owned) {
    const std::shared_ptr<State> state = *static_cast<std::shared_ptr<State>*>(owned);
    delete static_cast<std::shared_ptr<State>*>(owned);
    int error = 0;
    while (::flock(state->fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    {
      const std::lock_guard<std::mutex> guard(state->mutex);
      // Nobody waits for a lock that came late: it is let go at once.
      if (state->abandoned && error == 0) ::flock(state->fd, LOCK_UN);
      ::close(state->fd);
      state->fd = -1;
      state->error = error;
      state->done = true;
    }
    state->over.notify_all();
    return nullptr;
  }

  std::shared_ptr<State> state_;
  bool started_ = false;
};

// ---------------------------------------------------------------- turns

// The files the saves of this thread put in place and let go of while others waited for
// them: its next save of one lets them take it first. Another thread's save of the same
// file is one of the others.
thread_local std::vector<std::tuple<dev_t, ino_t, std::chrono::steady_clock::time_point>> filesHandedOn;
// How long a file stays handed on, and how long a save lets the waiting programs come.
constexpr auto kHandedOnFor = std::chrono::seconds(5);
constexpr auto kTurnGiven = std::chrono::milliseconds(50);

// Whether the file was handed on by this thread (and no longer is).
bool takeHandedOn(dev_t device, ino_t inode) {
  const auto now = std::chrono::steady_clock::now();
  bool found = false;
  filesHandedOn.erase(std::remove_if(filesHandedOn.begin(), filesHandedOn.end(),
                                     [&](const auto& file) {
                                       const bool it = std::get<0>(file) == device && std::get<1>(file) == inode;
                                       found = found || it;
                                       return it || now - std::get<2>(file) > kHandedOnFor;
                                     }),
                      filesHandedOn.end());
  return found;
}

// Lets the saves that waited for the file open at fd when this thread last let go of it
// take it first: until one holds or awaits its lock, or it is replaced, for a
// moment at most. Whether one came.
bool giveTurn(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !takeHandedOn(info.st_dev, info.st_ino)) return false;
  const std::vector<std::pair<dev_t, ino_t>> file{{info.st_dev, info.st_ino}};
  for (const auto end = std::chrono::steady_clock::now() + kTurnGiven; std::chrono::steady_clock::now() < end;) {
    if (anyLockOn(file, false)) return true;
    struct stat now {};
    if (::fstat(fd, &now) != 0 || now.st_nlink == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

bool renamesWaitForLockRequests(int fd) {
  // Only a file system known to take a lock request back is asked to queue one: one whose
  // statistics fail (FUSE's program cannot find the file's path any more) could keep the
  // save's thread for as long as the holder holds the file, its program unable to end.
  struct statfs info {};
  return ::fstatfs(fd, &info) != 0 || info.f_type == FUSE_SUPER_MAGIC;
}

pid_t fileLockHolder(dev_t device, ino_t inode) {
  pid_t holder = 0;
  forEachLockOn({{device, inode}}, [&holder](std::size_t, const TableLock& lock) {
    holder = runningHolder(lock);
    return holder > 0;
  });
  return holder;
}

bool fileIsLocked(dev_t device, ino_t inode) {
  bool locked = false;
  forEachLockOn({{device, inode}}, [&locked](std::size_t, const TableLock& lock) { return locked = !lock.awaited; });
  return locked;
}

LockWait::~LockWait() {
  if (!said_.empty()) reportLockWait(std::string());
}

bool LockWait::waitedSinceAsked() {
  const bool waited = waited_;
  waited_ = false;
  return waited;
}

void LockWait::waiting(int fd, const std::string& path, const std::function<bool()>& over) {
  const auto now = std::chrono::steady_clock::now();
  waited_ = true;
  if (!start_) start_ = now;
  if (now - *start_ < kLockWaitReported) return;
  bool seenHeld = false;
  std::string text = waitText(fd, path, seenHeld);
  if (seenHeld)
    unseenSince_.reset();
  else if (!unseenSince_)
    unseenSince_ = now;
  if (unseenSince_ && now - *unseenSince_ < kHolderUnseen) return;
  // Had the lock come before the system's table was read, the table would name this
  // process.
  if (text == said_ || over()) return;
  said_ = std::move(text);
  reportLockWait(said_);
}

FileLockTaken lockFile(int fd, const std::string& path, LockWait& wait, std::string& failure,
                       const std::function<bool()>& otherSaveRenames) {
  if (giveTurn(fd)) wait.waited_ = true;
  const auto renaming = [&otherSaveRenames] { return otherSaveRenames && otherSaveRenames(); };
  bool reopened = false;
  // Whether the last try was followed by a pause: the next looks for another save's
  // rename before it takes the lock.
  bool paused = false;
  for (;;) {
    bool yielded = paused && renaming();
    if (!yielded) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (!renaming()) return FileLockTaken::Held;
        ::flock(fd, LOCK_UN);
        yielded = true;
      }
    }
    const int error = yielded ? EWOULDBLOCK : errno;
    if (error == EINTR) continue;
    if (locksUnavailable(error)) {
      reportUnlockedFolder(folderOf(path), error);
      return FileLockTaken::Unlocked;
    }
    // NFS takes an exclusive flock only through a descriptor open for writing.
    if (error == EBADF && !reopened) {
      reopened = true;
      const int writing = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (writing >= 0) {
        const bool replaced = ::dup3(writing, fd, O_CLOEXEC) == fd;
        ::close(writing);
        if (replaced) continue;
      }
    }
    if (error != EWOULDBLOCK) {
      failure = "cannot lock " + quoted(path) + " (" + systemText(error) + ")";
      return FileLockTaken::Failed;
    }
    // Another holds it: queued behind it, or where the file system must not be asked
    // to wait, another save puts its file in place, or no thread can wait, tried again
    // after each pause.
    std::optional<QueuedLock> queued;
    if (!yielded && !renamesWaitForLockRequests(fd)) queued.emplace(fd);
    const bool isQueued = queued && queued->started();
    for (bool over = false; !over;) {
      wait.waiting(fd, path, [&] { return isQueued && queued->awaitFor(std::chrono::milliseconds(0)); });
      const std::function<bool(std::chrono::milliseconds)> poll = currentPoll();
      if (poll && !poll(kLockRetry)) {
        failure = kLockWaitGivenUp;
        return FileLockTaken::Failed;
      }
      if (!isQueued) {
        if (!poll) std::this_thread::sleep_for(kLockRetry);
        break;
      }
      over = poll ? queued->awaitFor(std::chrono::milliseconds(0)) : queued->awaitFor(kLockRetry);
    }
    paused = !isQueued;
    if (!isQueued) continue;
    if (const int queuedError = queued->error()) {
      failure = "cannot lock " + quoted(path) + " (" + systemText(queuedError) + ")";
      return FileLockTaken::Failed;
    }
    if (!renaming()) return FileLockTaken::Held;
    ::flock(fd, LOCK_UN);
    paused = true;
  }
}

bool lockNewFile(int fd, const std::string& path, bool shared) {
  while (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    if (locksUnavailable(errno)) reportUnlockedFolder(folderOf(path), errno);
    return true;
  }
  return true;
}

void letGoOfSavedFile(const struct stat& replaced, const struct stat& made) {
  if (!anyLockOn({{replaced.st_dev, replaced.st_ino}, {made.st_dev, made.st_ino}}, true)) return;
  filesHandedOn.emplace_back(made.st_dev, made.st_ino, std::chrono::steady_clock::now());
}

void setLockWaitReporter(std::function<void(const std::string&)> reporter) {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  lockWaitReporter = std::move(reporter);
}

void setLockWaitPoll(std::function<bool(std::chrono::milliseconds pause)> poll) {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  lockWaitPoll = std::move(poll);
}

void reportSaveNotice(const std::string& text) {
  std::function<void(const std::string&)> reporter;
  {
    const std::lock_guard<std::mutex> guard(reporterMutex);
    reporter = saveNoticeReporter;
  }
  if (reporter)
    reporter(text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

void setSaveNoticeReporter(std::function<void(const std::string&)> reporter) {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  saveNoticeReporter = std::move(reporter);
}

void setLockTableForTesting(std::function<std::string()> table) {
  const std::lock_guard<std::mutex> guard(reporterMutex);
  lockTableForTesting = std::move(table);
}

const char* const kLockWaitGivenUp = "the save was given up while it waited for another program's lock";

}  // namespace Platform
