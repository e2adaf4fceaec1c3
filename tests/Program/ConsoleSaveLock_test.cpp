// What users who share folders see of the lock a console's save takes on the very file
// it writes: only a program holding that file makes a save wait, the wait says for whom
// within seconds, appends of several users at once keep every block, and a lock file
// that earlier versions left in a folder (".quivex.lock") changes nothing. Users 1001
// (ann) and 1002 (bob) share the main group 5000, as a lab's members often do; 1003
// (carol) is of a group of her own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleRun.h"
#include "RunningConsole.h"
#include "Simulation/quivex_simulator_rw.h"
#include "SimulationFiles.h"
#include "support/BindfsMount.h"
#include "support/FolderEntries.h"
#include "support/FileLockHolder.h"
#include "support/HandedOnLock.h"
#include "support/HeldSave.h"
#include "support/LockTable.h"
#include "support/ReplacingHolder.h"
#include "support/TempDir.h"
#include "support/TestTimeOut.h"
#include "support/UserNames.h"
#include "support/WaitingReader.h"

namespace {

namespace fs = std::filesystem;
using console_test::writeBaseSimulation;

constexpr uid_t kAnn = 1001;
constexpr uid_t kBob = 1002;
constexpr uid_t kCarol = 1003;
constexpr gid_t kLab = 5000;

const std::string kRun = "LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; ";
const std::string kNotSaved = "Error when trying to write to a file.\n";
// Three points: what the analysis of an append needs.
const std::string kThreePointRun =
    "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 10 0 0; ADD_SCANPOINT 20 0 0; SIM run.qvx;";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The words that run a program as user with group as its only group.
std::string as(uid_t user, gid_t group) {
  return "setpriv --reuid=" + std::to_string(user) + " --regid=" + std::to_string(group) + " --clear-groups ";
}

// The words that end a program still running after `seconds` (never past the test's
// time for waiting), so that a save that never ends shows in its result.
std::string endedAfter(long seconds) {
  seconds = std::max(1L, std::min<long>(seconds, testtime::secondsLeft().count() - 5));
  return "timeout -s KILL " + std::to_string(seconds) + " ";
}

std::string logName() { return fs::path(ConsoleRun::executable(false)).filename().string() + "_debuglog.txt"; }

// Empties the console's log, so that it tells of the next run alone.
void emptyLog(const ConsoleRun& console) { console.programFolder().write(logName(), ""); }

// A console that other users run: its folders are everyone's, and so is its log, which
// the first user's run would otherwise keep to itself.
void shareWithOtherUsers(ConsoleRun& console) {
  console.runAsAnotherUser();
  emptyLog(console);
  fs::permissions(console.programFolder().file(logName()), fs::perms::owner_read | fs::perms::owner_write |
                                                               fs::perms::group_read | fs::perms::group_write |
                                                               fs::perms::others_read | fs::perms::others_write);
}

// A folder of the console's work folder with those owners and mode.
std::string makeFolder(const ConsoleRun& console, const std::string& name, uid_t owner, gid_t group, mode_t mode) {
  const std::string path = console.file(name);
  fs::create_directories(path);
  EXPECT_EQ(::chown(path.c_str(), owner, group), 0) << path;
  EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
  return path;
}

std::string makeFile(const std::string& path, const std::string& bytes, uid_t owner, gid_t group, mode_t mode) {
  {
    std::FILE* file = std::fopen(path.c_str(), "w");
    EXPECT_NE(file, nullptr) << path;
    if (!file) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  EXPECT_EQ(::chown(path.c_str(), owner, group), 0) << path;
  EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
  return path;
}

struct stat statusOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// The rescue files a console left: in the user's cache folder and in the temporary one.
std::vector<std::string> rescueFiles(const ConsoleRun& console) {
  std::vector<std::string> found;
  for (const std::string& folder :
       {console.programFolder().file("cache/quivex/rescued"), console.programFolder().file("tmp")}) {
    if (!fs::is_directory(folder)) continue;
    for (const std::string& name : folderEntries(folder))
      if (fs::path(name).extension() == ".qvx") found.push_back(folder + "/" + name);
  }
  return found;
}

// The analysis blocks appended to a table.
std::size_t blocksIn(const std::string& path) {
  const std::string text = readWholeFile(path);
  std::size_t count = 0;
  for (std::size_t at = text.find("sim name:"); at != std::string::npos; at = text.find("sim name:", at + 1)) ++count;
  return count;
}

// The append of one analysis block to a table.
std::string appendTo(const std::string& table) {
  return "EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF \"" + table + "\";";
}

// What a console that waits for a file says on its standard error.
std::string waitLine(const std::string& holder, const std::string& file) {
  return "Waiting for " + holder + " to let go of the file \"" + fs::canonical(file).string() + "\"...";
}

// What happens to a file meanwhile, as the system's file events tell it: any opening,
// reading, change of its bytes or its status, removal or move.
class FileEvents {
 public:
  explicit FileEvents(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << std::strerror(errno);
    EXPECT_GE(::inotify_add_watch(fd_, path.c_str(),
                                  IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CLOSE | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_DONT_FOLLOW),
              0)
        << path << ": " << std::strerror(errno);
  }
  ~FileEvents() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileEvents(const FileEvents&) = delete;
  FileEvents& operator=(const FileEvents&) = delete;
  // The events since it was made, by name.
  std::vector<std::string> happened() const {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        const struct {
          uint32_t mask;
          const char* name;
        } kinds[] = {{IN_OPEN, "opened"},        {IN_ACCESS, "read"},         {IN_MODIFY, "written"},
                     {IN_ATTRIB, "status changed"}, {IN_CLOSE, "closed"},     {IN_DELETE_SELF, "removed"},
                     {IN_MOVE_SELF, "moved"}};
        for (const auto& kind : kinds)
          if (event->mask & kind.mask) names.push_back(kind.name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int fd_;
};

// The words that slow every naming of a save's temporary by `milliseconds` in a console,
// so that the saves of several consoles meet, and every rename of a temporary into place
// where the file system cannot exchange two names by `renaming`. The address sanitizer
// wants its own library loaded first; the preloaded one has none.
std::string slowNamings(int milliseconds, int renaming = 0) {
  return "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" LD_PRELOAD='" +
         std::string(QUIVEX_SLOW_NAMING_SHIM) + "' SLOW_NAMING_SHIM_MS=" + std::to_string(milliseconds) +
         " SLOW_RENAMING_SHIM_MS=" + std::to_string(renaming) + " ";
}

// The analysis blocks of the simulation loaded as `name` in a table.
std::size_t blocksOf(const std::string& table, const std::string& name) {
  const std::string text = readWholeFile(table);
  const std::string mark = "sim name:\t" + name + "\n";
  std::size_t count = 0;
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++count;
  return count;
}

// The lines of a text that are not waits for the file (waitLine of any holder).
std::vector<std::string> linesButWaits(const std::string& text, const std::string& file) {
  const std::string end = " to let go of the file \"" + fs::canonical(file).string() + "\"...";
  std::vector<std::string> others;
  std::size_t from = 0;
  for (std::size_t next = text.find('\n'); next != std::string::npos; from = next + 1, next = text.find('\n', from)) {
    const std::string line = text.substr(from, next - from);
    const bool wait = line.rfind("Waiting for ", 0) == 0 && line.size() > end.size() &&
                      line.compare(line.size() - end.size(), end.size(), end) == 0;
    if (!wait) others.push_back(line);
  }
  if (from < text.size()) others.push_back(text.substr(from));
  return others;
}


}  // namespace

// A writer of a group's folder puts a file it holds locked at the old lock file's name
// every 1.5 s, as two earlier versions' saves replaced each other's: the owner's one-line
// append does not wait for it, says nothing and ends with its block. It ran for ever,
// saying nothing.
TEST(ConsoleSaveLock, AColleagueReplacingTheOldLockFileDelaysNoAppend) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(kThreePointRun).status, 0);
  shareWithOtherUsers(console);
  const std::string folder = makeFolder(console, "d", kAnn, kLab, 02775);
  console.setEnvironment(as(kAnn, kLab));
  const std::string append = "LOAD run.qvx; " + appendTo("d/app.txt");
  ASSERT_EQ(console.runScript(append).status, 0);

  // bob's program: a new file locked (both kinds of lock) and put at the name, every 1.5 s;
  // it says when its first is in place.
  int release[2], ready[2];
  ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  const pid_t replacer = ::fork();
  if (replacer == 0) {
    ::close(release[1]);
    ::close(ready[0]);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kLab, kLab, kLab) != 0 || ::setresuid(kBob, kBob, kBob) != 0)
      ::_exit(2);
    for (int round = 0;; ++round) {
      const std::string made = folder + "/.quivex.lock.new" + std::to_string(round);
      const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::fcntl(fd, F_SETLK, &whole) != 0 ||
          ::rename(made.c_str(), (folder + "/.quivex.lock").c_str()) != 0)
        ::_exit(3);
      if (round == 0 && (::write(ready[1], "r", 1) != 1 || ::close(ready[1]) != 0)) ::_exit(4);
      pollfd ended{release[0], POLLIN, 0};
      if (::poll(&ended, 1, 1500) != 0) ::_exit(0);
    }
  }
  ::close(release[0]);
  ::close(ready[1]);
  char first = 0;
  ASSERT_EQ(::read(ready[0], &first, 1), 1) << "bob's program put no lock file in place";
  ::close(ready[0]);

  console.setEnvironment(endedAfter(30) + as(kAnn, kLab));
  const ConsoleResult result = console.runScript(append);
  ::close(release[1]);
  int replacerStatus = -1;
  ::waitpid(replacer, &replacerStatus, 0);
  EXPECT_TRUE(WIFEXITED(replacerStatus) && WEXITSTATUS(replacerStatus) == 0) << "bob's program failed";
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(blocksIn(console.file("d/app.txt")), 2u);
}

