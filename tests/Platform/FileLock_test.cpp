// The lock every save takes on the file it writes, what a save leaves behind when it
// fails, and the save of several files that writes all or none of them.

#include "Platform/ReplaceFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
#include <memory>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/AsUser.h"
#include "support/BindMount.h"
#include "support/BindfsMount.h"
#include "support/FileSizeLimit.h"
#include "support/FolderEntries.h"
#include "support/FileLockHolder.h"
#include "support/GoneProcess.h"
#include "support/HangGuard.h"
#include "support/LockTable.h"
#include "support/ReplacingHolder.h"
#include "support/TempDir.h"
#include "support/WaitingReader.h"

namespace {

namespace fs = std::filesystem;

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

  // Waits until `count` are said (false after limit).
  bool await(std::size_t count, std::chrono::seconds limit) {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, limit, [this, count] { return texts_.size() >= count; });
  }
  bool awaitOne(std::chrono::seconds limit = std::chrono::minutes(1)) { return await(1, limit); }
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

// A folder of its own, which others may look into, whose "source" a FUSE file system
// that passes locks on to the folder below shows at "mounted".
struct LockForwardingFolders {
  TempDir dir;
  bool made = ::chmod(dir.path().c_str(), 0755) == 0 && fs::create_directory(dir.file("source")) &&
              fs::create_directory(dir.file("mounted"));
  BindfsMount mount{dir.file("source"), dir.file("mounted"), "--multithreaded --enable-lock-forwarding"};
};

}  // namespace

// What the wait says while a program holds the file: the holder's process, taken from
// the system's lock table, whether it holds the file as a save does or as a reader does;
// "another program" where the table names no process that runs (its locker handed the
// file on and ended). Then an empty text: the wait is over, and a status bar may show
// its own text again.
TEST(FileLock, AWaitSaysWhichProgramHoldsTheFile) {
  TempDir dir;
  const std::string target = dir.write("a.txt", "old");
  const std::string shown = fs::canonical(dir.path()).string() + "/a.txt";
  const struct {
    const char* what;
    FileLockHolder::Kind kind;
    bool handedOn;
  } cases[] = {
      {"a save's lock", FileLockHolder::Kind::Exclusive, false},
      {"a reader's lock", FileLockHolder::Kind::Shared, false},
      {"a lock whose taker ended", FileLockHolder::Kind::Exclusive, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A taker that ends hands the file on to a process of its own, which holds it on.
    int release[2] = {-1, -1};
    pid_t keeper = -1;
    std::unique_ptr<FileLockHolder> holder;
    if (c.handedOn) {
      ASSERT_EQ(::pipe(release), 0);
      const pid_t taker = ::fork();
      if (taker == 0) {
        const int fd = ::open(target.c_str(), O_RDONLY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        if (::fork() == 0) {
          char byte = 0;
          ::close(release[1]);
          static_cast<void>(::read(release[0], &byte, 1));
          ::_exit(0);
        }
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(taker, &status, 0), taker);
      ASSERT_EQ(status, 0);
      ::close(release[0]);
    } else {
      holder = std::make_unique<FileLockHolder>(target, c.kind);
      ASSERT_TRUE(holder->holds()) << holder->failure();
      keeper = holder->pid();
    }
    WaitReports reports;
    std::string failure;
    bool saved = false;
    std::thread waiting([&] { saved = save(target, c.what, failure); });
    const bool said = reports.awaitOne();
    if (holder) holder->letGo();
    if (release[1] >= 0) ::close(release[1]);
    waiting.join();
    ASSERT_TRUE(said);
    EXPECT_TRUE(saved) << failure;
    EXPECT_EQ(reports.texts(),
              (std::vector<std::string>{"Waiting for " +
                                            (keeper > 0 ? "process " + std::to_string(keeper) : "another program") +
                                            " to let go of the file \"" + shown + "\"...",
                                        ""}));
    EXPECT_EQ(readWholeFile(target), c.what);
  }
}

// Two readers hold the file: the wait names one of them; once that one lets go it is said
// again, naming the other; nothing is said more often than the holder changes.
TEST(FileLock, AWaitIsSaidAgainWhenTheProgramHoldingTheFileChanges) {
  TempDir dir;
  const std::string target = dir.write("a.txt", "old");
  const std::string shown = fs::canonical(dir.path()).string() + "/a.txt";
  auto one = std::make_unique<FileLockHolder>(target, FileLockHolder::Kind::Shared);
  auto other = std::make_unique<FileLockHolder>(target, FileLockHolder::Kind::Shared);
  ASSERT_TRUE(one->holds()) << one->failure();
  ASSERT_TRUE(other->holds()) << other->failure();
  const auto line = [&](pid_t holder) {
    return "Waiting for process " + std::to_string(holder) + " to let go of the file \"" + shown + "\"...";
  };
  WaitReports reports;
  std::string failure;
  bool saved = false;
  std::thread waiting([&] { saved = save(target, "mine", failure); });
  ASSERT_TRUE(reports.awaitOne());
  // The one named lets go first.
  if (reports.texts().front() == line(other->pid())) std::swap(one, other);
  const pid_t first = one->pid();
  const pid_t second = other->pid();
  one->letGo();
  EXPECT_TRUE(reports.await(2, std::chrono::seconds(30)));
  other->letGo();
  waiting.join();
  EXPECT_TRUE(saved) << failure;
  EXPECT_EQ(reports.texts(), (std::vector<std::string>{line(first), line(second), ""}));
}

// A program's main loop goes on while a save waits for a lock (the poll is called in
// place of the pause between tries), and can give the save up: it then writes nothing.
TEST(FileLock, AWaitingSaveCanBeGivenUpByItsPoll) {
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
  FileLockHolder holder(target);
  ASSERT_TRUE(holder.holds()) << holder.failure();
  callGuarded("a save given up by its poll", [&] {
    std::thread other([&] { saved = save(target, "theirs", failure); });
    while (polls < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    giveUp = true;
    other.join();
  });
  Platform::setLockWaitPoll(nullptr);
  EXPECT_FALSE(saved);
  EXPECT_EQ(failure, Platform::kLockWaitGivenUp);
  EXPECT_EQ(readWholeFile(target), "old");
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"a.txt"});
}

// Another program keeps the file a save waits for: every 100 ms it puts a new copy it
// holds locked in its place and lets go of the one before. The save follows it for as
// long as that goes on, each start behind the program it waited for, and ends once let
// go. Its wait is said once, naming that program, within 3 s of its start, however
// short each of its waits was. It gave up after 20 such starts, having said nothing.
TEST(FileLock, ASaveFollowsItsFileForAsLongAsItsHolderKeepsReplacingIt) {
  TempDir dir;
  const std::string target = dir.write("a.txt", "planted 0");
  ReplacingHolder mover(target, std::chrono::milliseconds(100));
  ASSERT_TRUE(mover.holds());
  const std::string shown = fs::canonical(dir.path()).string() + "/a.txt";

  WaitReports reports;
  std::atomic<bool> ended{false};
  std::string failure;
  bool saved = false;
  const auto start = std::chrono::steady_clock::now();
  std::thread saving([&] {
    saved = save(target, "mine", failure);
    ended = true;
  });
  const bool waitSaid = reports.awaitOne(std::chrono::seconds(10));
  const auto untilSaid = std::chrono::steady_clock::now() - start;
  // Past the 20 starts that once ended it.
  int replaced = 0;
  for (int copies = 0; !ended && replaced < 25 && (copies = mover.awaitCopy()) >= 0;) replaced = copies;
  EXPECT_FALSE(ended) << failure;
  const pid_t moverProcess = mover.pid();
  mover.end();
  saving.join();
  EXPECT_TRUE(saved) << failure;
  EXPECT_GE(replaced, 25);
  EXPECT_EQ(readWholeFile(target), "mine");
  ASSERT_TRUE(waitSaid);
  EXPECT_LE(untilSaid, std::chrono::seconds(3));
  EXPECT_EQ(reports.texts(), (std::vector<std::string>{"Waiting for process " + std::to_string(moverProcess) +
                                                           " to let go of the file \"" + shown + "\"...",
                                                       ""}));
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"a.txt"});
}

