#pragma once
// A folder's lock: what keeps the saves of several programs and threads in one folder
// from changing its files at once. It is a write lock (open file description) on the
// folder's lock file ".quivex.lock", which the folder's first save makes and which
// stays there, and which is made readable and writable for exactly those who may write
// the folder, so that nobody else can hold up a save there.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

// The name of the lock file in every folder a save locked.
extern const char* const kFolderLockFileName;

// The path of folder's lock file.
std::string folderLockFile(const std::string& folder);

// Whether some process holds a lock on the file of that device and inode (the system's
// table of locks, which everyone may read): also a file with no name left, or one the
// process may not open.
bool fileIsLocked(dev_t device, ino_t inode);

// What the holder of a folder's lock writes into its lock file, so that those who wait
// can say for whom: its process id, right-aligned in a width that any id fits in, and
// a new line.
std::string folderLockHolderText(long long pid);

// Where a save that waits more than a few seconds for another program's lock says what
// it waits for (the folder and, where known, that program's process id), and then, with
// an empty text, that the wait is over; standard error when empty (which hears only
// the first). May be called from any thread that saves.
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

// Keeps other programs and threads that take the same lock from changing the file at
// path until it is destroyed: an append reads the file and replaces it, and a block
// another process appended between the two would be lost; an export looks whether the
// file holds a simulation before it replaces it, and one saved between the two would be
// lost. The lock is on the file's folder, which a replace never changes (a lock on the
// file would stay on the replaced one). Only a regular file of one name that holds
// nothing but a holder's process id serves as the lock file, and only such a file is
// ever changed: anything else at its name (a link, a pipe, a file that holds something
// else) and a lock file the process cannot open, or that someone who may not write the
// folder may, is replaced where the process may take its name; where it may not, the
// lock fails naming who may remove it. Released when its holder ends, killed or not. A thread may take a
// folder's lock again while it holds it. Waits while another holds it, saying so once
// it has waited a few seconds (setLockWaitReporter), naming the holder's process while
// it runs. On a file system without locks nothing is held, said once
// (setSaveNoticeReporter). Nothing is locked for a device, a pipe or standard output,
// which are written in place. Destroyed by the thread that made it.
class FileChangeLock {
 public:
  explicit FileChangeLock(const std::string& path);
  ~FileChangeLock();
  FileChangeLock(const FileChangeLock&) = delete;
  FileChangeLock& operator=(const FileChangeLock&) = delete;

  // Why the lock could not be taken ("cannot lock the folder ...", or the system's reason
  // why the folder cannot take its lock file); empty when it is held or not needed.
  const std::string& failure() const { return failure_; }

 private:
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool held_ = false;
  std::string failure_;
};

// The locks of the folders a save writes in, taken in the order of their lock files so
// that two saves over the same folders never wait for each other; let go when it is
// destroyed. For the saves of this library.
class FolderLocks {
 public:
  FolderLocks() = default;
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;
  ~FolderLocks() { releaseAll(); }

  // Takes the lock of every folder, waiting for each; the index of the folder that
  // could not be locked otherwise. A lock file replaced while it was waited for is let
  // go, and every lock taken again from the start: the new one may come earlier in the
  // order.
  bool take(const std::vector<std::string>& folders, std::string& failure, std::size_t& failed);

  // Whether every lock taken is still on its folder's lock file: one replaced since (by
  // a save that could not use it, or found it gave others the folder's lock) no longer
  // keeps the saves that take the new one out, and what was read or written under it
  // may miss what they saved.
  bool current() const;

  void releaseAll();

 private:
  struct Taken {
    std::string folder;
    dev_t device;
    ino_t inode;
  };

  std::vector<Taken> taken_;
};

// Why a save in folder could not lock it, found without changing anything: what is at
// the lock file's name cannot serve as one, and the process may not replace it. Empty
// otherwise.
std::string folderLockProblem(const std::string& folder);

// Runs what under folder's lock when the lock is free at once, or when the folder has no
// lock file (it has had no locked save); false when it did not run it.
bool whileFolderLockFree(const std::string& folder, const std::function<void()>& what);

}  // namespace Platform
