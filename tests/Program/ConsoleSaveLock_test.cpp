// The lock a console's saves take in their folder, seen from other users: everyone who
// may write the folder takes the same lock, those who may not cannot hold it, a save
// that waits says what for, and the lock file changes nothing but itself. Users 1001
// and 1002 share the main group 5000, as a lab's members often do.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleRun.h"
#include "Platform/FileLock.h"
#include "Simulation/quivex_simulator_rw.h"
#include "SimulationFiles.h"
#include "support/FolderEntries.h"
#include "support/FileLockHolder.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"
#include "support/TestTimeOut.h"

namespace {

namespace fs = std::filesystem;
using console_test::writeBaseSimulation;

constexpr uid_t kAnn = 1001;
constexpr uid_t kBob = 1002;
constexpr gid_t kLab = 5000;

const std::string kRun = "LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; ";
const std::string kNotSaved = "Error when trying to write to a file.\n";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The words that run a program as user with group as its only group.
std::string as(uid_t user, gid_t group) {
  return "setpriv --reuid=" + std::to_string(user) + " --regid=" + std::to_string(group) + " --clear-groups ";
}

// A user as the programs name one: the login name, else the number.
std::string nameOf(uid_t user) {
  const passwd* entry = ::getpwuid(user);
  return entry ? entry->pw_name : std::to_string(user);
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

// Runs the script while holder holds the lock; once the console says it waits (or it
// ended without), the holder lets go.
ConsoleResult runWhileHeld(const ConsoleRun& console, const std::string& script, FileLockHolder& holder) {
  const std::string said = console.programFolder().file("stderr.txt");
  fs::remove(said);
  std::atomic<bool> ended{false};
  ConsoleResult result;
  std::thread runner([&] {
    result = console.runScript(script);
    ended = true;
  });
  while (!ended && !contains(readWholeFile(said), "Waiting for") && testtime::Clock::now() < testtime::waitDeadline())
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  holder.letGo();
  runner.join();
  return result;
}

// What a console that waits for the lock of folder says on its standard error.
std::string waitLine(const std::string& holder, const std::string& folder) {
  return "Waiting for " + holder + " to finish saving in the folder \"" + fs::canonical(folder).string() + "\"...\n";
}

}  // namespace

// Another user who may read the folder but not write it cannot open its lock file for
// writing, which the lock a save takes needs, and so cannot hold up a save there: one
// of a user who may write the folder goes on without waiting.
TEST(ConsoleSaveLock, NobodyWhoMayNotWriteTheFolderCanHoldUpASave) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run programs as other users";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  console.runAsAnotherUser();
  ASSERT_EQ(::chown(console.work().path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(console.work().path().c_str(), 0755), 0);
  const std::string script = kRun + "SIM r.qvx;";
  ASSERT_EQ(console.runScript(script).status, 0);  // the folder's lock file is made

  FileLockHolder reader(std::string(console.work().path()) + "/.quivex.lock", FileLockHolder::Kind::Exclusive, 65533, 65533);
  EXPECT_FALSE(reader.holds()) << "the other user holds the folder's lock";
  EXPECT_EQ(reader.failure(), "Permission denied");
  const ConsoleResult result = runWhileHeld(console, script, reader);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
}

// Users of one main group in a sticky folder everyone may write, as a cluster's scratch
// folder is: the lock file the first made is in their group, which the others' saves
// must open as well. The second user's save failed after the run, rescued.
TEST(ConsoleSaveLock, UsersOfOneMainGroupSaveOneAfterTheOtherInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  shareWithOtherUsers(console);
  makeFolder(console, "scratch", 0, 0, 01777);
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
}

// A folder of 1001 that an access list lets 1002 write: the lock file 1002's save made
// is 1001's to take too. 1001's save could not open it and replaced it, and so did not
// wait for a save of 1002 that held it; now it waits for the same lock, saying for
// whom (a process only while it holds the lock file open), and saves once it is free.
TEST(ConsoleSaveLock, EveryoneAnAccessListLetsWriteTheFolderTakesTheSameLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  shareWithOtherUsers(console);
  const std::string folder = makeFolder(console, "acl", kAnn, kAnn, 0755);
  ASSERT_EQ(std::system(("setfacl -m u:" + std::to_string(kBob) + ":rwx '" + folder + "'").c_str()), 0)
      << "setfacl (package acl) could not give 1002 the folder";
  const std::string lockFile = folder + "/.quivex.lock";

  console.setEnvironment(as(kBob, kBob));
  ConsoleResult result = console.runScript(kRun + "SIM acl/bob.qvx;");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  const ino_t made = statusOf(lockFile).st_ino;

  console.setEnvironment(as(kAnn, kAnn));
  for (const bool writesItsId : {true, false}) {
    SCOPED_TRACE(writesItsId ? "a holder that wrote its id" : "a holder that did not");
    fs::remove(console.file("acl/r.qvx"));
    FileLockHolder holder(std::string(folder) + "/.quivex.lock", FileLockHolder::Kind::Exclusive, kBob, kBob);
    ASSERT_TRUE(holder.holds()) << holder.failure();
    const std::string holderName = writesItsId ? "process " + std::to_string(holder.pid()) : "another program";
    result = runWhileHeld(console, kRun + "SIM acl/r.qvx;", holder);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, waitLine(holderName, folder));
    EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(console.file("acl/r.qvx")));
    EXPECT_EQ(statusOf(lockFile).st_ino, made) << "the lock file was replaced";
  }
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

