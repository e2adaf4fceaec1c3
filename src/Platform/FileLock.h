#pragma once
// The lock a save takes on the very file it writes, so that the saves of several
// programs and threads never change one file at once: flock, which any descriptor of the
// file takes (a saver may replace a file through its folder's permission without being
// allowed to open it for writing), and whose holder the system's lock table names.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace Platform {

// Where a save that waits more than a few seconds for another program's lock on its file
// says what it waits for (the file and, where the system's lock table shows it, that
// program's process id), and then, with an empty text, that the wait is over; standard
// error when empty (which hears only the first). May be called from any thread that saves.
void setLockWaitReporter(std::function<void(const std::string&)> reporter);

// Called by a save that waits for another program's lock in place of its pause between
// two tries (about every 100 ms; it should return after about `pause`), from the thread
// that saves: a program's main loop can go on meanwhile. Returning false gives the save
// up: it fails with kLockWaitGivenUp, having written nothing. None: the save sleeps.
void setLockWaitPoll(std::function<bool(std::chrono::milliseconds pause)> poll);

// The failure of a save given up while it waited for a lock (setLockWaitPoll).
extern const char* const kLockWaitGivenUp;

// Where a save says, once per folder for the life of the process, that the folder's
// file system has no locks ("The folder "/nfs/runs" cannot be locked (No locks
// available): saves there go on without its lock"); standard error when empty. May be
// called from any thread that saves.
void setSaveNoticeReporter(std::function<void(const std::string&)> reporter);

// The process that holds an flock on the file of that device and inode, as the system's
// lock table (which everyone may read) names it, while it runs; 0 when none is named.
pid_t fileLockHolder(dev_t device, ino_t inode);

// Whether some process holds a lock of any kind on the file of that device and inode.
bool fileIsLocked(dev_t device, ino_t inode);

// How taking a file's lock ended.
enum class FileLockTaken { Held, Unlocked, Failed };

// Takes the exclusive flock of the file open at fd (path: its name, for what the wait
// says), waiting while another holds it: about every 100 ms through the poll
// (setLockWaitPoll), saying within a few seconds for whom it waits (setLockWaitReporter).
// Unlocked where the file system has no locks, said once for its folder
// (setSaveNoticeReporter); Failed with failure saying why (kLockWaitGivenUp when the poll
// gave the wait up). Where the file system locks only a descriptor open for writing
// (NFS), fd is replaced by one of the same file opened so.
FileLockTaken lockFile(int fd, const std::string& path, std::string& failure);

// Takes the exclusive flock of a file the save has just made (its temporary at path or
// beside it), which nobody else holds: where the file system has no locks, says so once
// for its folder as lockFile does.
void lockNewFile(int fd, const std::string& path);

}  // namespace Platform
