#pragma once
// The lock a save takes on the very file it writes, so that the saves of several
// programs and threads never change one file at once: flock, which any descriptor of the
// file takes (a saver may replace a file through its folder's permission without being
// allowed to open it for writing), and whose holder the system's lock table names.

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace Platform {

// Where a save that waits more than a few seconds for another program's lock on its file
// says what it waits for (the file and, where the system's lock table shows it, that
// program's process id), and then, with an empty text, that the wait is over; standard
// error when empty (which hears only the first). May be called from any thread that saves.
void setLockWaitReporter(std::function<void(const std::string&)> reporter);

// Called about every 100 ms by a save that waits for another program's lock (it should
// return after about `pause`), from the thread that saves: a program's main loop can go
// on meanwhile. Returning false gives the save up at once, whatever the file system: it
// fails with kLockWaitGivenUp, having written nothing. None: the save just waits.
void setLockWaitPoll(std::function<bool(std::chrono::milliseconds pause)> poll);

// The failure of a save given up while it waited for a lock (setLockWaitPoll).
extern const char* const kLockWaitGivenUp;

// Where a save says, once per folder for the life of the process, that the folder's
// file system has no locks ("The folder "/nfs/runs" cannot be locked (No locks
// available): saves there go on without its lock"); standard error when empty. May be
// called from any thread that saves.
void setSaveNoticeReporter(std::function<void(const std::string&)> reporter);
// Tells text where save notices go (setSaveNoticeReporter).
void reportSaveNotice(const std::string& text);

// The process that holds an flock on the file of that device and inode, as the system's
// lock table (which everyone may read) names it, while it runs; 0 when none is named.
pid_t fileLockHolder(dev_t device, ino_t inode);

// Whether some process holds a lock of any kind on the file of that device and inode.
bool fileIsLocked(dev_t device, ino_t inode);

// How taking a file's lock ended.
enum class FileLockTaken { Held, Unlocked, Failed };

// The wait of one save for the locks of its files, from its first wait until the save
// is over, however often it starts again over a file that the program it waited for put
// in place meanwhile: its clock, and what it said. Said once the save has waited about
// 2 s in all, naming the program that holds the file then, and again only when that
// changes; the end of the wait (an empty text) is said when this is destroyed.
class LockWait {
 public:
  LockWait() = default;
  ~LockWait();
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

  // Whether the save waited for a lock that another held since this was last asked.
  bool waitedSinceAsked();

 private:
  friend FileLockTaken lockFile(int fd, const std::string& path, LockWait& wait, std::string& failure,
                                const std::function<bool()>& otherSaveRenames);
  // Called while the save waits for the lock of the file open at fd, until over() says
  // it came.
  void waiting(int fd, const std::string& path, const std::function<bool()>& over);

  // Since when the save waits.
  std::optional<std::chrono::steady_clock::time_point> start_;
  bool waited_ = false;
  std::string said_;
  // Since when the system's table has shown no lock held on the file waited for.
  std::optional<std::chrono::steady_clock::time_point> unseenSince_;
};

// Whether the file system of the file open at fd may keep a rename of that file waiting
// for the lock requests made of it, or cannot say (its statistics cannot be read). A
// FUSE file system (fuse and fuseblk alike) that passes locks on waits for its own
// program's answer to a lock request whatever signal comes, SIGKILL included, and holds
// the file's path meanwhile, so that a rename over the file waits for every program that
// waits for its lock: a save there only ever tries its file's lock, and lets go of it
// before its rename.
bool renamesWaitForLockRequests(int fd);

// Takes the exclusive flock of the file open at fd (path: its name, for what the wait
// says). While another holds it, the save is queued on it in the system (a thread of
// its own waits), so that it has the file the moment the holder lets go, or where
// renamesWaitForLockRequests, tries it again after each pause; meanwhile the poll runs
// about every 100 ms (setLockWaitPoll) and the wait is said (setLockWaitReporter) as
// `wait` keeps it. While otherSaveRenames says that another save of the file puts its
// own in place (it may have let go of the file for its rename), the save waits for it
// as for a holder, by pauses: it lets go of the lock it took meanwhile, and where the
// lock is only tried, does not try it, so that it never takes the file in the instant
// that save let go of it. Where this thread's last save of that file let go of it while
// other saves waited for it, they get it first (saves take turns). Unlocked where the
// file system has no locks, said once for its folder (setSaveNoticeReporter); Failed
// with failure saying why (kLockWaitGivenUp when the poll gave the wait up). Where the
// file system locks only a descriptor open for writing (NFS), fd is replaced by one of
// the same file opened so.
FileLockTaken lockFile(int fd, const std::string& path, LockWait& wait, std::string& failure,
                       const std::function<bool()>& otherSaveRenames);

// Takes the exclusive flock of a file the save has just made (its temporary at path or
// beside it), which no other save holds, or a shared one (a trial of a save, which no
// save waits for): where the file system has no locks, says so once for its folder as
// lockFile does. False where another process holds it (a clean-up looking at it): it
// may be removed meanwhile.
bool lockNewFile(int fd, const std::string& path, bool shared = false);

// For tests: what the system's lock table shows, read in its place at each look (a wait's,
// a turn's) while set; none: the table itself.
void setLockTableForTesting(std::function<std::string()> table);

// Called by a save as it lets go of the file it replaced (replaced) and of the one it
// put at its name (made): where other saves wait for either, the next save of made by
// this thread lets one of them take it first.
void letGoOfSavedFile(const struct stat& replaced, const struct stat& made);

}  // namespace Platform