// Two users append to one table at once, each of several blocks, the first held while it
// holds its file's lock and every naming of a temporary slowed by 1 s: in a group's folder of a group that the user database does not
// give them (their sessions have it after newgrp), and where the folder's mode or access
// list lets the second user in while the first append is held. Both end, with every
// block in the table. In the group's folder each replaced the other's lock file for ever.
TEST(ConsoleSaveLock, AppendsOfTwoUsersAtOnceBothEndWithEveryBlock) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users and change folders' access";
  const bool lists = std::system("command -v setfacl >/dev/null 2>&1") == 0;
  constexpr gid_t kUnlisted = 7000;
  constexpr int kEach = 3;
  const std::string slowNaming = slowNamings(1000);
  const struct {
    const char* name;
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
    gid_t sessionGroup;   // both users'
    std::string change;   // what root does to the folder while the first append is held
    uid_t second;
  } cases[] = {
      {"a group the user database does not list", 0, kUnlisted, 02770, kUnlisted, "true", kBob},
      {"the folder's group may write it now", kAnn, kLab, 0755, kLab, "chmod 0775", kBob},
      {"a user added to the folder's access list", kAnn, kLab, 0755, kLab,
       "setfacl -m u:" + std::to_string(kCarol) + ":rwx", kCarol},
  };
  std::vector<std::string> skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!lists && contains(c.change, "setfacl")) {
      skipped.push_back(c.name);
      continue;
    }
    ConsoleRun first, second;
    writeBaseSimulation(first.file("base.sim"));
    ASSERT_EQ(first.runScript(kThreePointRun).status, 0);
    shareWithOtherUsers(first);
    shareWithOtherUsers(second);
    const std::string folder = makeFolder(first, "d", c.folderOwner, c.folderGroup, c.folderMode);
    const std::string table = folder + "/app.txt";
    std::string script = "LOAD " + first.file("run.qvx") + ";";
    first.setEnvironment(as(kAnn, c.sessionGroup));
    ASSERT_EQ(first.runScript(script + appendTo(table)).status, 0);
    ASSERT_EQ(::chmod(table.c_str(), 0666), 0);
    for (int i = 0; i < kEach; ++i) script += appendTo(table);

    HeldSave firstHeld(first.programFolder().file("hold"), "locked");
    HeldSave secondHeld(second.programFolder().file("hold"), "locked");
    first.setEnvironment(slowNaming + firstHeld.environment() + endedAfter(40) + as(kAnn, c.sessionGroup));
    second.setEnvironment(slowNaming + secondHeld.environment() + endedAfter(40) + as(c.second, c.sessionGroup));
    RunningConsole ann(first, script);
    const bool firstWasHeld = firstHeld.awaitHeld(std::chrono::seconds(20));
    EXPECT_TRUE(firstWasHeld) << "the first append did not reach its lock";
    ASSERT_EQ(std::system((c.change + " '" + folder + "'").c_str()), 0);
    RunningConsole other(second, script);
    // The second waits for the first's lock, or gets past its own.
    bool secondWasHeld = false;
    const auto end = testtime::Clock::now() + std::chrono::seconds(20);
    while (!(secondWasHeld = secondHeld.awaitHeld(std::chrono::milliseconds(200))) &&
           !other.says("Waiting for", std::chrono::seconds(0)) && testtime::Clock::now() < end) {
    }
    if (firstWasHeld) firstHeld.letGo();
    if (secondWasHeld || secondHeld.awaitHeld(std::chrono::seconds(20))) secondHeld.letGo();
    const ConsoleResult annResult = ann.result();
    const ConsoleResult otherResult = other.result();
    EXPECT_EQ(annResult.status, 0) << annResult.out << annResult.err;
    EXPECT_EQ(otherResult.status, 0) << otherResult.out << otherResult.err;
    EXPECT_EQ(annResult.out + otherResult.out, "");
    EXPECT_EQ(blocksIn(table), 1u + 2 * kEach);
  }
  if (!skipped.empty()) GTEST_SKIP() << "setfacl (package acl) is not installed: skipped " << skipped.front();
}

// bob, who wrote a sticky folder of carol's group and then may no longer (it became
// 1770), keeps a second name or a locked descriptor of the lock file an earlier version
// left there: carol's save goes on at once, saying nothing, and leaves it as it was. It
// was refused ("only bob or root may remove it"), or waited.
TEST(ConsoleSaveLock, AFormerWriterOfAStickyFolderHoldsUpNoSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users";
  const struct {
    const char* name;
    bool secondName;
    bool held;
  } cases[] = {{"a second name", true, false}, {"a locked descriptor", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    shareWithOtherUsers(console);
    const std::string folder = makeFolder(console, "scr", 0, kCarol, 01777);
    const std::string lockFile = folder + "/.quivex.lock";
    ASSERT_EQ(std::system((as(kBob, kLab) + "sh -c 'cd \"" + folder + "\" && umask 022 && : > .quivex.lock" +
                           (c.secondName ? " && ln .quivex.lock keep" : "") + "'")
                              .c_str()),
              0);
    FileLockHolder holder(lockFile, FileLockHolder::Kind::Exclusive, kBob, kLab);
    if (!c.held) holder.letGo();
    ASSERT_TRUE(!c.held || holder.holds()) << holder.failure();
    ASSERT_EQ(::chmod(folder.c_str(), 01770), 0);
    const struct stat before = statusOf(lockFile);

    console.setEnvironment(endedAfter(30) + as(kCarol, kCarol));
    const ConsoleResult result = console.runScript(kRun + "SIM scr/c.qvx;");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(console.file("scr/c.qvx")));
    const struct stat after = statusOf(lockFile);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(after.st_uid, kBob);
  }
}