// A name that keeps leading to other files that nobody holds, each put there while the
// save writes, is given up after 20 starts in a row, saying so; each of those files is
// given its name back, never replaced. It was replaced.
TEST(FileLock, ASaveWhoseNameKeepsLeadingToFilesNobodyHoldsGivesUp) {
  TempDir dir;
  const std::string target = dir.write("a.txt", "planted 0");
  int planted = 0;
  std::string failure;
  const bool saved = Platform::replaceFileContents(
      target, std::ios::out,
      [&](std::ostream& out) {
        const std::string next = dir.write("next", "planted " + std::to_string(++planted));
        if (::rename(next.c_str(), target.c_str()) != 0) throw std::runtime_error("no rename");
        out << "mine";
      },
      failure);
  EXPECT_FALSE(saved);
  EXPECT_EQ(planted, 20);
  EXPECT_EQ(failure, "another file took its name 20 times in a row as the save took its lock");
  EXPECT_EQ(readWholeFile(target), "planted 20");
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"a.txt"});
}

// A save replaces only the file it locked: while it writes, the file is removed and
// another save makes it anew with its own block. The first starts again over that
// one and appends to it, so that both blocks are kept, in a save of one file and in one of
// several. It renamed over the other save's file, whose block was lost.
TEST(FileLock, ASaveReplacesOnlyTheFileItLocked) {
  for (const bool several : {false, true}) {
    SCOPED_TRACE(several ? "a save of several files" : "a save of one file");
    TempDir dir;
    const std::string target = dir.write("t.txt", "old\n");
    const std::string beside = dir.write("b.txt", "beside\n");
    int writes = 0;
    std::string otherFailure;
    bool otherSaved = false;
    const auto append = [&](std::ostream& out) {
      const int fd = Platform::openOldFileOfSave(target);
      char buffer[256];
      ssize_t count = 0;
      while (fd >= 0 && (count = ::read(fd, buffer, sizeof buffer)) > 0) out.write(buffer, count);
      if (fd >= 0) ::close(fd);
      out << "first\n";
      if (++writes > 1) return;
      // Meanwhile a colleague removes the file, and another save makes it anew.
      ASSERT_EQ(::unlink(target.c_str()), 0);
      std::thread([&] { otherSaved = save(target, "second\n", otherFailure); }).join();
    };
    std::string failure;
    std::size_t failed = 0;
    const bool saved =
        several ? Platform::replaceFilesContents(
                      {{beside, std::ios::out, [](std::ostream& out) { out << "both\n"; }}, {target, std::ios::out, append}},
                      failure, failed)
                : Platform::replaceFileContents(target, std::ios::out, append, failure);
    EXPECT_TRUE(otherSaved) << otherFailure;
    EXPECT_TRUE(saved) << failure;
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(readWholeFile(target), "second\nfirst\n");
    EXPECT_EQ(readWholeFile(beside), several ? "both\n" : "beside\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"b.txt", "t.txt"}));
  }
}

// A save of several files locks them in one order (device, inode), whatever order it
// was given them in, and holds none of those later in the order while it waits for
// one: two saves of the same files never wait for each other. Here, while a save of
// (later, earlier) waits for earlier, another save of later goes through.
TEST(FileLock, ASaveOfSeveralFilesLocksThemInOneOrder) {
  TempDir dir;
  std::string earlier = dir.write("x.txt", "old x");
  std::string later = dir.write("y.txt", "old y");
  struct stat x {}, y {};
  ASSERT_EQ(::stat(earlier.c_str(), &x), 0);
  ASSERT_EQ(::stat(later.c_str(), &y), 0);
  if (y.st_ino < x.st_ino) std::swap(earlier, later);
  FileLockHolder holder(earlier);
  ASSERT_TRUE(holder.holds()) << holder.failure();
  WaitReports reports;
  std::string failure;
  std::size_t failed = 0;
  bool both = false;
  std::thread saving([&] {
    both = Platform::replaceFilesContents({{later, std::ios::out, [](std::ostream& out) { out << "both"; }},
                                           {earlier, std::ios::out, [](std::ostream& out) { out << "both"; }}},
                                          failure, failed);
  });
  ASSERT_TRUE(reports.awaitOne());
  struct stat held {};
  ASSERT_EQ(::stat(later.c_str(), &held), 0);
  const bool laterLocked = Platform::fileIsLocked(held.st_dev, held.st_ino);
  EXPECT_FALSE(laterLocked) << "the save holds the later file while it waits for the earlier one";
  if (!laterLocked) {
    std::string alone;
    callGuarded("a save of the later file alone", [&] { EXPECT_TRUE(save(later, "alone", alone)) << alone; });
    EXPECT_EQ(readWholeFile(later), "alone");
  }
  holder.letGo();
  saving.join();
  EXPECT_TRUE(both) << failure;
  EXPECT_EQ(readWholeFile(earlier), "both");
  EXPECT_EQ(readWholeFile(later), "both");
}

// Two saves of one file take turns: the second waits while the first writes (its
// writer has not run), and once the first has put its file in place, writes over that
// one. As two users, as saves of a shared folder meet.
TEST(FileLock, TwoSavesOfOneFileTakeTurns) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can save as two other users";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string folder = dir.file("shared");
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const std::string target = folder + "/r.qvx";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  PausedSave first(1001, target, "first");
  ASSERT_EQ(first.awaitWriting(), "writing 1");
  PausedSave second(1002, target, "second");
  EXPECT_EQ(second.awaitWriting(std::chrono::milliseconds(1500)), "");
  first.resume();
  EXPECT_EQ(first.result(), "saved");
  EXPECT_EQ(readWholeFile(target), "first");
  ASSERT_EQ(second.awaitWriting(), "writing 1");
  second.resume();
  EXPECT_EQ(second.result(), "saved");
  EXPECT_EQ(readWholeFile(target), "second");
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"r.qvx"});
}

