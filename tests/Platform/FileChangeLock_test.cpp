// The folder lock every save takes, what a save leaves behind when it fails, and the
// save of several files that writes all or none of them.

#include "Platform/ReplaceFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/AsUser.h"
#include "support/FileSizeLimit.h"
#include "support/FolderEntries.h"
#include "support/FolderLockHolder.h"
#include "support/GoneProcess.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const char* const kLockFile = ".quivex.lock";

bool save(const std::string& path, const std::string& text, std::string& failure) {
  return Platform::replaceFileContents(
      path, std::ios::out | std::ios::binary, [&](std::ostream& out) { out << text; }, failure);
}

// Sets the immutable flag of path on or off; false where the file system or the
// process's rights do not allow it (only root may).
bool setImmutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

// Collects what waiting saves say, in place of the standard error.
class WaitReports {
 public:
  WaitReports() {
    Platform::setLockWaitReporter([this](const std::string& text) {
      const std::lock_guard<std::mutex> guard(mutex_);
      texts_.push_back(text);
      changed_.notify_all();
    });
  }
  ~WaitReports() { Platform::setLockWaitReporter(nullptr); }

  // Waits until one is said (false after a minute).
  bool awaitOne() {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, std::chrono::minutes(1), [this] { return !texts_.empty(); });
  }
  std::vector<std::string> texts() {
    const std::lock_guard<std::mutex> guard(mutex_);
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
};

// A save in a child process as another user whose writer stops until it is told to go
// on, and says each time it starts writing ("writing 1", "writing 2"...).
class PausedSave {
 public:
  PausedSave(uid_t user, const std::string& path, const std::string& text) {
    if (::pipe(said_) != 0 || ::pipe(told_) != 0) return;
    child_ = ::fork();
    if (child_ != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
      ::_exit(2);
    int writes = 0;
    std::string failure;
    const bool saved = Platform::replaceFileContents(
        path, std::ios::out,
        [&](std::ostream& out) {
          tell("writing " + std::to_string(++writes));
          char byte = 0;
          if (::read(told_[0], &byte, 1) != 1) ::_exit(3);
          out << text;
        },
        failure);
    tell(saved ? "saved" : failure);
    ::_exit(0);
  }
  ~PausedSave() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    for (const int fd : {said_[0], said_[1], told_[0], told_[1]}) ::close(fd);
  }
  PausedSave(const PausedSave&) = delete;
  PausedSave& operator=(const PausedSave&) = delete;

  // What the save said next; empty when it said nothing within the time.
  std::string awaitWriting(std::chrono::milliseconds within = std::chrono::minutes(1)) {
    pollfd wanted{said_[0], POLLIN, 0};
    if (::poll(&wanted, 1, static_cast<int>(within.count())) != 1) return std::string();
    std::uint32_t length = 0;
    if (::read(said_[0], &length, sizeof length) != sizeof length) return std::string();
    std::string text(length, '\0');
    if (length > 0 && ::read(said_[0], text.data(), length) != static_cast<ssize_t>(length)) return std::string();
    return text;
  }
  void resume() { static_cast<void>(::write(told_[1], "x", 1) == 1); }
  // How the save ended.
  std::string result() {
    std::string text = awaitWriting();
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
    return text;
  }

 private:
  void tell(const std::string& text) {
    const std::uint32_t length = static_cast<std::uint32_t>(text.size());
    if (::write(said_[1], &length, sizeof length) != sizeof length ||
        ::write(said_[1], text.data(), length) != static_cast<ssize_t>(length))
      ::_exit(4);
  }

  int said_[2] = {-1, -1};
  int told_[2] = {-1, -1};
  pid_t child_ = -1;
};

}  // namespace