// A program that holds the table an append writes, bob's, who may only read it, makes
// the append wait, and the wait says so within seconds while it holds it: naming its
// process where the system's lock table shows it, "another program" where it shows a
// process that has ended (the locker handed its descriptor on) or one the console's
// process list lacks (the console runs in a process namespace of its own). An old lock
// file holding "1" changes nothing. Once let go the append ends with its block. The
// append did not wait, and a wait named process 1, or the lock file's writer.
TEST(ConsoleSaveLock, AWaitNamesTheProgramHoldingTheFileOnlyWhereItRuns) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users and in a process namespace";
  const struct {
    const char* name;
    bool handedOn;
    std::string around;  // words before the console's user
    bool named;
  } cases[] = {
      {"the holder's process", false, "", true},
      {"a process that handed its descriptor on and ended", true, "", false},
      {"a console in a process namespace of its own", false, "unshare --pid --fork --mount-proc ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    ASSERT_EQ(console.runScript(kThreePointRun).status, 0);
    shareWithOtherUsers(console);
    const std::string folder = makeFolder(console, "d", kAnn, kLab, 0755);
    const std::string append = "LOAD run.qvx; " + appendTo("d/app.txt");
    console.setEnvironment(as(kAnn, kLab));
    ASSERT_EQ(console.runScript(append).status, 0);
    const std::string oldLockFile = makeFile(folder + "/.quivex.lock", "1", kAnn, kLab, 0644);

    std::unique_ptr<FileLockHolder> holder;
    std::unique_ptr<HandedOnLock> handedOn;
    if (c.handedOn) {
      handedOn = std::make_unique<HandedOnLock>(console.file("d/app.txt"), kBob, kLab);
      ASSERT_TRUE(handedOn->holds()) << handedOn->failure();
    } else {
      holder = std::make_unique<FileLockHolder>(console.file("d/app.txt"), FileLockHolder::Kind::Exclusive, kBob, kLab);
      ASSERT_TRUE(holder->holds()) << holder->failure();
    }
    const std::string line =
        waitLine(c.named ? "process " + std::to_string(holder->pid()) : "another program", console.file("d/app.txt"));
    console.setEnvironment(endedAfter(120) + c.around + as(kAnn, kLab));
    RunningConsole waiting(console, append);
    // Timed from the wait's own start: the console's start and its LOAD take seconds on
    // a loaded machine.
    EXPECT_TRUE(awaitLockWaitOn(console.file("d/app.txt"), kLockWaitBeginsWithin, [&] { return waiting.ended(); }))
        << "the append did not wait";
    EXPECT_TRUE(waiting.says(line, kLockWaitSaidWithin));
    EXPECT_FALSE(waiting.ended());
    if (holder) holder->letGo();
    if (handedOn) handedOn->letGo();
    const ConsoleResult result = waiting.result();
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, line + "\n");
    EXPECT_EQ(blocksIn(console.file("d/app.txt")), 2u);
    EXPECT_EQ(readWholeFile(oldLockFile), "1");
  }
}

// Another program puts a new table at the name an append writes each time a program
// opens the table there, holding none of them: each time the append has a table's lock,
// another has taken its name before the append puts its own in place (each naming of
// the append's temporary slowed by 200 ms). It gives up after 20 such starts in a row,
// saying why, and replaces none of them. It replaced one of them.
TEST(ConsoleSaveLock, AnAppendToANameThatKeepsMovingToOtherFilesGivesUpSayingWhy) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(kThreePointRun).status, 0);
  const std::string table = console.write("app.txt", "the first table\n");
  const std::string theirs = "another program's table\n";
  int release[2];
  int ready[2];
  ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  const pid_t mover = ::fork();
  if (mover == 0) {
    ::close(release[1]);
    ::close(ready[0]);
    const int events = ::inotify_init1(IN_CLOEXEC);
    if (events < 0 || ::inotify_add_watch(events, console.work().path().c_str(), IN_OPEN) < 0) ::_exit(2);
    if (::write(ready[1], "r", 1) != 1 || ::close(ready[1]) != 0) ::_exit(3);
    for (;;) {
      pollfd wanted[] = {{release[0], POLLIN, 0}, {events, POLLIN, 0}};
      if (::poll(wanted, 2, -1) < 0 || wanted[0].revents != 0) ::_exit(0);
      alignas(inotify_event) char buffer[4096];
      const ssize_t count = ::read(events, buffer, sizeof buffer);
      bool opened = false;
      for (char* at = buffer; count > 0 && at < buffer + count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        opened = opened || (event->len > 0 && std::strcmp(event->name, "app.txt") == 0);
        at += sizeof(inotify_event) + event->len;
      }
      if (!opened) continue;
      const std::string next = table + ".next";
      const int fd = ::open(next.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::write(fd, theirs.data(), theirs.size()) != static_cast<ssize_t>(theirs.size()) ||
          ::close(fd) != 0 || ::rename(next.c_str(), table.c_str()) != 0)
        ::_exit(4);
    }
  }
  ::close(release[0]);
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other program did not start";
  ::close(ready[0]);

  console.setEnvironment(slowNamings(200) + endedAfter(60));
  const ConsoleResult result = console.runScript("LOAD run.qvx; " + appendTo("app.txt"));
  ::close(release[1]);
  int moverStatus = -1;
  ::waitpid(mover, &moverStatus, 0);
  EXPECT_TRUE(WIFEXITED(moverStatus) && WEXITSTATUS(moverStatus) == 0) << "the other program failed";
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_EQ(result.out, kNotSaved + "the file could not be written: \"app.txt\" (another file took its name 20 times "
                                    "in a row as the save took its lock)\n");
  EXPECT_EQ(readWholeFile(table), theirs);
  EXPECT_EQ(folderEntries(console.work().path()), (std::vector<std::string>{"app.txt", "base.sim", "run.qvx",
                                                                            "script.txt"}));
}

// A lock file that earlier versions left, or anything at its name, whoever's it is and
// whatever it holds: the save goes on saying nothing, and never opens, reads or changes
// it. The save wrote its process id into a linked file and gave it the lock file's mode,
// was refused for a colleague's private file, pipe or second name, and judged a word.
TEST(ConsoleSaveLock, ALockFileLeftByEarlierVersionsIsNeitherUsedNorChanged) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make other users' files and run the console as them";
  const struct {
    const char* name;
    std::string saver;    // the console's user: empty for root
    mode_t folderMode;    // the shared folder's, owned by root
    std::string planted;  // bob's shell words in the shared folder ("notes": the saver's notes)
  } cases[] = {
      {"a colleague's notes linked as it", as(kAnn, kLab), 01777, "ln ../home/notes.txt .quivex.lock"},
      {"root's own file linked as it", "", 0777, "ln ../home/notes.txt .quivex.lock"},
      {"a colleague's private file", as(kAnn, kLab), 01777, "umask 077 && : > .quivex.lock"},
      {"a colleague's named pipe", as(kAnn, kLab), 01777, "mkfifo -m 0600 .quivex.lock"},
      {"a word in everyone's lock file", as(kAnn, kLab), 01777, "umask 0 && echo hi > .quivex.lock"},
      {"a process id and a second name", as(kAnn, kLab), 01777, "printf 1 > .quivex.lock && ln .quivex.lock keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    shareWithOtherUsers(console);
    console.setEnvironment(c.saver);
    const uid_t owner = c.saver.empty() ? 0 : kAnn;
    const gid_t group = c.saver.empty() ? 0 : kLab;
    makeFolder(console, "home", owner, group, 0755);
    makeFile(console.file("home/notes.txt"), "measured on Tuesday: 42 nm\n", owner, group, 0664);
    const std::string shared = makeFolder(console, "shared", 0, 0, c.folderMode);
    const std::string lockFile = shared + "/.quivex.lock";
    const std::string planter = c.saver.empty() ? std::string() : as(kBob, kLab);
    ASSERT_EQ(std::system((planter + "sh -c 'cd \"" + shared + "\" && " + c.planted + "'").c_str()), 0);
    const struct stat before = statusOf(lockFile);
    const std::string bytes = S_ISREG(before.st_mode) ? readWholeFile(lockFile) : std::string();

    const FileEvents events(lockFile);
    console.setEnvironment(endedAfter(30) + c.saver);
    const ConsoleResult result = console.runScript(kRun + "SIM shared/r.qvx;");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(console.file("shared/r.qvx")));
    EXPECT_EQ(events.happened(), std::vector<std::string>());
    const struct stat after = statusOf(lockFile);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (S_ISREG(before.st_mode)) {
      EXPECT_EQ(readWholeFile(lockFile), bytes);
    }
  }
}