namespace {

// A save's writer that appends block to what the file its save replaces at target holds,
// then calls meanwhile.
std::function<void(std::ostream&)> appending(const std::string& target, const std::string& block,
                                             const std::function<void()>& meanwhile) {
  return [target, block, meanwhile](std::ostream& out) {
    const int fd = Platform::openOldFileOfSave(target);
    char buffer[256];
    ssize_t count = 0;
    while (fd >= 0 && (count = ::read(fd, buffer, sizeof buffer)) > 0) out.write(buffer, count);
    if (fd >= 0) ::close(fd);
    out << block;
    meanwhile();
  };
}

// A line of the table: process holder holds the file at path as a save does.
std::string heldLine(pid_t holder, const std::string& path) {
  std::string mark = tableMark(path);
  return "1: FLOCK  ADVISORY  WRITE " + std::to_string(holder) + mark + "0 EOF\n";
}

}  // namespace

// A program that saves one file again and again lets a save that waited for it go
// first: while the first of three appends of one thread writes, another thread's append
// is queued on the file; the second of the three comes after it. The saver took the file
// again at once, before the waiter could ("1112").
TEST(FileLock, ASaverLetsTheSaveThatWaitedForItGoFirst) {
  TempDir dir;
  const std::string target = dir.write("t.txt", "");
  bool seen = false;
  const auto append = [&target](const std::string& block, const std::function<void()>& meanwhile) {
    return appending(target, block, meanwhile);
  };
  std::string otherFailure;
  bool otherSaved = false;
  std::thread other;
  callGuarded("a saver and a save that waited for it", [&] {
    for (int round = 0; round < 3; ++round) {
      std::string failure;
      EXPECT_TRUE(Platform::replaceFileContents(target, std::ios::out, append("1", [&] {
        if (round > 0) return;
        other = std::thread([&] {
          otherSaved = Platform::replaceFileContents(target, std::ios::out, append("2", [] {}), otherFailure);
        });
        // Until the system's lock table shows the other save queued on the file.
        const std::string mark = tableMark(target);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(seen = tableLocks(realLockTable(), mark, true)) && std::chrono::steady_clock::now() < end)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }), failure)) << failure;
    }
    other.join();
  }, std::chrono::seconds(60));
  EXPECT_TRUE(seen) << "the other save was not queued on the file";
  EXPECT_TRUE(otherSaved) << otherFailure;
  EXPECT_EQ(readWholeFile(target), "1211");
}