// A file of a user's linked as the lock file by someone who may write the folder, or
// by accident: the save keeps its mode and its contents. It gave it the lock file's
// mode and wrote its process id over its first bytes, root's saves too.
TEST(ConsoleSaveLock, AFileLinkedAsTheLockFileKeepsItsModeAndContents) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make other users' files and run the console as them";
  const std::string notes = "measured on Tuesday: 42 nm\n";
  const struct {
    const char* name;
    std::string saver;   // the console's user: empty for root
    std::string linker;  // who links the file as the lock file: empty for root
    uid_t owner;         // the file's
    gid_t group;
    mode_t mode;
    mode_t folderMode;  // the folder's, owned by root
  } cases[] = {
      {"a colleague's notes in a sticky folder", as(kAnn, kLab), as(kBob, kLab), kAnn, kLab, 0660, 01777},
      {"root's own file", "", "", 0, 0, 0640, 0755},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    shareWithOtherUsers(console);
    console.setEnvironment(c.saver);
    makeFolder(console, "home", c.owner, c.group, 0755);
    const std::string file = makeFile(console.file("home/notes.txt"), notes, c.owner, c.group, c.mode);
    makeFolder(console, "shared", 0, 0, c.folderMode);
    ASSERT_EQ(std::system((c.linker + "ln '" + file + "' '" + console.file("shared/.quivex.lock") + "'").c_str()), 0);

    const ConsoleResult result = console.runScript(kRun + "SIM shared/r.qvx;");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(console.file("shared/r.qvx")));
    EXPECT_EQ(statusOf(file).st_mode & 07777, c.mode);
    EXPECT_EQ(statusOf(file).st_uid, c.owner);
    EXPECT_EQ(readWholeFile(file), notes);
  }
}

// What is at the lock file's name and the save could neither use nor replace (another
// user's, in a sticky folder) is found before the run, naming its owner: the run went,
// and its save failed after it.
TEST(ConsoleSaveLock, ALockFileTheSaveCanNeitherUseNorReplaceIsRefusedBeforeTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make other users' files and run the console as them";
  const struct {
    const char* name;
    bool pipe;
    std::string why;
  } cases[] = {
      {"a private file", false, "cannot be opened (Permission denied)"},
      {"a named pipe", true, "is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    shareWithOtherUsers(console);
    console.setEnvironment(as(kAnn, kLab));
    makeFolder(console, "scratch", 0, 0, 01777);
    const std::string lockFile = console.file("scratch/.quivex.lock");
    if (c.pipe) {
      ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0);
      ASSERT_EQ(::chown(lockFile.c_str(), kBob, kBob), 0);
    } else {
      makeFile(lockFile, "", kBob, kBob, 0600);
    }
    const ConsoleResult result = console.runScript(kRun + "SIM scratch/r.qvx;");
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, kNotSaved +
                              "cannot save \"scratch/r.qvx\": cannot lock the folder \"scratch\": its lock "
                              "file \".quivex.lock\" belongs to " +
                              nameOf(kBob) + " and " + c.why + ": only " + nameOf(kBob) + " or root may remove it\n");
    EXPECT_FALSE(contains(console.log(), "Start simulation"));
    EXPECT_EQ(rescueFiles(console), std::vector<std::string>());
    EXPECT_EQ(statusOf(lockFile).st_uid, kBob);
  }
}

// A rescue file's name is new and its own: it needs no folder lock, so a temporary
// folder everyone may write whose lock file another user planted (a named pipe) takes
// the run when the user's cache folder cannot. The rescue failed there, the run lost.
TEST(ConsoleSaveLock, ARescueNeedsNoFolderLock) {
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
  for (const std::string& name : folderEntries(temporary)) rescued.push_back(temporary + "/" + name);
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
                              nameOf(c.linkOwner) +
                              "'s in the folder \"scratch\", which everyone may write: links "
                              "there are followed only when they are the folder owner's or "
                              "your own\n");
    EXPECT_FALSE(contains(console.log(), "Start simulation"));
    EXPECT_TRUE(readWholeFile(precious) == "precious") << "the link was followed";
  }
}