// The lock is a lock file in the folder that only those who may write the folder may
// open for writing, which a write lock needs; its owner and group are the folder's,
// which root may give it.
TEST(FileChangeLock, OnlyThoseWhoMayWriteTheFolderMayWriteItsLockFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give the folders other owners";
  TempDir dir;
  const struct {
    mode_t folder;
    mode_t lockFile;
  } cases[] = {{0755, 0600}, {0775, 0660}, {0777, 0666}, {0733, 0666}, {01733, 0666},
               {0333, 0666}, {0711, 0600}, {0703, 0606}, {0570, 0060}, {0555, 0000}};
  for (const auto& mode : cases) {
    const std::string folder = dir.file("m" + std::to_string(mode.folder));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65533), 0);
    ASSERT_EQ(::chmod(folder.c_str(), mode.folder), 0);
    std::string failure;
    EXPECT_TRUE(save(folder + "/a.txt", "x", failure)) << failure;
    struct stat lock {};
    ASSERT_EQ(::lstat((folder + "/" + kLockFile).c_str(), &lock), 0) << std::oct << mode.folder;
    EXPECT_TRUE(S_ISREG(lock.st_mode));
    EXPECT_EQ(lock.st_mode & 07777, mode.lockFile) << "folder " << std::oct << mode.folder;
    EXPECT_EQ(lock.st_uid, 65534u);
    EXPECT_EQ(lock.st_gid, 65533u);
  }
}