// Two saves of one new file at once both end, and an append reads what it appends to
// from the file its save locked: the one that comes second finds the other's file at
// the name, starts again over it and appends to it, losing neither block.
TEST(FileLock, TwoAppendsToOneNewFileKeepBothBlocks) {
  TempDir dir;
  const std::string target = dir.file("new.txt");
  const auto appending = [&target](const std::string& block, const std::function<void()>& meanwhile) {
    return [&target, block, meanwhile](std::ostream& out) {
      const int fd = Platform::openOldFileOfSave(target);
      if (fd >= 0) {
        char buffer[256];
        ssize_t count = 0;
        while ((count = ::read(fd, buffer, sizeof buffer)) > 0) out.write(buffer, count);
        ::close(fd);
      } else if (errno != ENOENT) {
        throw std::runtime_error(std::string("cannot read the old file: ") + std::strerror(errno));
      }
      out << block;
      meanwhile();
    };
  };
  int firstWrites = 0;
  std::string failure;
  std::string otherFailure;
  bool otherSaved = false;
  const bool saved = Platform::replaceFileContents(target, std::ios::out, appending("first\n", [&] {
    // While the first block's save writes, another save makes the file.
    if (++firstWrites == 1) {
      std::thread([&] {
        otherSaved = Platform::replaceFileContents(target, std::ios::out, appending("second\n", [] {}), otherFailure);
      }).join();
    }
  }), failure);
  EXPECT_TRUE(otherSaved) << otherFailure;
  EXPECT_TRUE(saved) << failure;
  EXPECT_EQ(firstWrites, 2);
  EXPECT_EQ(readWholeFile(target), "second\nfirst\n");
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"new.txt"});
}

// A ".quivex.lock" that earlier versions left is an ordinary file to a save: one that
// another program holds locked, either way (as a former writer of the folder may, with a
// descriptor opened before), makes no other file's save wait, and a save of that name
// writes it as any file.
TEST(FileLock, AnEarlierVersionsLockFileIsAnOrdinaryFile) {
  TempDir dir;
  const std::string old = dir.write(".quivex.lock", "      4242\n");
  FileLockHolder holder(old);
  ASSERT_TRUE(holder.holds()) << holder.failure();
  const int recordHolder = ::open(old.c_str(), O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(recordHolder, F_OFD_SETLK, &whole), 0);
  // A save that would wait at all gives up at once.
  Platform::setLockWaitPoll([](std::chrono::milliseconds) { return false; });
  std::string failure;
  EXPECT_TRUE(save(dir.file("a.txt"), "a", failure)) << failure;
  Platform::setLockWaitPoll(nullptr);
  ::close(recordHolder);
  holder.letGo();
  EXPECT_EQ(Platform::saveTargetProblem(old), "");
  EXPECT_TRUE(save(old, "notes", failure)) << failure;
  EXPECT_EQ(readWholeFile(old), "notes");
  EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{".quivex.lock", "a.txt"}));
}

// A save killed while it wrote (its process a zombie that its parent has not reaped,
// whose id kill(pid, 0) still finds) leaves its temporary: the next save of the file
// removes it, and so does the clean-up at a program's start, but not one that a save
// going on holds.
TEST(FileLock, TheTemporaryOfAKilledSaveIsRemovedByTheNextOne) {
  TempDir dir;
  const std::string target = dir.write("r.qvx", "old");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t saver = ::fork();
  if (saver == 0) {
    // A save that has made its temporary, and holds it, when it is killed.
    const std::string temporary = target + ".tmp" + std::to_string(::getpid()) + "_0";
    std::ofstream(temporary) << "half";
    const int fd = ::open(temporary.c_str(), O_RDONLY);
    if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::write(ready[1], "x", 1) == 1) ::pause();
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
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"r.qvx"});

  // At a program's start: a temporary a save holds stays.
  std::ofstream(temporary) << "half";
  {
    const FileLockHolder holder(temporary);
    ASSERT_TRUE(holder.holds()) << holder.failure();
    Platform::removeStaleSaveTemporaries(dir.path());
    EXPECT_TRUE(fs::exists(temporary));
  }
  Platform::removeStaleSaveTemporaries(dir.path());
  EXPECT_FALSE(fs::exists(temporary));
  ::waitpid(saver, nullptr, 0);
}

// A rename that fails removes its temporary; a folder that turns unchangeable while the
// file is written keeps no copy either: the temporary has no name until it is whole.
TEST(FileLock, ARenameThatFailsLeavesNothingUnsaid) {
  TempDir dir;
  const std::string target = dir.write("r.qvx", "old");
  std::string failure;
  Platform::failNthRenameForTesting(1);
  EXPECT_FALSE(save(target, "new", failure));
  EXPECT_EQ(failure, "Input/output error");
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"r.qvx"});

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
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"r.qvx"});
  EXPECT_EQ(readWholeFile(target), "old");
}

