// The folder lock every save takes, what a save leaves behind when it fails, and the
// save of several files that writes all or none of them.

#include "Platform/ReplaceFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/FileSizeLimit.h"
#include "support/FolderEntries.h"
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

// A save that cannot lock its folder fails saying so, and writes nothing; the check
// before the work finds it.
TEST(FileChangeLock, ASaveThatCannotLockItsFolderFailsSayingSo) {
  TempDir dir;
  const std::string target = dir.write("a.txt", "old");
  ASSERT_EQ(::symlink("elsewhere", dir.file(kLockFile).c_str()), 0);
  std::string failure;
  EXPECT_FALSE(save(target, "new", failure));
  EXPECT_EQ(failure, "cannot lock the folder \"" + dir.path() +
                         "\": its lock file \".quivex.lock\" cannot be opened (Too many levels of symbolic links)");
  EXPECT_EQ(readWholeFile(target), "old");
  EXPECT_EQ(entriesBesideTheLockFile(dir.path()), std::vector<std::string>{"a.txt"});

  const Platform::FileChangeLock lock(target);
  EXPECT_EQ(lock.failure(), failure);
  EXPECT_EQ(Platform::saveTargetProblem(target), failure);  // found before the work
  EXPECT_FALSE(fs::exists(dir.file("elsewhere")));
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