// Users of one main group in a sticky folder everyone may write, as a cluster's scratch
// folder is, save one after the other: each save ends and leaves no lock file. The
// second user's save failed after the run, rescued.
TEST(ConsoleSaveLock, UsersOfOneMainGroupSaveOneAfterTheOtherInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  shareWithOtherUsers(console);
  const std::string scratch = makeFolder(console, "scratch", 0, 0, 01777);
  for (const uid_t user : {kAnn, kBob, kAnn}) {
    SCOPED_TRACE(user);
    console.setEnvironment(as(user, kLab));
    const std::string saved = "scratch/" + std::to_string(user) + ".qvx";
    const ConsoleResult result = console.runScript(kRun + "SIM " + saved + ";");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(console.file(saved)));
  }
  EXPECT_EQ(rescueFiles(console), std::vector<std::string>());
  EXPECT_FALSE(fs::exists(scratch + "/.quivex.lock"));
}

// A file system without locks (a network file system without its lock service): the
// saves go on unlocked, saying so once for the folder, and so does a rescue. No save
// happened there at all, nor its rescue.
TEST(ConsoleSaveLock, OnAFileSystemWithoutLocksSavesGoOnSayingSoOnce) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  std::string user;
  if (::geteuid() == 0) {
    console.runAsAnotherUser();
    user = as(65534, 65534);
  }
  // The address sanitizer wants its own library loaded first; the preloaded one has none.
  const std::string preload =
      "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" LD_PRELOAD='" +
      std::string(QUIVEX_NO_LOCKS_SHIM) + "' " + user;
  const std::string notice = "The folder \"" + fs::canonical(console.work().path()).string() +
                             "\" cannot be locked (No locks available): saves there go on without its lock\n";

  // Saves over files that are there: a new file has no lock to take.
  for (const char* earlier : {"a.qvx", "b.qvx", "b.txt"}) {
    const std::string path = console.write(earlier, "an earlier table\n");
    if (::geteuid() == 0) {
      EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
  }
  console.setEnvironment(preload);
  ConsoleResult result = console.runScript(kRun + "SIM a.qvx; SIM b.qvx; EXPORT INTENSITY BACKSCAT b.txt;");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, notice);
  for (const char* saved : {"a.qvx", "b.qvx"})
    EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(console.file(saved))) << saved;
  EXPECT_TRUE(contains(readWholeFile(console.file("b.txt")), "Pos X\tPos Y\tPos Z\tBE"));

  // The save's rename fails, as on a failing disk: the run is rescued in the user's
  // cache folder, on the same file system.
  console.setEnvironment("QUIVEX_FAIL_RENAME_FOR_TESTING=1 " + preload);
  result = console.runScript(kRun + "SIM r.qvx;");
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  const std::vector<std::string> rescued = rescueFiles(console);
  ASSERT_EQ(rescued.size(), 1u) << result.out;
  EXPECT_EQ(result.out, kNotSaved + "SIM could not save \"r.qvx\" (Input/output error); the run is saved in \"" +
                            rescued[0] + "\"\n");
  EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(rescued[0]));
  EXPECT_FALSE(fs::exists(console.file("r.qvx")));
}

// A rescue file's name is new and its own: a temporary folder everyone may write, where
// another user planted a named pipe at the old lock file's name, takes the run when the
// user's cache folder cannot. The rescue failed there, the run lost.
TEST(ConsoleSaveLock, APipeAtTheOldLockFilesNameStopsNoRescue) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can plant another user's lock file and run the console as a user";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  console.runAsAnotherUser();
  const std::string temporary = makeFolder(console, "tmp", 0, 0, 01777);
  const std::string planted = temporary + "/.quivex.lock";
  ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
  ASSERT_EQ(::chown(planted.c_str(), kBob, kBob), 0);
  makeFolder(console, "locked", 0, 0, 0755);
  // The save's rename fails, as on a failing disk.
  console.setEnvironment("XDG_CACHE_HOME=" + console.file("locked/cache") + " TMPDIR=" + temporary +
                         " QUIVEX_FAIL_RENAME_FOR_TESTING=1 " + as(65534, 65534));
  const ConsoleResult result = console.runScript(kRun + "SIM r.qvx;");
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  std::vector<std::string> rescued;
  for (const std::string& name : folderEntries(temporary))
    if (fs::path(name).extension() == ".qvx") rescued.push_back(temporary + "/" + name);
  ASSERT_EQ(rescued.size(), 1u) << result.out;
  EXPECT_EQ(result.out, kNotSaved + "SIM could not save \"r.qvx\" (Input/output error); the run is saved in \"" +
                            rescued[0] + "\"\n");
  EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(rescued[0]));
  EXPECT_EQ(statusOf(rescued[0]).st_mode & 07777, 0600u);
  EXPECT_TRUE(fs::is_fifo(planted));
}

// In a sticky folder everyone may write, anyone may plant a link: a save follows one
// only when it is the saver's own or the folder owner's, as the kernel does. The save
// followed 1002's link and replaced 1001's results, wherever they were.
TEST(ConsoleSaveLock, ALinkInAStickyFolderIsFollowedOnlyWhenTheSaversOrTheFolderOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make other users' links and run the console as them";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  shareWithOtherUsers(console);
  console.setEnvironment(as(kAnn, kLab));
  makeFolder(console, "scratch", 0, 0, 01777);
  makeFolder(console, "ann", kAnn, kLab, 0755);
  const struct {
    const char* name;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"another user's", kBob, false},
      {"the saver's own", kAnn, true},
      {"the folder owner's", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string owner = std::to_string(c.linkOwner);
    const std::string link = "scratch/out" + owner + ".qvx";
    const std::string precious = makeFile(console.file("ann/precious" + owner + ".qvx"), "precious", kAnn, kLab, 0644);
    fs::create_symlink(precious, console.file(link));
    ASSERT_EQ(::lchown(console.file(link).c_str(), c.linkOwner, c.linkOwner), 0);

    emptyLog(console);
    const ConsoleResult result = console.runScript(kRun + "SIM \"" + link + "\";");
    EXPECT_TRUE(fs::is_symlink(console.file(link)));
    if (c.followed) {
      EXPECT_EQ(result.status, 0) << result.out << result.err;
      EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(precious));
      continue;
    }
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, kNotSaved + "cannot save \"" + link + "\": \"" + link + "\" is a link of " +
                              userName(c.linkOwner) +
                              "'s in the folder \"scratch\", which everyone may write: links "
                              "there are followed only when they are the folder owner's or "
                              "your own\n");
    EXPECT_FALSE(contains(console.log(), "Start simulation"));
    EXPECT_TRUE(readWholeFile(precious) == "precious") << "the link was followed";
  }
}



// Eight consoles of three users of one group append to one table of the group's folder
// at once, ten blocks each, every naming of a temporary slowed by 50 ms so that their
// saves meet: they take turns. Every console ends, saying nothing but its waits, and
// every block is in the table. Three or four of them failed, the table "replaced by
// other programs 20 times while the save waited for it".
TEST(ConsoleSaveLock, ConsolesOfSeveralUsersAppendingToOneTableAtOnceAllEndWithEveryBlock) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users";
  constexpr int kConsoles = 8;
  constexpr int kEach = 10;
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(kThreePointRun).status, 0);
  shareWithOtherUsers(console);
  const std::string folder = makeFolder(console, "d", 0, kLab, 02775);
  // Everyone's: whoever replaces it keeps the access of all (the machine's user database
  // may not know these users, nor their group).
  const std::string table = makeFile(folder + "/table.txt", "", kAnn, kLab, 0666);
  const uid_t users[] = {kAnn, kBob, kCarol};
  std::vector<pid_t> running;
  for (int i = 0; i < kConsoles; ++i) {
    const std::string run = "run" + std::to_string(i) + ".qvx";
    fs::copy_file(console.file("run.qvx"), console.file(run));
    std::string script = "LOAD " + run + ";";
    for (int k = 0; k < kEach; ++k) script += appendTo("d/table.txt");
    console.write("script" + std::to_string(i) + ".txt", script);
    console.setEnvironment(slowNamings(50) + endedAfter(150) + as(users[i % 3], kLab));
    running.push_back(console.start({"script" + std::to_string(i) + ".txt"}, false, std::to_string(i)));
  }
  for (int i = 0; i < kConsoles; ++i) {
    SCOPED_TRACE("console " + std::to_string(i));
    const ConsoleResult result = console.finish(running[static_cast<std::size_t>(i)], std::to_string(i));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(linesButWaits(result.err, table), std::vector<std::string>());
    EXPECT_EQ(blocksOf(table, "run" + std::to_string(i) + ".qvx"), static_cast<std::size_t>(kEach));
  }
  EXPECT_EQ(blocksIn(table), static_cast<std::size_t>(kConsoles * kEach));
}