// Several files are saved all or none: a write or a rename that fails, or a writer
// that throws, leaves every one as it was (new ones not made) and no temporary.
TEST(FileLock, SeveralFilesAreSavedAllOrNone) {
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
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"a.txt", "c.txt", "sub"}));
    EXPECT_EQ(folderEntries(dir.file("sub")), std::vector<std::string>{"b.txt"});
  }
  std::string failure;
  std::size_t failed = 0;
  EXPECT_TRUE(Platform::replaceFilesContents(files("", false), failure, failed)) << failure;
  EXPECT_EQ(readWholeFile(dir.file("sub/b.txt")), "new sub/b.txt");
  EXPECT_EQ(readWholeFile(dir.file("sub/new.txt")), "new sub/new.txt");
  EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"a.txt", "c.txt", "sub"}));
}

// Two entries of one save that name one file, however their names lead to it, are
// refused before anything is written, naming both: the later would undo the earlier, or
// its rename find the earlier's file at the name. One was dropped without a word, or the
// save started again until it gave up saying that another file took the name.
TEST(FileLock, TwoEntriesNamingOneFileAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  fs::create_directory(dir.file("a"));
  fs::create_directory_symlink("a", dir.file("linked"));
  const std::string absolute = fs::canonical(dir.path()).string();
  const struct {
    const char* what;
    std::string first;
    std::string second;
  } cases[] = {
      {"one name twice", dir.file("a/t.txt"), dir.file("a/t.txt")},
      {"a link", dir.file("a/t.txt"), dir.file("a/link.txt")},
      {"a folder written with . and ..", dir.file("a/t.txt"), dir.file("a/./../a/t.txt")},
      {"a folder through a link", dir.file("a/t.txt"), absolute + "/linked/t.txt"},
      {"a new file through a link to it", dir.file("a/new.txt"), dir.file("a/to-new.txt")},
      {"a new file in a folder through a link", dir.file("linked/new.txt"), dir.file("a/new.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("a/t.txt", "old\n");
    fs::remove(dir.file("a/link.txt"));
    fs::remove(dir.file("a/to-new.txt"));
    fs::create_symlink("t.txt", dir.file("a/link.txt"));
    fs::create_symlink("new.txt", dir.file("a/to-new.txt"));
    const std::vector<std::string> before = folderEntries(dir.file("a"));
    std::string failure;
    std::size_t failed = 0;
    const bool saved = Platform::replaceFilesContents(
        {{c.first, std::ios::out, [](std::ostream& out) { out << "first\n"; }},
         {c.second, std::ios::out, [](std::ostream& out) { out << "second\n"; }}},
        failure, failed);
    EXPECT_FALSE(saved);
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(failure, "\"" + c.first + "\" and \"" + c.second + "\" name one file, which one save cannot write twice");
    EXPECT_EQ(readWholeFile(dir.file("a/t.txt")), "old\n");
    EXPECT_EQ(folderEntries(dir.file("a")), before);
  }
  // Files of one name in two folders, two new files of one folder, and two (hard) names
  // of one file are apart; spellings of one name meet.
  fs::create_hard_link(dir.file("a/t.txt"), dir.file("a/hard.txt"));
  EXPECT_EQ(Platform::filesNamed({dir.file("a/t.txt"), dir.file("t.txt"), dir.file("a/x.txt"), dir.file("a/y.txt"),
                                  dir.file("a/hard.txt"), dir.file("linked/x.txt"), dir.file("linked/../a/hard.txt"),
                                  absolute + "/a/./t.txt"}),
            (std::vector<std::size_t>{0, 1, 2, 3, 4, 2, 4, 0}));
}

// A save puts a new file at each name it is given: two (hard) names of one file are two
// files for it, each saved with what the file held and its own contents, and the names
// are apart from then on. A rename that fails leaves both names to the old file. They
// were refused as one file that one save cannot write twice.
TEST(FileLock, TwoHardNamesOfOneFileAreSavedApart) {
  TempDir dir;
  const std::string first = dir.write("t.txt", "old\n");
  const std::string second = dir.file("hard.txt");
  const auto appending = [](const std::string& path, const std::string& block) {
    return Platform::FileToSave{path, std::ios::out, [path, block](std::ostream& out) {
                                  const int fd = Platform::openOldFileOfSave(path);
                                  char buffer[256];
                                  ssize_t count = 0;
                                  while (fd >= 0 && (count = ::read(fd, buffer, sizeof buffer)) > 0)
                                    out.write(buffer, count);
                                  if (fd >= 0) ::close(fd);
                                  out << block;
                                }};
  };
  const auto inode = [](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  };
  for (const unsigned failingRename : {2u, 0u}) {
    SCOPED_TRACE(failingRename ? "the second rename failing" : "saved");
    dir.write("t.txt", "old\n");
    fs::remove(second);
    fs::create_hard_link(first, second);
    std::string failure;
    std::size_t failed = 99;
    Platform::failNthRenameForTesting(failingRename);
    const bool saved =
        Platform::replaceFilesContents({appending(first, "first\n"), appending(second, "second\n")}, failure, failed);
    Platform::failNthRenameForTesting(0);
    if (failingRename) {
      EXPECT_FALSE(saved);
      EXPECT_EQ(failed, 1u);
      EXPECT_EQ(failure, "Input/output error");
      EXPECT_EQ(readWholeFile(first), "old\n");
      EXPECT_EQ(inode(first), inode(second));
    } else {
      EXPECT_TRUE(saved) << failure;
      EXPECT_EQ(readWholeFile(first), "old\nfirst\n");
      EXPECT_EQ(readWholeFile(second), "old\nsecond\n");
      EXPECT_NE(inode(first), inode(second));
    }
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"hard.txt", "t.txt"}));
  }
}