// Whoever makes a folder's lock file, everyone who may write and search the folder may
// open it for writing, which the write lock needs, and nobody else: the lock file's own
// group gets what the folder gives its members (what it gives everyone when the folder
// is of another group: a lab's shared main group in a folder everyone may write), the
// folder's owner what the folder gives them when another user made it, and the users
// and groups of the folder's access list theirs.
TEST(FileChangeLock, EveryoneWhoMayWriteTheFolderAndNobodyElseMayOpenItsLockFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make folders of other users and act as them";
  const bool lists = std::system("command -v setfacl >/dev/null 2>&1") == 0;
  struct User {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
  };
  const User ann{1001, 5000, {}}, bob{1002, 5000, {}}, cid{1003, 6000, {}}, dan{1004, 7000, {6000}},
      eve{1005, 8000, {}};
  const std::vector<User> everyone{ann, bob, cid, dan, eve};
  const struct {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* list;  // setfacl's
    User maker;
  } cases[] = {
      {"everyone's sticky folder, made by one of a shared main group", 0, 0, 01777, "", ann},
      {"everyone's folder, made by one of a shared main group", 0, 0, 0777, "", bob},
      {"a group's folder, made by a member", 0, 5000, 02775, "", ann},
      {"a group's folder, made by its owner of another main group", 1003, 5000, 0770, "", cid},
      {"a user's folder shared with one user", 1001, 1001, 0755, "u:1002:rwx", bob},
      {"a group's folder shared with another group", 1001, 5000, 0770, "g:6000:rwx", dan},
      {"a folder everyone but one user may write", 1005, 8000, 0777, "u:1003:r-x", eve},
  };
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // The cases that cannot run are said in the test's result, once the others ran.
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.list && !lists) {
      skipped += std::string(c.what) + ": setfacl (package acl) is not installed; ";
      continue;
    }
    const std::string folder = dir.file(std::to_string(&c - cases));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    if (*c.list) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.list) + " '" + folder + "'").c_str()), 0);
    }
    ASSERT_EQ(asUser(c.maker.uid, c.maker.gid, c.maker.groups,
                     [&] {
                       std::string failure;
                       return save(folder + "/made.txt", "x", failure) ? std::string("saved") : failure;
                     }),
              "saved");
    for (const User& user : everyone) {
      const std::string seen = asUser(user.uid, user.gid, user.groups, [&] {
        const bool writes = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
        const int fd = ::open((folder + "/" + kLockFile).c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        return std::string(writes ? "writes" : "does not write") + " the folder, " +
               (fd >= 0 ? "opens" : "cannot open") + " the lock file";
      });
      const bool writes = seen.rfind("writes", 0) == 0;
      EXPECT_EQ(seen, writes ? "writes the folder, opens the lock file"
                             : "does not write the folder, cannot open the lock file")
          << "user " << user.uid;
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A save whose lock file another save replaced under it (one made before the folder let
// that user write it) takes the new one before it renames: when the other save holds
// it, the first lets go and starts again once it is free, so the two never rename at
// once, and neither loses its temporary.
TEST(FileChangeLock, ASaveUnderAReplacedLockFileWaitsForTheNewOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can save as two other users";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string folder = dir.file("shared");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.c_str(), 1001, 1001), 0);
  const std::string target = folder + "/r.qvx";
  // The lock file made while only its owner might write the folder.
  ASSERT_EQ(asUser(1001, 1001, {}, [&] {
              std::string failure;
              return save(target, "old", failure) ? std::string("saved") : failure;
            }),
            "saved");
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  PausedSave first(1001, target, "first");
  ASSERT_EQ(first.awaitWriting(), "writing 1");
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  PausedSave second(1002, target, "second");
  ASSERT_EQ(second.awaitWriting(), "writing 1");  // through a lock file of its own
  first.resume();
  // The first finds its lock file replaced and held: it waits instead of renaming.
  EXPECT_EQ(first.awaitWriting(std::chrono::milliseconds(1500)), "");
  EXPECT_EQ(readWholeFile(target), "old");
  second.resume();
  EXPECT_EQ(second.result(), "saved");
  EXPECT_EQ(readWholeFile(target), "second");
  ASSERT_EQ(first.awaitWriting(), "writing 2");  // written again under the new lock
  first.resume();
  EXPECT_EQ(first.result(), "saved");
  EXPECT_EQ(readWholeFile(target), "first");
  EXPECT_EQ(entriesBesideTheLockFile(folder), std::vector<std::string>{"r.qvx"});
}

// The wait names the process whose id the lock file holds only while it runs and holds
// the lock file open: the last save's id stays after it ended, and another program may
// hold the lock since.
TEST(FileChangeLock, AWaitNamesAProcessOnlyWhileItHoldsTheLockFile) {
  TempDir dir;
  const std::string target = dir.write("a.txt", "old");
  std::string failure;
  ASSERT_TRUE(save(target, "a", failure)) << failure;
  const pid_t sleeper = ::fork();
  if (sleeper == 0) {
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(sleeper, 0);
  const std::string gone = goneProcessId();
  for (const std::string& written : {gone, std::to_string(sleeper)}) {
    SCOPED_TRACE("the lock file names " + written);
    ASSERT_TRUE(sayLockHolder(dir.path(), written));
    // Another program holds the lock without writing its id.
    FolderLockHolder holder(dir.path(), FolderLockHolder::Way::AsAProgram);
    ASSERT_TRUE(holder.holds()) << holder.failure();
    WaitReports reports;
    bool saved = false;
    std::thread waiting([&] { saved = save(target, "b", failure); });
    const bool said = reports.awaitOne();
    holder.letGo();
    waiting.join();
    ASSERT_TRUE(said);
    EXPECT_TRUE(saved) << failure;
    EXPECT_EQ(reports.texts().front(), "Waiting for another program to finish saving in the folder \"" +
                                           fs::canonical(dir.path()).string() + "\"...");
  }
  ::kill(sleeper, SIGKILL);
  ::waitpid(sleeper, nullptr, 0);
}

// Only a regular file of one name that holds a holder's id serves as a folder's lock
// file, padded as a save writes it or not (another program's), and no other file is
// ever written or given another mode. A link (to a file still to come, or another name
// of a user's file), a pipe or a file that holds something else under its name is
// replaced where the saver may take the name. A file holding something else refused
// every save there; one holding a plain id was taken for something else.
TEST(FileChangeLock, WhatCannotServeAsTheLockFileIsReplacedNeverWritten) {
  TempDir dir;
  const auto notes = [](const std::string& folder) {
    const std::string path = folder + "/notes.txt";
    std::ofstream(path) << "my notes";
    ::chmod(path.c_str(), 0640);
    return path;
  };
  const struct {
    const char* what;
    std::function<void(const std::string& folder, const std::string& lockFile)> plant;
    bool used;  // as the lock file, rather than replaced
  } cases[] = {
      {"a link to a file still to come",
       [](const std::string&, const std::string& lockFile) { ::symlink("elsewhere", lockFile.c_str()); }, false},
      {"another name of a user's file",
       [&](const std::string& folder, const std::string& lockFile) { ::link(notes(folder).c_str(), lockFile.c_str()); },
       false},
      {"a named pipe", [](const std::string&, const std::string& lockFile) { ::mkfifo(lockFile.c_str(), 0600); },
       false},
      {"a file that holds something else",
       [](const std::string&, const std::string& lockFile) { std::ofstream(lockFile) << "hi\n"; }, false},
      {"a plain process id",
       [](const std::string&, const std::string& lockFile) {
         std::ofstream(lockFile) << "25246";
         ::chmod(lockFile.c_str(), 0600);  // what the folder asks for
       },
       true},
      {"a long id another program wrote",
       [](const std::string&, const std::string& lockFile) {
         std::ofstream(lockFile) << "   9223372036854775807\n";
         ::chmod(lockFile.c_str(), 0600);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.file(c.what);
    fs::create_directory(folder);
    const std::string lockFile = folder + "/" + kLockFile;
    c.plant(folder, lockFile);
    struct stat before {};
    ASSERT_EQ(::lstat(lockFile.c_str(), &before), 0);
    const std::string target = folder + "/a.txt";
    EXPECT_EQ(Platform::saveTargetProblem(target), "");  // found before the work
    std::string failure;
    EXPECT_TRUE(save(target, "new", failure)) << failure;
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(fs::exists(folder + "/elsewhere"));
    if (fs::exists(folder + "/notes.txt")) {
      struct stat info {};
      ASSERT_EQ(::stat((folder + "/notes.txt").c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0640u);
      EXPECT_EQ(readWholeFile(folder + "/notes.txt"), "my notes");
    }
    struct stat lock {};
    ASSERT_EQ(::lstat(lockFile.c_str(), &lock), 0);
    EXPECT_TRUE(S_ISREG(lock.st_mode));
    EXPECT_EQ(lock.st_nlink, 1u);
    EXPECT_EQ(lock.st_ino == before.st_ino, c.used);
    EXPECT_EQ(readWholeFile(lockFile), Platform::folderLockHolderText(::getpid()));
  }
}

// In a folder everyone may write (sticky, as /tmp), another user's lock file that the
// saver may not open, or their pipe, cannot be replaced by the saver: the save is
// refused before the work, naming the owner. A link another user made to the saver's own
// file is the saver's to replace, and the file keeps its mode and contents; root's saves
// write none of root's files either.
TEST(FileChangeLock, InAFolderEveryoneMayWriteWhatOthersPlantedIsRefusedOrReplacedUnwritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can plant files of other users and save as them";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  constexpr uid_t kSaver = 65534;   // nobody
  constexpr uid_t kPlanter = 65533;
  const std::string planter = std::to_string(kPlanter);
  const struct {
    const char* what;
    std::function<void(const std::string& folder, const std::string& lockFile)> plant;
    uid_t saver;
    std::string failure;
  } cases[] = {
      {"a lock file the saver may not open",
       [](const std::string&, const std::string& lockFile) {
         std::ofstream(lockFile).close();
         ::chmod(lockFile.c_str(), 0600);
         ::chown(lockFile.c_str(), kPlanter, kPlanter);
       },
       kSaver,
       "its lock file \".quivex.lock\" belongs to " + planter + " and cannot be opened (Permission denied): only " +
           planter + " or root may remove it"},
      {"a named pipe",
       [](const std::string&, const std::string& lockFile) {
         ::mkfifo(lockFile.c_str(), 0666);
         ::lchown(lockFile.c_str(), kPlanter, kPlanter);
       },
       kSaver,
       "its lock file \".quivex.lock\" belongs to " + planter + " and is not a regular file: only " + planter +
           " or root may remove it"},
      {"another name of the saver's notes",
       [](const std::string& folder, const std::string& lockFile) {
         const std::string notes = folder + "/notes.txt";
         std::ofstream(notes) << "my notes";
         ::chown(notes.c_str(), kSaver, kPlanter);
         ::chmod(notes.c_str(), 0660);
         ::link(notes.c_str(), lockFile.c_str());
       },
       kSaver, ""},
      {"another name of root's notes",
       [](const std::string& folder, const std::string& lockFile) {
         const std::string notes = folder + "/notes.txt";
         std::ofstream(notes) << "my notes";
         ::chmod(notes.c_str(), 0660);
         ::link(notes.c_str(), lockFile.c_str());
       },
       0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.file(std::to_string(&c - cases));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const std::string lockFile = folder + "/" + kLockFile;
    c.plant(folder, lockFile);
    struct stat before {};
    ASSERT_EQ(::lstat(lockFile.c_str(), &before), 0);
    const std::string expected = c.failure.empty() ? std::string() : "cannot lock the folder \"" + folder + "\": " + c.failure;
    EXPECT_EQ(asUser(c.saver, c.saver == 0 ? 0 : kSaver, {}, [&] { return Platform::saveTargetProblem(folder + "/a.txt"); }),
              expected);
    EXPECT_EQ(asUser(c.saver, c.saver == 0 ? 0 : kSaver, {},
                     [&] {
                       std::string failure;
                       return save(folder + "/a.txt", "new", failure) ? std::string("saved") : failure;
                     }),
              expected.empty() ? "saved" : expected);
    if (S_ISREG(before.st_mode) && before.st_nlink > 1) {
      struct stat notes {};
      ASSERT_EQ(::stat((folder + "/notes.txt").c_str(), &notes), 0);
      EXPECT_EQ(notes.st_mode & 07777, 0660u);
      EXPECT_EQ(notes.st_nlink, 1u);
      EXPECT_EQ(readWholeFile(folder + "/notes.txt"), "my notes");
    }
    if (!expected.empty()) {
      struct stat after {};
      ASSERT_EQ(::lstat(lockFile.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_FALSE(fs::exists(folder + "/a.txt"));
    }
  }
}

// The lock file's name is no save's target: a save over it would turn the lock into
// the saved contents, and the next save would write its id into them.
TEST(FileChangeLock, TheLockFileIsNoSaveTarget) {
  TempDir dir;
  std::string failure;
  ASSERT_TRUE(save(dir.file("a.txt"), "a", failure)) << failure;
  const std::string before = readWholeFile(dir.file(kLockFile));
  ASSERT_EQ(::symlink(kLockFile, dir.file("link").c_str()), 0);
  for (const std::string& path : {dir.file(kLockFile), dir.file("link")}) {
    SCOPED_TRACE(path);
    const std::string expected = "\"" + path + "\" is the lock file of its folder, which no save may replace";
    EXPECT_EQ(Platform::saveTargetProblem(path), expected);
    EXPECT_FALSE(save(path, "a table", failure));
    EXPECT_EQ(failure, expected);
  }
  EXPECT_EQ(readWholeFile(dir.file(kLockFile)), before);
}

// A thread that holds its folder's lock saves under it (a caller locks, then saves),
// and takes it again, while other threads wait for it; a save that waits a few seconds
// says what it waits for, and that the wait is over once it has the lock.
TEST(FileChangeLock, AThreadTakesItsLockAgainWhileOthersWaitSayingWhy) {
  TempDir dir;
  const std::string target = dir.write("a.txt", "old");
  WaitReports reports;
  std::atomic<bool> otherSaved{false};
  std::thread other;
  callGuarded("saving under the thread's own lock", [&] {
    const Platform::FileChangeLock lock(target);
    ASSERT_EQ(lock.failure(), "");
    {
      const Platform::FileChangeLock again(dir.file("b.txt"));
      std::string failure;
      EXPECT_TRUE(save(target, "mine", failure)) << failure;
    }
    other = std::thread([&] {
      std::string failure;
      EXPECT_TRUE(save(target, "theirs", failure)) << failure;
      otherSaved = true;
    });
    ASSERT_TRUE(reports.awaitOne()) << "the waiting save said nothing";
    EXPECT_FALSE(otherSaved);
    EXPECT_EQ(readWholeFile(target), "mine");
  });
  other.join();
  EXPECT_EQ(readWholeFile(target), "theirs");
  // Then an empty text: the wait is over, and a status bar may show its own text again.
  EXPECT_EQ(reports.texts(), (std::vector<std::string>{"Waiting for process " + std::to_string(::getpid()) +
                                                           " to finish saving in the folder \"" +
                                                           fs::canonical(dir.path()).string() + "\"...",
                                                       ""}));
}

// A program's main loop goes on while a save waits for a lock (the poll is called in
// place of the pause between tries), and can give the save up: it then writes nothing.
TEST(FileChangeLock, AWaitingSaveCanBeGivenUpByItsPoll) {
  TempDir dir;
  const std::string target = dir.write("a.txt", "old");
  std::atomic<int> polls{0};
  std::atomic<bool> giveUp{false};
  Platform::setLockWaitPoll([&](std::chrono::milliseconds pause) {
    EXPECT_EQ(pause, std::chrono::milliseconds(100));
    ++polls;
    return !giveUp;
  });
  std::string failure;
  bool saved = true;
  callGuarded("a save given up by its poll", [&] {
    const Platform::FileChangeLock lock(target);
    ASSERT_EQ(lock.failure(), "");
    std::thread other([&] { saved = save(target, "theirs", failure); });
    while (polls < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    giveUp = true;
    other.join();
  });
  Platform::setLockWaitPoll(nullptr);
  EXPECT_FALSE(saved);
  EXPECT_EQ(failure, Platform::kLockWaitGivenUp);
  EXPECT_EQ(readWholeFile(target), "old");
  EXPECT_EQ(entriesBesideTheLockFile(dir.path()), std::vector<std::string>{"a.txt"});
}

// A save killed while it held the lock (its process a zombie that its parent has not
// reaped, whose id kill(pid, 0) still finds) leaves its temporary: the next save in the
// folder removes it, and so does the clean-up at a program's start, but not one of a
// save going on.
TEST(FileChangeLock, TheTemporaryOfAKilledSaveIsRemovedByTheNextOne) {
  TempDir dir;
  const std::string target = dir.write("r.qvx", "old");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t saver = ::fork();
  if (saver == 0) {
    // A save that has made its temporary when it is killed.
    const Platform::FileChangeLock lock(target);
    std::ofstream(target + ".tmp" + std::to_string(::getpid()) + "_0") << "half";
    if (::write(ready[1], "x", 1) == 1) ::pause();
    ::_exit(0);
  }
  ASSERT_GT(saver, 0);
  ::close(ready[1]);
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ::close(ready[0]);
  const std::string temporary = target + ".tmp" + std::to_string(saver) + "_0";
  ASSERT_TRUE(fs::exists(temporary));
  ASSERT_EQ(::kill(saver, SIGKILL), 0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(saver), &info, WEXITED | WNOWAIT), 0);  // a zombie, not reaped
  EXPECT_EQ(::kill(saver, 0), 0);
  std::string failure;
  EXPECT_TRUE(save(target, "new", failure)) << failure;
  EXPECT_EQ(entriesBesideTheLockFile(dir.path()), std::vector<std::string>{"r.qvx"});

  // At a program's start: a save holding the lock keeps its temporary.
  std::ofstream(temporary) << "half";
  {
    const Platform::FileChangeLock lock(target);
    std::thread([&] { Platform::removeStaleSaveTemporaries(dir.path()); }).join();
    EXPECT_TRUE(fs::exists(temporary));
  }
  Platform::removeStaleSaveTemporaries(dir.path());
  EXPECT_FALSE(fs::exists(temporary));
  ::waitpid(saver, nullptr, 0);
}

// A rename that fails removes its temporary; a folder that turns unchangeable while the
// file is written keeps no copy either: the temporary has no name until it is whole.
TEST(FileChangeLock, ARenameThatFailsLeavesNothingUnsaid) {
  TempDir dir;
  const std::string target = dir.write("r.qvx", "old");
  std::string failure;
  Platform::failNthRenameForTesting(1);
  EXPECT_FALSE(save(target, "new", failure));
  EXPECT_EQ(failure, "Input/output error");
  EXPECT_EQ(entriesBesideTheLockFile(dir.path()), std::vector<std::string>{"r.qvx"});

  // A folder that turns unchangeable while the file is written: root's rename and
  // removal both fail.
  // Setting it takes CAP_LINUX_IMMUTABLE (root's) and a file system that has the flag.
  if (!setImmutable(dir.path(), true) || !setImmutable(dir.path(), false))
    GTEST_SKIP() << "the immutable flag cannot be set here: " << std::strerror(errno);
  const bool written = Platform::replaceFileContents(
      target, std::ios::out,
      [&](std::ostream& out) {
        out << "new";
        if (!setImmutable(dir.path(), true)) throw std::runtime_error("cannot set the immutable flag");
      },
      failure);
  setImmutable(dir.path(), false);
  EXPECT_FALSE(written);
  EXPECT_EQ(failure, "Operation not permitted");
  EXPECT_EQ(entriesBesideTheLockFile(dir.path()), std::vector<std::string>{"r.qvx"});
  EXPECT_EQ(readWholeFile(target), "old");
}

// Several files are saved all or none: a write or a rename that fails, or a writer
// that throws, leaves every one as it was (new ones not made) and no temporary.
TEST(FileChangeLock, SeveralFilesAreSavedAllOrNone) {
  TempDir dir;
  fs::create_directory(dir.file("sub"));
  const auto files = [&](const std::string& large, bool throwing) {
    std::vector<Platform::FileToSave> all;
    for (const std::string name : {"a.txt", "sub/b.txt", "c.txt", "sub/new.txt"})
      all.push_back({dir.file(name), std::ios::out, [name, large, throwing](std::ostream& out) {
                       if (throwing && name == "c.txt") throw std::runtime_error("no table");
                       out << "new " << name << (name == "c.txt" ? large : "");
                     }});
    return all;
  };
  const std::string large(300, 'x');
  const struct {
    const char* what;
    unsigned failingRename;
    bool throwing;
    std::size_t failedFile;
    const char* failure;
  } cases[] = {{"the second rename", 2, false, 1, "Input/output error"},
               {"the last rename", 4, false, 3, "Input/output error"},
               {"a write past the file-size limit", 0, false, 2, "File too large"},
               {"a writer that throws", 0, true, 0, ""}};
  for (const auto& failing : cases) {
    SCOPED_TRACE(failing.what);
    dir.write("a.txt", "old a");
    dir.write("sub/b.txt", "old b");
    dir.write("c.txt", "old c");
    std::string failure;
    std::size_t failed = 99;
    if (failing.failingRename) Platform::failNthRenameForTesting(failing.failingRename);
    if (failing.throwing) {
      EXPECT_THROW(Platform::replaceFilesContents(files(large, true), failure, failed), std::runtime_error);
    } else {
      const FileSizeLimit limit(200);
      EXPECT_FALSE(Platform::replaceFilesContents(files(failing.failingRename ? "" : large, false), failure, failed));
      EXPECT_EQ(failed, failing.failedFile);
      EXPECT_EQ(failure, failing.failure);
    }
    Platform::failNthRenameForTesting(0);
    EXPECT_EQ(readWholeFile(dir.file("a.txt")), "old a");
    EXPECT_EQ(readWholeFile(dir.file("sub/b.txt")), "old b");
    EXPECT_EQ(readWholeFile(dir.file("c.txt")), "old c");
    EXPECT_EQ(entriesBesideTheLockFile(dir.path()), (std::vector<std::string>{"a.txt", "c.txt", "sub"}));
    EXPECT_EQ(entriesBesideTheLockFile(dir.file("sub")), std::vector<std::string>{"b.txt"});
  }
  std::string failure;
  std::size_t failed = 0;
  EXPECT_TRUE(Platform::replaceFilesContents(files("", false), failure, failed)) << failure;
  EXPECT_EQ(readWholeFile(dir.file("sub/b.txt")), "new sub/b.txt");
  EXPECT_EQ(readWholeFile(dir.file("sub/new.txt")), "new sub/new.txt");
  EXPECT_EQ(entriesBesideTheLockFile(dir.path()), (std::vector<std::string>{"a.txt", "c.txt", "sub"}));
}