// A program of bob's keeps the table an append of ann's writes: every 150 ms it puts a
// new copy it holds locked in its place and lets go of the one before. The append
// follows it for as long as that goes on, past 25 copies from its wait's start, says
// once, about 2 s into its wait, that it waits for bob's program, and ends with its block
// once the program stops. It gave up after 20 copies, having said nothing. Everything is
// timed from the wait's own start, as the system's lock table shows it: the console's
// start and its LOAD take seconds on a loaded machine.
TEST(ConsoleSaveLock, AnAppendFollowsATableItsHolderKeepsReplacingAndSaysSoOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console and the other program as other users";
  constexpr int kFollowed = 25;  // past the 20 starts that once ended it
  constexpr int kAfterSaid = 10;  // copies after the wait was said, in which it says nothing more
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(kThreePointRun).status, 0);
  shareWithOtherUsers(console);
  const std::string folder = makeFolder(console, "d", kAnn, kLab, 02775);
  const std::string table = folder + "/app.txt";
  const std::string append = "LOAD run.qvx; " + appendTo("d/app.txt");
  console.setEnvironment(as(kAnn, kLab));
  ASSERT_EQ(console.runScript(append).status, 0);
  ASSERT_EQ(::chmod(table.c_str(), 0666), 0);

  // bob's program.
  ReplacingHolder holder(table, std::chrono::milliseconds(150), kBob, kLab);
  ASSERT_TRUE(holder.holds()) << "bob's program failed";

  const std::string line = waitLine("process " + std::to_string(holder.pid()), table);
  console.setEnvironment(endedAfter(180) + as(kAnn, kLab));
  RunningConsole waiting(console, append);
  const bool began = awaitLockWaitOn(table, kLockWaitBeginsWithin, [&] { return waiting.ended(); });
  EXPECT_TRUE(began) << "the append never waited for bob's program";
  const auto waitBegan = std::chrono::steady_clock::now();
  EXPECT_FALSE(waiting.says(line, std::chrono::seconds(0))) << "the wait was said before it had lasted 2 s";
  const int copiesBefore = holder.copiesSoFar();
  int copies = copiesBefore;
  int copiesWhenSaid = 0;
  std::optional<std::chrono::steady_clock::duration> untilSaid;
  // Until it has followed kFollowed copies since its wait began and kAfterSaid more since
  // it said so; or until it has not said so within the time a loaded machine needs. The
  // guard only keeps a lost pipe from holding the test.
  const auto guard = waitBegan + std::chrono::seconds(60);
  while (began && !waiting.ended() && std::chrono::steady_clock::now() < guard &&
         (untilSaid || std::chrono::steady_clock::now() - waitBegan < kLockWaitSaidWithin) &&
         (copies - copiesBefore < kFollowed || !untilSaid || copies - copiesWhenSaid < kAfterSaid)) {
    const int made = holder.awaitCopy();
    if (made < 0) break;
    copies = made;
    if (!untilSaid && waiting.says(line, std::chrono::seconds(0))) {
      untilSaid = std::chrono::steady_clock::now() - waitBegan;
      copiesWhenSaid = copies;
    }
  }
  EXPECT_FALSE(waiting.ended());
  EXPECT_TRUE(untilSaid) << "the wait was not said within " << kLockWaitSaidWithin.count() << " s of its start";
  if (untilSaid)
    std::printf("the wait was said %.2f s after it began, at copy %d of its wait; %d copies followed\n",
                std::chrono::duration<double>(*untilSaid).count(), copiesWhenSaid - copiesBefore,
                copies - copiesBefore);
  EXPECT_TRUE(holder.end()) << "bob's program failed";
  const ConsoleResult result = waiting.result();
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, line + "\n");
  EXPECT_GE(copies - copiesBefore, kFollowed);
  EXPECT_EQ(blocksIn(table), 2u);
}

// ann's append is held once written, just before it puts its table in place; meanwhile
// bob removes the table, and an append of her other console makes it anew with its
// block. The first append, let go, starts again over the new table and appends to it:
// both end, and both blocks are there, the other's first. Its rename replaced the new
// table, and the other block was lost.
TEST(ConsoleSaveLock, AnAppendReplacesOnlyTheTableItLocked) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users";
  ConsoleRun first, second;
  writeBaseSimulation(first.file("base.sim"));
  ASSERT_EQ(first.runScript(kThreePointRun).status, 0);
  fs::copy_file(first.file("run.qvx"), first.file("bobs.qvx"));
  fs::copy_file(first.file("run.qvx"), first.file("old.qvx"));
  shareWithOtherUsers(first);
  shareWithOtherUsers(second);
  const std::string folder = makeFolder(first, "d", kAnn, kLab, 02775);
  const std::string table = folder + "/app.txt";
  first.setEnvironment(as(kAnn, kLab));
  ASSERT_EQ(first.runScript("LOAD old.qvx; " + appendTo(table)).status, 0);
  ASSERT_EQ(::chmod(table.c_str(), 0664), 0);

  HeldSave held(first.programFolder().file("hold"), "renaming");
  first.setEnvironment(held.environment() + endedAfter(60) + as(kAnn, kLab));
  RunningConsole ann(first, "LOAD run.qvx; " + appendTo(table));
  ASSERT_TRUE(held.awaitHeld(std::chrono::seconds(30))) << "ann's append was not held";
  EXPECT_EQ(std::system((as(kBob, kLab) + "rm -f '" + table + "'").c_str()), 0);
  second.setEnvironment(endedAfter(60) + as(kAnn, kLab));
  const ConsoleResult bob = second.runScript("LOAD " + first.file("bobs.qvx") + "; " + appendTo(table));
  held.letGo();
  const ConsoleResult annResult = ann.result();
  EXPECT_EQ(bob.status, 0) << bob.out << bob.err;
  EXPECT_EQ(annResult.status, 0) << annResult.out << annResult.err;
  EXPECT_EQ(bob.out + annResult.out, "");
  const std::string text = readWholeFile(table);
  EXPECT_EQ(blocksIn(table), 2u) << text;
  EXPECT_EQ(blocksOf(table, "old.qvx"), 0u) << text;
  EXPECT_LT(text.find("sim name:\t" + first.file("bobs.qvx") + "\n"), text.find("sim name:\trun.qvx\n")) << text;
}

// The words that preload the shim holding back a lock of a temporary (its pipe, then
// the settings that follow in the environment).
std::string heldTemporaryLock(const std::string& pipe) {
  return "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" LD_PRELOAD='" +
         std::string(QUIVEX_HELD_TEMPORARY_LOCK_SHIM) + "' HELD_TEMPORARY_LOCK_PIPE='" + pipe + "' ";
}