// The lock file is no file to save into, under its name or through a link: an export
// made it a table, and the next save wrote its process id into that table.
TEST(ConsoleSaveLock, TheLockFileIsRefusedAsASaveTargetBeforeTheRun) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(kRun + "SIM a.qvx;").status, 0);
  const std::string lockFile = console.file(".quivex.lock");
  const std::string before = readWholeFile(lockFile);
  const ino_t inode = statusOf(lockFile).st_ino;
  fs::create_symlink(".quivex.lock", console.file("table.txt"));
  const struct {
    std::string command;
    std::string out;
  } cases[] = {
      {"EXPORT INTENSITY BACKSCAT \".quivex.lock\";",
       "EXPORT INTENSITY: cannot write \".quivex.lock\": \".quivex.lock\" is the lock file of its folder, which no "
       "save may replace"},
      {"EXPORT INTENSITY BACKSCAT \"table.txt\";",
       "EXPORT INTENSITY: cannot write \"table.txt\": \"table.txt\" is the lock file of its folder, which no save "
       "may replace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    emptyLog(console);
    const ConsoleResult result = console.runScript(kRun + "SIM b.qvx; " + c.command);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, kNotSaved + c.out + "\n");
    EXPECT_FALSE(contains(console.log(), "Start simulation"));
    EXPECT_FALSE(fs::exists(console.file("b.qvx")));
    EXPECT_EQ(readWholeFile(lockFile), before);
    EXPECT_EQ(statusOf(lockFile).st_ino, inode);
  }
}