// A folder bound to another place (mount --bind) is the same folder there: two entries
// naming one file through both places are refused, naming both.
TEST(FileLock, AFolderBoundAtAnotherPlaceIsOneFolder) {
  TempDir dir;
  fs::create_directory(dir.file("a"));
  fs::create_directory(dir.file("bound"));
  const BindMount mount(dir.file("a"), dir.file("bound"));
  if (!mount.mounted()) GTEST_SKIP() << mount.failure();
  dir.write("a/t.txt", "old\n");
  EXPECT_EQ(Platform::filesNamed({dir.file("a/t.txt"), dir.file("bound/t.txt"), dir.file("bound/new.txt"),
                                  dir.file("a/new.txt")}),
            (std::vector<std::size_t>{0, 0, 2, 2}));
  std::string failure;
  std::size_t failed = 0;
  EXPECT_FALSE(Platform::replaceFilesContents(
      {{dir.file("a/t.txt"), std::ios::out, [](std::ostream& out) { out << "first\n"; }},
       {dir.file("bound/t.txt"), std::ios::out, [](std::ostream& out) { out << "second\n"; }}},
      failure, failed));
  EXPECT_EQ(failed, 1u);
  EXPECT_EQ(failure, "\"" + dir.file("a/t.txt") + "\" and \"" + dir.file("bound/t.txt") +
                         "\" name one file, which one save cannot write twice");
  EXPECT_EQ(readWholeFile(dir.file("a/t.txt")), "old\n");
  EXPECT_EQ(folderEntries(dir.file("a")), std::vector<std::string>{"t.txt"});
}

// A holder that lets go shows no lock in the system's table until its waiter has the
// file: a wait that meets the table so for a moment (one look, here) still names the
// program it waits for, and does not say it waits for "another program".
TEST(FileLock, AHolderTheTableMissesForAMomentIsNotCalledAnotherProgram) {
  TempDir dir;
  const std::string target = dir.write("a.txt", "old");
  const std::string shown = fs::canonical(dir.path()).string() + "/a.txt";
  FileLockHolder holder(target);
  ASSERT_TRUE(holder.holds()) << holder.failure();
  const pid_t holding = holder.pid();
  const std::string held = heldLine(holding, target);
  std::mutex looking;
  std::condition_variable looked;
  int looks = 0;
  // The holder, then for the second look nobody, then the holder again.
  Platform::setLockTableForTesting([&] {
    const std::lock_guard<std::mutex> guard(looking);
    looked.notify_all();
    return ++looks == 2 ? std::string() : held;
  });
  WaitReports reports;
  std::string failure;
  bool saved = false;
  callGuarded("a save whose holder the table misses once", [&] {
    std::thread waiting([&] { saved = save(target, "mine", failure); });
    const bool said = reports.awaitOne();
    {
      std::unique_lock<std::mutex> guard(looking);
      looked.wait_for(guard, std::chrono::seconds(15), [&] { return looks >= 3; });
    }
    holder.letGo();
    waiting.join();
    EXPECT_TRUE(said);
  }, std::chrono::seconds(40));
  Platform::setLockTableForTesting(nullptr);
  EXPECT_GE(looks, 3);
  EXPECT_TRUE(saved) << failure;
  EXPECT_EQ(reports.texts(), (std::vector<std::string>{"Waiting for process " + std::to_string(holding) +
                                                           " to let go of the file \"" + shown + "\"...",
                                                       ""}));
}

namespace {

thread_local bool onTheOtherThread = false;

}  // namespace