// A table of one block, an append of run.qvx queued behind a program holding it, and a
// second console to append other.qvx to it meanwhile.
class QueuedAppend : public ::testing::Test {
 protected:
  void SetUp() override {
    writeBaseSimulation(first.file("base.sim"));
    ASSERT_EQ(first.runScript(kThreePointRun).status, 0);
    fs::copy_file(first.file("run.qvx"), first.file("other.qvx"));
    ASSERT_EQ(first.runScript("LOAD run.qvx; " + appendTo(table)).status, 0);
    holder.emplace(table);
    ASSERT_TRUE(holder->holds()) << holder->failure();
    first.setEnvironment(endedAfter(120));
    waiting.emplace(first, "LOAD run.qvx; " + appendTo(table));
    ASSERT_TRUE(awaitLockWaitOn(table, kLockWaitBeginsWithin, [&] { return waiting->ended(); }))
        << "the append never waited for the holder";
  }
  std::string otherAppend() const { return "LOAD " + first.file("other.qvx") + "; " + appendTo(table); }
  // Both appends ended with 0, their blocks after the first, the waiting one's first or last.
  void expectBothBlocks(RunningConsole& other, bool waitingFirst) {
    const ConsoleResult otherResult = other.result();
    const ConsoleResult waitingResult = waiting->result();
    EXPECT_EQ(waitingResult.status, 0) << waitingResult.out << waitingResult.err;
    EXPECT_EQ(otherResult.status, 0) << otherResult.out << otherResult.err;
    const std::string text = readWholeFile(table);
    EXPECT_EQ(blocksIn(table), 3u) << text;
    const std::size_t waitingBlock = text.rfind("sim name:\trun.qvx\n");
    const std::size_t otherBlock = text.find("sim name:\t" + first.file("other.qvx") + "\n");
    EXPECT_NE(otherBlock, std::string::npos) << text;
    EXPECT_EQ(waitingBlock < otherBlock, waitingFirst) << text;
  }

  ConsoleRun first, second;
  const std::string table = first.file("app.txt");
  std::optional<RunningConsole> waiting;
  // Let go before the waiting append is waited for, should a test end early.
  std::optional<FileLockHolder> holder;
};

// Meanwhile the table is replaced, and another append holds the new one while it writes
// its own (its temporary held). Once the first lock is let go, the waiting append takes
// its turn on the new table, queued there as it was on the old one, and both blocks are
// kept. It saw the other's temporary and waited by pauses for a rename that was not its
// table's.
TEST_F(QueuedAppend, AnAppendWhoseTableWasReplacedWhileItWaitedQueuesOnTheNewOne) {
  fs::copy_file(table, table + ".new");
  fs::rename(table + ".new", table);
  HeldSave held(second.programFolder().file("hold"));
  second.setEnvironment(held.environment() + endedAfter(120));
  RunningConsole other(second, otherAppend());
  ASSERT_TRUE(held.awaitHeld(std::chrono::seconds(60))) << "the other append was not held";
  holder->letGo();
  // Only a guard: the move from one file to the other is a few system calls.
  EXPECT_TRUE(awaitLockWaitOn(table, std::chrono::seconds(30), [&] { return waiting->ended(); }))
      << "the waiting append did not queue on the new table";
  held.letGo();
  expectBothBlocks(other, false);
}

// Before its save, an append tries what the save will do: a temporary beside the table,
// held while it is looked at. An append that takes the table meanwhile goes on: that
// trial is no save putting its file in place. It took the trial for one, let go of the
// table and waited by pauses for as long as the other's check held it.
TEST_F(QueuedAppend, AnAppendTakesItsTableWhileAnotherAppendsCheckHoldsItsTrial) {
  HeldSave held(second.programFolder().file("hold"));
  second.setEnvironment(heldTemporaryLock(second.programFolder().file("hold")) + "HELD_TEMPORARY_LOCK_AFTER=1 " +
                        endedAfter(120));
  RunningConsole other(second, otherAppend());
  ASSERT_TRUE(held.awaitHeld(std::chrono::seconds(60))) << "the other append's trial was not held";
  holder->letGo();
  // Only a guard: the append has the table the moment the holder lets go.
  const auto guard = testtime::Clock::now() + std::chrono::seconds(30);
  while (!waiting->ended() && testtime::Clock::now() < guard)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(waiting->ended()) << "the append did not end while the other's trial was held";
  held.letGo();
  expectBothBlocks(other, true);
}

// On a FUSE file system, which has no nameless files, a save names its temporary at once
// and holds it a moment later. The first lock of a temporary of ann's append is held
// back meanwhile (the check before her run's, or her save's own); her second console
// appends to the same new table then, and its clean-up of the table's forsaken
// temporaries meets hers, not yet held. Both end, with both blocks. Hers was removed
// under her ("No such file or directory"), or her check said nothing.
TEST(ConsoleSaveLock, ATemporaryIsNeverRemovedWhileItsSaveLives) {
  if (const std::string why = bindfsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const struct {
    const char* name;
    int nth;
  } cases[] = {{"the first lock of a temporary", 1}, {"the second", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun first, second;
    writeBaseSimulation(first.file("base.sim"));
    ASSERT_EQ(first.runScript(kThreePointRun).status, 0);
    fs::copy_file(first.file("run.qvx"), first.file("again.qvx"));
    shareWithOtherUsers(first);
    shareWithOtherUsers(second);
    const std::string source = makeFolder(first, "source", kAnn, kLab, 0755);
    const std::string mounted = makeFolder(first, "mounted", kAnn, kLab, 0755);
    const BindfsMount mount(source, mounted);
    if (!mount.mounted()) GTEST_SKIP() << mount.skipReason();
    const std::string table = mounted + "/tab.txt";

    HeldSave held(first.programFolder().file("hold"));
    first.setEnvironment(heldTemporaryLock(first.programFolder().file("hold")) +
                         "HELD_TEMPORARY_LOCK_NTH=" + std::to_string(c.nth) + " " + endedAfter(60) + as(kAnn, kLab));
    RunningConsole ann(first, "LOAD run.qvx; " + appendTo(table));
    ASSERT_TRUE(held.awaitHeld(std::chrono::seconds(30))) << "no lock of a temporary was held";
    second.setEnvironment(endedAfter(60) + as(kAnn, kLab));
    const ConsoleResult other = second.runScript("LOAD " + first.file("again.qvx") + "; " + appendTo(table));
    held.letGo();
    const ConsoleResult annResult = ann.result();
    EXPECT_EQ(other.status, 0) << other.out << other.err;
    EXPECT_EQ(annResult.status, 0) << annResult.out << annResult.err;
    EXPECT_EQ(other.out + annResult.out, "");
    EXPECT_EQ(blocksOf(table, "run.qvx"), 1u);
    EXPECT_EQ(blocksOf(table, first.file("again.qvx")), 1u);
    EXPECT_EQ(folderEntries(source), std::vector<std::string>{"tab.txt"});
  }
}

// A signal that the program leaves at its default ends it while a save waits, as it
// does before any wait: the wait sets no handler of its own. The console went on
// waiting, the signal taken by the do-nothing handler a wait had set for good.
TEST(ConsoleSaveLock, ASignalLeftAtItsDefaultEndsAConsoleWhoseSaveWaits) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(kThreePointRun).status, 0);
  const std::string append = "LOAD run.qvx; " + appendTo("app.txt");
  if (::geteuid() == 0) {
    shareWithOtherUsers(console);
    console.setEnvironment(as(kAnn, kLab));
  }
  ASSERT_EQ(console.runScript(append).status, 0);
  FileLockHolder holder(console.file("app.txt"));
  ASSERT_TRUE(holder.holds()) << holder.failure();
  console.write("script.txt", append);
  const pid_t program = console.start({"script.txt"}, false, "-waiting");
  ASSERT_GT(program, 0);
  const std::string errors = console.programFolder().file("stderr-waiting.txt");
  const std::string line = waitLine("process " + std::to_string(holder.pid()), console.file("app.txt"));
  const auto said = [&] { return contains(readWholeFile(errors), line); };
  // Timed from the wait's own start: the console's start and its LOAD take seconds on a
  // loaded machine. The console is only looked at, not reaped.
  const auto gone = [program] {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
  };
  EXPECT_TRUE(awaitLockWaitOn(console.file("app.txt"), kLockWaitBeginsWithin, gone)) << readWholeFile(errors);
  for (const auto end = std::chrono::steady_clock::now() + kLockWaitSaidWithin;
       !said() && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(said()) << readWholeFile(errors);
  ASSERT_EQ(::kill(program, SIGRTMAX), 0);
  // A console the signal left running ends once the file is let go.
  int raw = 0;
  bool ended = false;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
       !(ended = ::waitpid(program, &raw, WNOHANG) == program) && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  holder.letGo();
  if (!ended) {
    const ConsoleResult result = console.finish(program, "-waiting");
    ADD_FAILURE() << "the console went on, and ended with status " << result.status << "\n" << result.err;
  }
  EXPECT_TRUE(!ended || (WIFSIGNALED(raw) && WTERMSIG(raw) == SIGRTMAX)) << raw;
  EXPECT_EQ(blocksIn(console.file("app.txt")), 1u);
}

namespace {

// The folders of a console's work folder that a FUSE file system passing locks on to
// the folder below shows: "source" (ann's, group lab may write) at "mounted"; with
// tableBytes, a table in it that holds them, everyone's: whoever replaces it keeps the
// access of all.
struct LockForwardingMount {
  explicit LockForwardingMount(const ConsoleRun& console, const std::optional<std::string>& tableBytes = std::nullopt)
      : source(makeFolder(console, "source", kAnn, kLab, 02775)),
        mounted(makeFolder(console, "mounted", kAnn, kLab, 0755)),
        tableBelow(tableBytes ? makeFile(source + "/table.txt", *tableBytes, kAnn, kLab, 0666) : source + "/table.txt"),
        table(mounted + "/table.txt"),
        mount(source, mounted, "--multithreaded --enable-lock-forwarding") {}
  std::string source;
  std::string mounted;
  // The table, as the folder below shows it and through the file system.
  std::string tableBelow;
  std::string table;
  BindfsMount mount;
};

// Makes "run.qvx" (three points) in a console's work folder, and lets other users run
// the console; whether the run went well.
bool runSharedWithOtherUsers(ConsoleRun& console) {
  writeBaseSimulation(console.file("base.sim"));
  const bool ran = console.runScript(kThreePointRun).status == 0;
  shareWithOtherUsers(console);
  return ran;
}

// Whether the file holds text, looked at until the test's time for waiting is over.
bool comesToHold(const std::string& file, const std::string& text) {
  for (;; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    if (contains(readWholeFile(file), text)) return true;
    if (testtime::Clock::now() >= testtime::waitDeadline()) return false;
  }
}

// Whether the program ended (reaped, its status in raw) within limit.
bool endsWithin(pid_t program, std::chrono::seconds limit, int& raw) {
  for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(std::chrono::milliseconds(5)))
    if (::waitpid(program, &raw, WNOHANG) == program) return true;
  return false;
}

// Starts `count` consoles of ann, bob and carol in turn, each appending to table the
// block of a run of its own ("run<i>.qvx"); their processes, their output kept as "<i>".
std::vector<pid_t> startAppends(ConsoleRun& console, int count, const std::string& table) {
  const uid_t users[] = {kAnn, kBob, kCarol};
  std::vector<pid_t> running;
  for (int i = 0; i < count; ++i) {
    const std::string run = "run" + std::to_string(i) + ".qvx";
    fs::copy_file(console.file("run.qvx"), console.file(run));
    console.write("script" + std::to_string(i) + ".txt", "LOAD " + run + "; " + appendTo(table));
    console.setEnvironment(endedAfter(120) + as(users[i % 3], kLab));
    running.push_back(console.start({"script" + std::to_string(i) + ".txt"}, false, std::to_string(i)));
  }
  return running;
}

std::vector<ConsoleResult> finishAll(const ConsoleRun& console, const std::vector<pid_t>& running) {
  std::vector<ConsoleResult> results;
  for (std::size_t i = 0; i < running.size(); ++i) results.push_back(console.finish(running[i], std::to_string(i)));
  return results;
}

// Every console started so ended well, saying nothing but its waits for the table (where
// the file system's program was not ended under it), and every block is in the table, as
// the folder below (source) shows it.
void expectEveryBlock(const std::vector<ConsoleResult>& results, const std::string& source, const std::string& table,
                      bool aborted) {
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE("console " + std::to_string(i));
    EXPECT_EQ(results[i].status, 0) << results[i].out << results[i].err;
    EXPECT_EQ(results[i].out, "");
    if (!aborted) {
      EXPECT_EQ(linesButWaits(results[i].err, table), std::vector<std::string>());
    }
    EXPECT_EQ(blocksOf(source, "run" + std::to_string(i) + ".qvx"), 1u);
  }
  EXPECT_EQ(blocksIn(source), results.size());
}