namespace {

// A console's first save, held by the program's test hook once its temporaries are
// written and before they take their files' places, until the test lets it go on.
class HeldSave {
 public:
  explicit HeldSave(const std::string& pipe) : pipe_(pipe) {
    ::unlink(pipe.c_str());
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    EXPECT_EQ(::chmod(pipe.c_str(), 0666), 0);
  }
  // The words that put the hook in a console's environment.
  std::string environment() const { return "QUIVEX_HOLD_SAVE_FOR_TESTING='" + pipe_ + "' "; }
  // Whether the save got there before the test's time ran out.
  bool awaitHeld() const {
    const int fd = ::open(pipe_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    pollfd said{fd, POLLIN, 0};
    const int left = static_cast<int>(testtime::secondsLeft().count() * 1000);
    char byte = 0;
    const bool held = ::poll(&said, 1, left) == 1 && ::read(fd, &byte, 1) == 1;
    ::close(fd);
    return held;
  }
  void letGo() const {
    callGuarded("letting the held save go on", [this] {
      const int fd = ::open(pipe_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    });
  }

 private:
  std::string pipe_;
};

std::size_t blocksIn(const std::string& path) {
  const std::string text = readWholeFile(path);
  std::size_t count = 0;
  for (std::size_t at = text.find("sim name:"); at != std::string::npos; at = text.find("sim name:", at + 1)) ++count;
  return count;
}

}  // namespace

// Another user's append let in while an append is held before its rename, by a folder
// whose access changed so that the other could not open the lock file and replaced it:
// the held append starts again under the new lock and reads the file again, and every
// block of the three appends is in it. The held one renamed what it built before the
// other's block came, which was lost with both saying they had saved. Held past its
// last look at the lock file, the held append renames what it built, and the other
// reads the file only after: it read it at once, and renamed it without the held one's
// block.
TEST(ConsoleSaveLock, AnAppendWhoseLockFileWasReplacedMeanwhileLosesNoBlock) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users and change folders' access";
  const bool lists = std::system("command -v setfacl >/dev/null 2>&1") == 0;
  constexpr uid_t kCid = 1003;
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  // Three points: what the analysis of an append needs.
  ASSERT_EQ(console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 10 0 0; ADD_SCANPOINT 20 0 0; "
                              "SIM run.qvx;")
                .status,
            0);
  shareWithOtherUsers(console);
  const struct {
    const char* name;
    std::string change;  // the folder's, as root
    std::string other;   // who appends meanwhile
    bool renaming;       // held past its last look at the lock file
  } cases[] = {
      {"the folder's group may write it now", "chmod 0775", as(kBob, kLab), false},
      {"a user added to the folder's access list", "setfacl -m u:" + std::to_string(kCid) + ":rwx", as(kCid, kCid),
       false},
      {"the group may write it now, the held append renaming", "chmod 0775", as(kBob, kLab), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!lists && c.change.rfind("setfacl", 0) == 0) GTEST_SKIP() << "setfacl (package acl) is not installed";
    const std::string name = "d" + std::to_string(&c - cases);
    const std::string folder = makeFolder(console, name, kAnn, kLab, 0755);
    const std::string append = "LOAD run.qvx; EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF \"" + name + "/shared.txt\";";
    console.setEnvironment(as(kAnn, kLab));
    const ConsoleResult made = console.runScript(append);  // the lock file only 1001 may open
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    ASSERT_EQ(::chmod(console.file(name + "/shared.txt").c_str(), 0666), 0);

    const HeldSave hold(console.programFolder().file("hold"));
    console.write("held.txt", append);
    int firstStatus = -1;
    std::thread runner([&] {
      const std::string command = "cd '" + console.work().path() + "' && QUIVEX_PROGRAM_DIR='" +
                                  console.programFolder().path() + "' " + hold.environment() +
                                  (c.renaming ? "QUIVEX_HOLD_SAVE_STAGE_FOR_TESTING=renaming " : "") + as(kAnn, kLab) + "'" +
                                  ConsoleRun::executable(false) + "' held.txt >'" +
                                  console.programFolder().file("held.out") + "' 2>&1";
      const int raw = std::system(command.c_str());
      firstStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    });
    const bool wasHeld = hold.awaitHeld();
    EXPECT_TRUE(wasHeld) << "the first append did not reach its rename";
    struct stat held {};
    EXPECT_EQ(::stat((folder + "/.quivex.lock").c_str(), &held), 0);
    ASSERT_EQ(std::system((c.change + " '" + folder + "'").c_str()), 0);
    console.setEnvironment(c.other);
    ConsoleResult second;
    if (c.renaming) {
      std::thread other([&] { second = console.runScript(append); });
      // The other holds the lock file it put in place of the held one's: let the held
      // append rename now.
      const auto replacedAndHeld = [&] {
        struct stat now {};
        return ::stat((folder + "/.quivex.lock").c_str(), &now) == 0 && now.st_ino != held.st_ino &&
               Platform::fileIsLocked(now.st_dev, now.st_ino);
      };
      while (!replacedAndHeld() && testtime::secondsLeft().count() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (wasHeld) hold.letGo();
      other.join();
    } else {
      second = console.runScript(append);
      if (wasHeld) hold.letGo();
    }
    runner.join();
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(second.err, "") << "the other user's append waited";
    EXPECT_EQ(firstStatus, 0) << readWholeFile(console.programFolder().file("held.out"));
    EXPECT_EQ(blocksIn(console.file(name + "/shared.txt")), 3u);
  }
}

// A folder whose mode or access list no longer lets a user write it: the lock file that
// user's save made before, or that still gives everyone its access, lets that user hold
// up no save of the folder's writers. They waited for as long as the other held it.
TEST(ConsoleSaveLock, NobodyWhoMayNoLongerWriteTheFolderHoldsUpASave) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users and change folders' access";
  const bool lists = std::system("command -v setfacl >/dev/null 2>&1") == 0;
  constexpr uid_t kCid = 1003;
  const std::string bob = std::to_string(kBob);
  const struct {
    const char* name;
    mode_t mode;          // the folder's, of 1001
    std::string before;   // what lets 1002 write it, as root
    std::string after;    // what takes that away
    uid_t holder;         // who then takes the lock as another program does
  } cases[] = {
      {"everyone's folder made the owner's, held by a third user", 0777, "true", "chmod 0755", kCid},
      {"everyone's folder made the owner's, held by the maker", 0777, "true", "chmod 0755", kBob},
      {"a user taken off the access list", 0755, "setfacl -m u:" + bob + ":rwx", "setfacl -x u:" + bob, kBob},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!lists && c.before.rfind("setfacl", 0) == 0) GTEST_SKIP() << "setfacl (package acl) is not installed";
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    shareWithOtherUsers(console);
    const std::string folder = makeFolder(console, "d", kAnn, kAnn, c.mode);
    ASSERT_EQ(std::system((c.before + " '" + folder + "'").c_str()), 0);
    console.setEnvironment(as(kBob, kBob));
    ConsoleResult result = console.runScript(kRun + "SIM d/bob.qvx;");  // the lock file 1002's
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    ASSERT_EQ(std::system((c.after + " '" + folder + "'").c_str()), 0);