// A turn is the saver's thread's alone: another thread of its process saves the file as
// any other save does, and makes way for no save that comes meanwhile. The saver's
// append let go of the file while a reader waited for it; then another thread appends,
// and a third save comes as that thread reads the lock table: it comes after. It came
// first: the other thread took the saver's turn and waited for whoever came.
TEST(FileLock, AnotherThreadOfTheSaverTakesNoTurnOfItsOwn) {
  TempDir dir;
  const std::string target = dir.write("t.txt", "");
  const auto append = [&target](const std::string& block, const std::function<void()>& meanwhile) {
    return appending(target, block, meanwhile);
  };
  std::unique_ptr<FileLockHolder> reader;
  std::thread readerComing;
  std::thread third;
  std::string thirdFailure;
  bool thirdSaved = false;
  bool thirdCame = false;
  // The third save comes at the other thread's first look at the table, and is let
  // come until the table shows it on the file.
  Platform::setLockTableForTesting([&] {
    if (onTheOtherThread && !third.joinable()) {
      const std::string mark = tableMark(target);
      third = std::thread([&] {
        thirdSaved = Platform::replaceFileContents(target, std::ios::out, append("3", [] {}), thirdFailure);
      });
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!(thirdCame = tableLocks(realLockTable(), mark)) && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    }
    return realLockTable();
  });
  callGuarded("a saver, a reader, another thread and a third save", [&] {
    std::string failure;
    EXPECT_TRUE(Platform::replaceFileContents(target, std::ios::out, append("1", [&] {
      const std::string mark = tableMark(target);
      readerComing = std::thread([&] {
        reader = std::make_unique<FileLockHolder>(target, FileLockHolder::Kind::ExclusiveOnceFree);
      });
      // Until the reader is queued on the file.
      while (!tableLocks(realLockTable(), mark, true)) std::this_thread::yield();
    }), failure)) << failure;
    readerComing.join();
    std::string otherFailure;
    bool otherSaved = false;
    std::thread([&] {
      onTheOtherThread = true;
      otherSaved = Platform::replaceFileContents(target, std::ios::out, append("2", [] {}), otherFailure);
    }).join();
    EXPECT_TRUE(otherSaved) << otherFailure;
    if (third.joinable()) third.join();
  }, std::chrono::seconds(60));
  Platform::setLockTableForTesting(nullptr);
  ASSERT_TRUE(reader && reader->holds()) << (reader ? reader->failure() : "no reader");
  EXPECT_TRUE(thirdCame);
  EXPECT_TRUE(thirdSaved) << thirdFailure;
  EXPECT_EQ(readWholeFile(target), "123");
}

namespace {

// How a save of path ended that was given up at its third poll while another process
// held the file, which lets go only once the save has ended; then a save of the file
// once it is free, which nothing of the first may keep waiting. A save that does not
// end in time ends the test program.
struct GivenUp {
  bool saved = true;
  std::string failure;
  // The descriptors of this process still open on the file once the save had ended.
  std::vector<std::string> stillOpen;
  bool savedOnceFree = false;
  std::string failureOnceFree;
};

// The descriptors of this process open on path (by their numbers).
std::vector<std::string> descriptorsOn(const std::string& path) {
  std::vector<std::string> open;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(fd.path(), error) == fs::path(path)) open.push_back(fd.path().filename());
  }
  return open;
}
GivenUp giveUpWhileHeld(const std::string& path) {
  GivenUp given;
  FileLockHolder holder(path);
  if (!holder.holds()) {
    ADD_FAILURE() << "the file could not be held: " << holder.failure();
    return given;
  }
  std::atomic<int> polls{0};
  Platform::setLockWaitPoll([&](std::chrono::milliseconds pause) {
    std::this_thread::sleep_for(pause);
    return ++polls < 3;
  });
  callGuarded("a save given up while another program holds its file",
              [&] { given.saved = save(path, "mine", given.failure); });
  Platform::setLockWaitPoll(nullptr);
  given.stillOpen = descriptorsOn(path);
  holder.letGo();
  callGuarded("a save of the file once free",
              [&] { given.savedOnceFree = save(path, "once free", given.failureOnceFree); });
  return given;
}

void expectGivenUpAtOnce(const GivenUp& given, const std::string& path) {
  EXPECT_FALSE(given.saved);
  EXPECT_EQ(given.failure, Platform::kLockWaitGivenUp);
  EXPECT_TRUE(given.savedOnceFree) << given.failureOnceFree;
  EXPECT_EQ(readWholeFile(path), "once free");
}

}  // namespace

// Give Up ends a save's wait at once, and leaves nothing that holds its file once it is
// free: also where the program handles every real-time signal itself, restarting the
// calls they interrupt, from after an earlier wait. That save waited until its holder
// let go: the signal meant to end its queued lock request restarted the request.
TEST(FileLock, AWaitGivenUpEndsAtOnceWhateverTheProgramsSignalHandlersDo) {
  TempDir dir;
  const std::string target = dir.file("a.txt");
  for (const bool restarting : {false, true}) {
    SCOPED_TRACE(restarting ? "handlers that restart the calls they interrupt" : "the signals as they were");
    dir.write("a.txt", "old");
    std::vector<struct sigaction> before(SIGRTMAX + 1);
    struct sigaction restart {};
    restart.sa_handler = +[](int) {};
    restart.sa_flags = SA_RESTART;
    sigemptyset(&restart.sa_mask);
    if (restarting)
      for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) ::sigaction(signal, &restart, &before[signal]);
    const GivenUp given = giveUpWhileHeld(target);
    if (restarting)
      for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) ::sigaction(signal, &before[signal], nullptr);
    expectGivenUpAtOnce(given, target);
  }
}