// Readers of a file (startReader), started one after another from a thread of their own
// until stopped.
class Readers {
 public:
  Readers(const std::string& file, std::chrono::milliseconds period)
      : thread_([this, file, period] {
          std::unique_lock<std::mutex> lock(mutex_);
          while (!stopped_) {
            started_.push_back(startReader(file));
            told_.wait_for(lock, period, [this] { return stopped_; });
          }
        }) {}
  ~Readers() { stop(); }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;

  // Stops starting them and waits for every one: whether each started and ended well.
  bool stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    told_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (const pid_t reader : started_) endedWell_ = readerEndedWell(reader) && endedWell_;
    started_.clear();
    return endedWell_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable told_;
  bool stopped_ = false;
  std::vector<pid_t> started_;
  bool endedWell_ = true;
  // Last: it starts once the rest is made.
  std::thread thread_;
};

}  // namespace

// On a FUSE file system that passes locks on, a lock request that the file system has
// handed to its program ends on no signal, SIGKILL included. A console whose append waits
// there for a table that another program holds (in the folder below) ends at once when
// told, the table as it was, and nothing of it keeps the file system busy; also once the
// held table was moved away in the folder below, where the file system's program can no
// longer say what file system the table is on. It stayed, a thread of its in the file
// system, until the holder let go: it queued for the moved table's lock as on a disk of
// the machine's own.
TEST(ConsoleSaveLock, AConsoleWaitingOnAFileSystemThatPassesLocksOnEndsWhenTold) {
  if (const std::string why = bindfsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const struct {
    int signal;
    bool movedAway;  // in the folder below, while the console waits
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGKILL, false}, {SIGKILL, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.movedAway ? ", the table moved away" : ""));
    ConsoleRun console;
    ASSERT_TRUE(runSharedWithOtherUsers(console));
    LockForwardingMount folders(console);
    if (!folders.mount.mounted()) GTEST_SKIP() << folders.mount.skipReason();
    const std::string table = folders.mounted + "/app.txt";
    const std::string append = "LOAD run.qvx; " + appendTo(table);
    console.setEnvironment(as(kAnn, kLab));
    ASSERT_EQ(console.runScript(append).status, 0);
    FileLockHolder holder(folders.source + "/app.txt");
    ASSERT_TRUE(holder.holds()) << holder.failure();
    const std::string held = folders.source + (c.movedAway ? "/moved.txt" : "/app.txt");

    console.write("script.txt", append);
    const pid_t program = console.start({"script.txt"}, false, "-waiting");
    ASSERT_GT(program, 0);
    BindfsHangGuard guard(folders.mount, std::chrono::seconds(60));
    // Told once its wait is said, however long its start took.
    EXPECT_TRUE(comesToHold(console.programFolder().file("stderr-waiting.txt"), waitLine("another program", table)))
        << readWholeFile(console.programFolder().file("stderr-waiting.txt"));
    if (c.movedAway) {
      fs::rename(folders.source + "/app.txt", held);
      // Its next tries, or a lock request of its left waiting there.
      awaitLockWaitOn(held, std::chrono::seconds(2));
    }
    ASSERT_EQ(::kill(program, c.signal), 0);
    const auto told = std::chrono::steady_clock::now();
    int raw = 0;
    const bool ended = endsWithin(program, std::chrono::seconds(20), raw);
    RecordProperty("ended_ms_signal_" + std::to_string(c.signal) + (c.movedAway ? "_moved" : ""),
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - told)
                                        .count()));
    EXPECT_TRUE(ended) << "still there 20 s after the signal, while the table is held";
    std::string busy;
    EXPECT_TRUE(folders.mount.unmountUnlessBusy(busy)) << busy;
    holder.letGo();
    if (!ended) console.finish(program, "-waiting");
    EXPECT_FALSE(guard.over()) << "the file system's program had to be ended";
    if (!ended) continue;
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == c.signal) << raw;
    EXPECT_EQ(blocksIn(held), 1u);
  }
}