    FileLockHolder holder(std::string(folder) + "/.quivex.lock", FileLockHolder::Kind::Exclusive, c.holder, c.holder);
    console.setEnvironment(as(kAnn, kAnn));
    result = runWhileHeld(console, kRun + "SIM d/r.qvx;", holder);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "") << "the owner's save waited";
    EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(console.file("d/r.qvx")));
    holder.letGo();
    // Nor can they take it later.
    FileLockHolder later(std::string(folder) + "/.quivex.lock", FileLockHolder::Kind::Exclusive, c.holder, c.holder);
    EXPECT_FALSE(later.holds());
  }
}

// What a user writes into the lock file of a folder everyone may write (0666 there), or
// another name given to it, stops no save of others: whoever may take its name (its
// owner, root) replaces it, and another user's save is refused before the run, naming
// who may remove it. A plain process id that another program wrote serves as the lock
// file. Every save there was refused, root's and the owner's too, and a plain id too.
TEST(ConsoleSaveLock, WhatAUserWritesIntoALockFileStopsNoSaveOfOthers) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users";
  constexpr uid_t kCid = 1003;
  const std::string refused = kNotSaved +
                              "cannot save \"scratch/r.qvx\": cannot lock the folder \"scratch\": its lock file "
                              "\".quivex.lock\" belongs to " +
                              nameOf(kBob) + " and ";
  const std::string onlyBob = ": only " + nameOf(kBob) + " or root may remove it\n";
  const struct {
    const char* name;
    std::string written;  // by 1003, in the scratch folder
    std::string saver;    // empty: root
    std::string out;      // empty: saved
  } cases[] = {
      {"a word, saved by root", "echo hi > .quivex.lock", "", ""},
      {"a word, saved by the lock file's owner", "echo hi > .quivex.lock", as(kBob, kBob), ""},
      {"a word, saved by another user", "echo hi > .quivex.lock", as(kAnn, kLab),
       refused + "holds something else than a lock" + onlyBob},
      {"another name, saved by the lock file's owner", "ln .quivex.lock keep", as(kBob, kBob), ""},
      {"another name, saved by another user", "ln .quivex.lock keep", as(kAnn, kLab),
       refused + "is also another file (it has 2 names)" + onlyBob},
      {"a plain process id, saved by another user", "printf 25246 > .quivex.lock", as(kAnn, kLab), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    shareWithOtherUsers(console);
    const std::string scratch = makeFolder(console, "scratch", 0, 0, 01777);
    console.setEnvironment(as(kBob, kBob));
    ConsoleResult result = console.runScript(kRun + "SIM scratch/bob.qvx;");  // the lock file 1002's
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    ASSERT_EQ(std::system((as(kCid, kCid) + "sh -c 'cd \"" + scratch + "\" && " + c.written + "'").c_str()), 0);
    const ino_t planted = statusOf(scratch + "/.quivex.lock").st_ino;

    console.setEnvironment(c.saver);
    emptyLog(console);
    result = console.runScript(kRun + "SIM scratch/r.qvx;");
    if (c.out.empty()) {
      EXPECT_EQ(result.status, 0) << result.out << result.err;
      EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(console.file("scratch/r.qvx")));
      const struct stat lock = statusOf(scratch + "/.quivex.lock");
      EXPECT_EQ(lock.st_nlink, 1u);
      EXPECT_EQ(lock.st_ino == planted, contains(c.name, "process id")) << "what was replaced";
      continue;
    }
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_FALSE(contains(console.log(), "Start simulation"));
    EXPECT_EQ(statusOf(scratch + "/.quivex.lock").st_ino, planted);
  }
}

// The wait names the process whose id the lock file holds only when it is one the
// system can have and that process holds the lock file: an id past 32 bits named the
// process its low bits gave.
TEST(ConsoleSaveLock, AWaitNamesAProcessOnlyByAnIdTheSystemCanHave) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(kRun + "SIM a.qvx;").status, 0);
  for (const bool tooLarge : {false, true}) {
    SCOPED_TRACE(tooLarge ? "an id past 32 bits" : "the holder's id");
    FileLockHolder holder(std::string(console.work().path()) + "/.quivex.lock", FileLockHolder::Kind::Exclusive);
    ASSERT_TRUE(holder.holds()) << holder.failure();
    const long long id = holder.pid() + (tooLarge ? (1LL << 32) : 0);
    ASSERT_TRUE(static_cast<bool>(std::ofstream(console.work().path() + "/.quivex.lock") << id));
    const ConsoleResult result = runWhileHeld(console, kRun + "SIM r.qvx;", holder);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err,
              waitLine(tooLarge ? "another program" : "process " + std::to_string(id), console.work().path()));
  }
}