// On a FUSE file system that passes locks on to the folder below, a lock request ends on
// no signal: a save there only tries the lock, so that Give Up ends the wait at once and
// leaves nothing open on the file, which the next save then has. A Give Up left a lock
// request behind, which kept the file open until the holder let go.
TEST(FileLock, AWaitGivenUpOnAFileSystemThatPassesLocksOnEndsAtOnce) {
  if (const std::string why = bindfsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  LockForwardingFolders folders;
  ASSERT_TRUE(folders.made);
  if (!folders.mount.mounted()) GTEST_SKIP() << folders.mount.skipReason();
  const std::string target = folders.dir.file("mounted/a.txt");
  folders.dir.write("source/a.txt", "old");
  const GivenUp given = giveUpWhileHeld(target);
  expectGivenUpAtOnce(given, target);
  EXPECT_EQ(given.stillOpen, std::vector<std::string>());
}

// On a FUSE file system that passes locks on, a request for a file's lock holds up every
// rename and removal of that file until it is answered. A save of several files whose
// last (written in place) fails once the others are in gives them their old contents
// back, or removes one that was new, while it holds the new files; a reader waits for
// one of them meanwhile (through the file system): the save lets go of each before it
// moves it, and both end, the files as they were. The save and the reader waited for
// each other until the file system's program was ended.
TEST(FileLock, ASaveUndoneOnAFileSystemThatPassesLocksOnLetsGoOfItsFilesFirst) {
  if (const std::string why = bindfsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  for (const bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "a file replaced" : "a new file");
    LockForwardingFolders folders;
    ASSERT_TRUE(folders.made);
    if (!folders.mount.mounted()) GTEST_SKIP() << folders.mount.skipReason();
    const TempDir& dir = folders.dir;
    if (replacing) dir.write("source/a.txt", "old");
    // Written in place once a.txt is in: a pipe, which the test reads.
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reading = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    pid_t reader = -1;
    bool readerWaited = false;
    const std::vector<Platform::FileToSave> files = {
        {dir.file("mounted/a.txt"), std::ios::out, [](std::ostream& out) { out << "new"; }},
        {pipe, std::ios::out, [&](std::ostream&) {
           reader = startReader(dir.file("mounted/a.txt"));
           readerWaited = awaitLockWaitOn(dir.file("source/a.txt"), std::chrono::seconds(10));
           throw std::runtime_error("the pipe's writer failed");
         }}};
    BindfsHangGuard guard(folders.mount, std::chrono::seconds(15));
    callGuarded("a save undone while a reader waits for its file", [&] {
      std::string failure;
      std::size_t failed = 0;
      EXPECT_THROW(Platform::replaceFilesContents(files, failure, failed), std::runtime_error);
    });
    const bool readerEnded = readerEndedWell(reader);
    EXPECT_FALSE(guard.over()) << "the file system's program had to be ended: the save and the reader waited for "
                                  "each other";
    ::close(reading);
    EXPECT_TRUE(readerWaited) << "the reader did not wait for the new file";
    EXPECT_TRUE(readerEnded) << "the reader failed";
    // The file system keeps a file renamed over while open under a hidden name of its own
    // (".fuse_hidden…") until its last descriptor is released, which may come after the
    // descriptor's close: that name is not the save's.
    std::vector<std::string> left = folderEntries(dir.file("source"));
    left.erase(std::remove_if(left.begin(), left.end(),
                              [](const std::string& name) { return name.rfind(".fuse_hidden", 0) == 0; }),
               left.end());
    EXPECT_EQ(left, replacing ? std::vector<std::string>{"a.txt"} : std::vector<std::string>());
    if (replacing) {
      EXPECT_EQ(readWholeFile(dir.file("source/a.txt")), "old");
    }
  }
}

namespace {

// The threads of this process that do not block signal, by their ids.
std::vector<std::string> threadsTaking(int signal) {
  std::vector<std::string> taking;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigBlk:", 0) == 0 && !((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1))
        taking.push_back(task.path().filename());
  }
  return taking;
}

}  // namespace

// A wait leaves the program's signals as they were: it sets no handler, and a signal
// that the program takes by sigwait (blocked on all its threads) stays blocked on every
// thread while a save waits, and reaches it. A handler that did nothing was set for
// good, and the thread that waited for the lock took that signal.
TEST(FileLock, AWaitLeavesTheProgramsSignalsAsTheyWere) {
  TempDir dir;
  const std::string target = dir.write("a.txt", "old");
  FileLockHolder holder(target);
  ASSERT_TRUE(holder.holds()) << holder.failure();
  const auto handlers = [] {
    std::vector<std::pair<std::uintptr_t, int>> all;
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
      struct sigaction action {};
      if (signal != SIGKILL && signal != SIGSTOP && ::sigaction(signal, nullptr, &action) == 0)
        all.emplace_back(reinterpret_cast<std::uintptr_t>(action.sa_handler), action.sa_flags);
    }
    return all;
  };
  const auto before = handlers();
  // The program takes the signal by sigwait: blocked on every thread it starts.
  sigset_t taken, mask;
  sigemptyset(&taken);
  sigaddset(&taken, SIGRTMAX);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &taken, &mask), 0);
  int got = -1;
  std::vector<std::string> taking;
  std::string failure;
  bool saved = false;
  callGuarded("a save waiting while the program takes a signal", [&] {
    std::thread saving([&] { saved = save(target, "mine", failure); });
    const std::string mark = tableMark(target);
    while (!tableLocks(realLockTable(), mark, true)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    taking = threadsTaking(SIGRTMAX);
    ::kill(::getpid(), SIGRTMAX);
    const timespec limit{10, 0};
    got = ::sigtimedwait(&taken, nullptr, &limit);
    holder.letGo();
    saving.join();
  }, std::chrono::seconds(40));
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  EXPECT_EQ(taking, std::vector<std::string>());
  EXPECT_EQ(got, SIGRTMAX);
  EXPECT_TRUE(saved) << failure;
  EXPECT_EQ(handlers(), before);
}