// On a FUSE file system that passes locks on, a request for a file's lock holds up every
// rename over that file until it is answered. An append that holds its table there when
// a reader asks for the table's lock (`flock -s`, through the file system) lets go of it
// before it puts its own table in place: the append ends with its block, and the reader
// ends. The rename waited for the reader, and the reader for the append, until the file
// system's program was ended.
TEST(ConsoleSaveLock, AnAppendOnAFileSystemThatPassesLocksOnLetsAReaderWaitingForItsTableIn) {
  if (const std::string why = bindfsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  ConsoleRun console;
  ASSERT_TRUE(runSharedWithOtherUsers(console));
  LockForwardingMount folders(console, "");
  if (!folders.mount.mounted()) GTEST_SKIP() << folders.mount.skipReason();

  // Held just before its rename, holding the table.
  HeldSave held(console.programFolder().file("hold"), "renaming");
  console.setEnvironment(held.environment() + endedAfter(120) + as(kAnn, kLab));
  BindfsHangGuard guard(folders.mount, std::chrono::seconds(60));
  RunningConsole append(console, "LOAD run.qvx; " + appendTo(folders.table));
  const bool wasHeld = held.awaitHeld(std::chrono::seconds(40));
  EXPECT_TRUE(wasHeld) << "the append did not reach its rename";
  const pid_t reader = startReader(folders.table);
  EXPECT_TRUE(awaitLockWaitOn(folders.tableBelow, std::chrono::seconds(20))) << "the reader did not wait for the table";
  if (wasHeld) held.letGo();
  const ConsoleResult result = append.result();
  const bool readerEnded = readerEndedWell(reader);
  EXPECT_FALSE(guard.over()) << "the file system's program had to be ended: the append and the reader waited "
                                "for each other";
  EXPECT_TRUE(readerEnded) << "the reader failed";
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(blocksIn(folders.tableBelow), 1u);
}

// On a FUSE file system that passes locks on, consoles appending to one table that
// another program holds (in the folder below) all wait, each saying so, and all end with
// their blocks once it lets go. They stayed there for good, SIGKILL or not: one in its
// rename, which the file system held behind the lock requests of the others.
TEST(ConsoleSaveLock, ConsolesAppendingToOneTableOnAFileSystemThatPassesLocksOnAllEndWithEveryBlock) {
  if (const std::string why = bindfsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  for (const int consoles : {2, 3, 6}) {
    SCOPED_TRACE(std::to_string(consoles) + " consoles");
    ConsoleRun console;
    ASSERT_TRUE(runSharedWithOtherUsers(console));
    LockForwardingMount folders(console, "");
    if (!folders.mount.mounted()) GTEST_SKIP() << folders.mount.skipReason();
    FileLockHolder holder(folders.tableBelow);
    ASSERT_TRUE(holder.holds()) << holder.failure();

    const std::vector<pid_t> running = startAppends(console, consoles, folders.table);
    // The holder lets go once every console has said that it waits.
    const std::string line = waitLine("another program", folders.table);
    for (int i = 0; i < consoles; ++i) {
      const std::string errors = console.programFolder().file("stderr" + std::to_string(i) + ".txt");
      EXPECT_TRUE(comesToHold(errors, line)) << "console " << i << ": " << readWholeFile(errors);
    }
    holder.letGo();
    BindfsHangGuard guard(folders.mount, std::chrono::seconds(60));
    const std::vector<ConsoleResult> results = finishAll(console, running);
    const bool aborted = guard.over();
    EXPECT_FALSE(aborted) << "the consoles were still there a minute after the table was let go";
    expectEveryBlock(results, folders.tableBelow, folders.table, aborted);
  }
}

// On a FUSE file system that passes locks on, consoles of three users append to one
// large table while readers keep coming, one every 20 ms, each asking for the table's
// shared lock through the file system and waiting while a console holds it: every
// console ends with its block, and every reader ends. A console's rename waited for a
// reader that waited for it, until the file system's program was ended.
TEST(ConsoleSaveLock, ConsolesAppendingToOneTableThatOthersReadOnAFileSystemThatPassesLocksOnAllEnd) {
  if (const std::string why = bindfsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  // Large enough that each append holds the table for a while.
  std::string large;
  for (int line = 0; line < 100000; ++line)
    large += "an earlier table's line, kept as it is: " + std::to_string(line) + "\n";
  for (const int consoles : {2, 3, 6, 10}) {
    SCOPED_TRACE(std::to_string(consoles) + " consoles");
    ConsoleRun console;
    ASSERT_TRUE(runSharedWithOtherUsers(console));
    LockForwardingMount folders(console, large);
    if (!folders.mount.mounted()) GTEST_SKIP() << folders.mount.skipReason();

    // Half the test's time-out, which a sanitizer's build makes ten times as long.
    BindfsHangGuard guard(folders.mount, testtime::timeOut() / 2);
    const std::vector<pid_t> running = startAppends(console, consoles, folders.table);
    Readers readers(folders.table, std::chrono::milliseconds(20));
    const std::vector<ConsoleResult> results = finishAll(console, running);
    const bool readersEnded = readers.stop();
    const bool aborted = guard.over();
    EXPECT_FALSE(aborted) << "the file system's program had to be ended: a console and a reader waited for each "
                             "other";
    EXPECT_TRUE(readersEnded) << "a reader failed";
    expectEveryBlock(results, folders.tableBelow, folders.table, aborted);
    EXPECT_EQ(readWholeFile(folders.tableBelow).compare(0, large.size(), large), 0);
    // The test's time is spent.
    if (aborted) break;
  }
}

// A FUSE file system over libfuse 2 (bindfs here) cannot exchange two names: an append
// there puts its table in place by a plain rename, after it let go of the old table, and
// that rename takes a while (slowed by 3 s, as where the file system's program is busy).
// Another append that waited for the table, through the file system or in the folder
// below (where it is queued on the table and has it the moment it is let go), waits for
// that rename before it looks at the table: both end, with both blocks. The rename
// replaced the other's table, its block lost.
TEST(ConsoleSaveLock, AnAppendWaitsForTheRenameOfOneThatLetGoOfItsTable) {
  if (const std::string why = bindfsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  for (const bool below : {false, true}) {
    SCOPED_TRACE(below ? "the other in the folder below" : "the other through the file system");
    ConsoleRun first, second;
    ASSERT_TRUE(runSharedWithOtherUsers(first));
    fs::copy_file(first.file("run.qvx"), first.file("other.qvx"));
    shareWithOtherUsers(second);
    LockForwardingMount folders(first, "");
    if (!folders.mount.mounted()) GTEST_SKIP() << folders.mount.skipReason();

    HeldSave held(first.programFolder().file("hold"), "renaming");
    first.setEnvironment(slowNamings(0, 3000) + held.environment() + endedAfter(120) + as(kAnn, kLab));
    BindfsHangGuard guard(folders.mount, std::chrono::seconds(90));
    RunningConsole ann(first, "LOAD run.qvx; " + appendTo(folders.table));
    const bool wasHeld = held.awaitHeld(std::chrono::seconds(40));
    EXPECT_TRUE(wasHeld) << "ann's append did not reach its rename";
    second.setEnvironment(endedAfter(120) + as(kBob, kLab));
    const std::string other = below ? folders.tableBelow : folders.table;
    RunningConsole bob(second, "LOAD " + first.file("other.qvx") + "; " + appendTo(other));
    EXPECT_TRUE(bob.says("Waiting for ", kLockWaitBeginsWithin)) << "bob's append did not wait for ann's";
    if (wasHeld) held.letGo();
    const ConsoleResult annResult = ann.result();
    const ConsoleResult bobResult = bob.result();
    EXPECT_FALSE(guard.over()) << "the file system's program had to be ended";
    EXPECT_EQ(annResult.status, 0) << annResult.out << annResult.err;
    EXPECT_EQ(bobResult.status, 0) << bobResult.out << bobResult.err;
    EXPECT_EQ(annResult.out + annResult.err + bobResult.out, "");
    EXPECT_EQ(linesButWaits(bobResult.err, other), std::vector<std::string>());
    EXPECT_EQ(blocksOf(folders.tableBelow, "run.qvx"), 1u);
    EXPECT_EQ(blocksOf(folders.tableBelow, first.file("other.qvx")), 1u);
  }
}
