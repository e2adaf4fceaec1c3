#include "Platform/ReplaceFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/AsUser.h"
#include "support/FileLockHolder.h"
#include "support/GoneProcess.h"
#include "support/TempDir.h"

namespace {
bool write(const std::string& path, const std::string& text) {
  return Platform::replaceFileContents(path, std::ios::out | std::ios::binary,
                                       [&](std::ostream& out) { out << text; });
}

constexpr uid_t kOrdinaryUser = 65534;  // nobody

// As `setpriv --reuid=65534 --regid=65534 --clear-groups` runs a program.
std::string asOrdinaryUser(const std::function<std::string()>& what) {
  return asUser(kOrdinaryUser, kOrdinaryUser, {}, what);
}
}  // namespace

// A save through a link writes where the chain of links ends, a file there or still
// to come (a relative target read from its link's folder), and keeps every link; a
// chain that never ends is refused and left as it was.
TEST(ReplaceFile, ASaveThroughALinkWritesWhereItLeadsAndKeepsTheLink) {
  namespace fs = std::filesystem;
  TempDir dir;
  fs::create_directory(dir.file("sub"));
  ASSERT_TRUE(write(dir.file("real.txt"), "old"));
  fs::create_symlink(dir.file("real.txt"), dir.file("link.txt"));
  fs::create_symlink("coming.txt", dir.file("ahead.txt"));
  fs::create_symlink("../later.txt", dir.file("sub/up.txt"));
  fs::create_symlink("sub/up.txt", dir.file("chain.txt"));
  fs::create_symlink("loop.txt", dir.file("loop.txt"));
  const struct {
    std::string link;
    std::string written;  // empty: refused
  } cases[] = {
      {"link.txt", "real.txt"},
      {"ahead.txt", "coming.txt"},
      {"sub/up.txt", "later.txt"},
      {"chain.txt", "later.txt"},
      {"loop.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string link = dir.file(c.link);
    EXPECT_EQ(Platform::fileASaveWrites(link).empty(), c.written.empty());
    EXPECT_EQ(Platform::saveTargetProblem(link),
              c.written.empty() ? "\"" + link + "\" cannot be reached (Too many levels of symbolic links)" : "");
    std::string why;
    const bool written = Platform::replaceFileContents(
        link, std::ios::out, [&](std::ostream& out) { out << "through " << c.link; }, why);
    EXPECT_EQ(written, !c.written.empty()) << why;
    EXPECT_TRUE(fs::is_symlink(link));
    if (written) {
      EXPECT_EQ(readWholeFile(dir.file(c.written)), "through " + c.link);
    }
  }
  EXPECT_EQ(fs::read_symlink(dir.file("loop.txt")), "loop.txt");
}

// The folder judged is the one the save writes in: a link in a folder the user may not
// write to a file in one the user may is saved, beside its target; the other way round
// it is refused, naming the folder written.
TEST(ReplaceFile, TheFolderJudgedIsTheOneALinkLeadsTo) {
  namespace fs = std::filesystem;
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  fs::create_directory(dir.file("open"));
  fs::create_directory(dir.file("closed"));
  fs::permissions(dir.file("open"), fs::perms::all);
  fs::create_symlink("../open/r.qvx", dir.file("closed/out.qvx"));
  fs::create_symlink("../closed/r.qvx", dir.file("open/in.qvx"));
  fs::permissions(dir.file("closed"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  const std::string said = asOrdinaryUser([&] {
    std::string text;
    for (const char* name : {"closed/out.qvx", "open/in.qvx"}) {
      std::string why;
      const bool written = Platform::replaceFileContents(dir.file(name), std::ios::out,
                                                         [](std::ostream& out) { out << "run"; }, why);
      text += Platform::saveTargetProblem(dir.file(name)) + "|" + (written ? "written" : why) + "\n";
    }
    return text;
  });
  const bool root = ::geteuid() == 0;
  EXPECT_EQ(said, "|written\n" +
                      (root ? "the folder \"" + dir.file("open/../closed") + "\" is not writable (Permission denied)|"
                              "Permission denied\n"
                            : std::string("|written\n")));
  EXPECT_TRUE(fs::is_symlink(dir.file("closed/out.qvx")));
  EXPECT_EQ(readWholeFile(dir.file("open/r.qvx")), "run");
}

TEST(ReplaceFile, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
  TempDir dir;
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(write(dir.file("a.txt"), "x"));
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  ASSERT_EQ(::chmod(dir.file("a.txt").c_str(), 0640), 0);
  ASSERT_TRUE(write(dir.file("a.txt"), "y"));
  ASSERT_EQ(::stat(dir.file("a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(readWholeFile(dir.file("a.txt")), "y");
}

// A save's temporary is its owner's alone while it is written, however the old file,
// the umask or the folder would leave it (nobody else can open it meanwhile and go on
// reading it), and gets its final mode only once whole: the old file's, 0666 less the
// umask for a new file, or what the folder's default access list gives a new file.
TEST(ReplaceFile, ATemporaryIsItsOwnersAloneUntilItIsWhole) {
  const bool lists = std::system("command -v setfacl >/dev/null 2>&1") == 0;
  const struct {
    const char* what;
    mode_t old;  // 0: a new file
    mode_t umask;
    const char* defaults;  // setfacl's
    mode_t final;
  } cases[] = {
      {"a file others may read, replaced", 0644, 022, "", 0644},
      {"a new file", 0, 022, "", 0644},
      {"a new file under a private umask", 0, 077, "", 0600},
      {"a new file in a folder whose default list lets others read", 0, 077, "d:u::rw,d:g::r,d:o::r", 0644},
  };
  // The cases that cannot run are said in the test's result, once the others ran.
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (*c.defaults) {
      if (!lists) {
        skipped += std::string(c.what) + ": setfacl (package acl) is not installed; ";
        continue;
      }
      if (std::system(("setfacl -m " + std::string(c.defaults) + " '" + dir.path() + "' 2>/dev/null").c_str()) != 0) {
        skipped += std::string(c.what) + ": the file system keeps no access lists; ";
        continue;
      }
    }
    const std::string target = dir.file("a.txt");
    if (c.old) {
      dir.write("a.txt", "old");
      ASSERT_EQ(::chmod(target.c_str(), c.old), 0);
    }
    // What the writer finds of its own temporary: the modes of the files of the folder
    // the process has open (but the old file, which its save holds), and of those others
    // could open by name.
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    std::vector<mode_t> seen;
    const auto look = [&] {
      namespace fs = std::filesystem;
      for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string opened = fs::read_symlink(entry.path(), error).string();
        struct stat info {};
        if (!error && opened.rfind(dir.path() + "/", 0) == 0 && ::stat(entry.path().c_str(), &info) == 0 &&
            S_ISREG(info.st_mode) && !(replacing && info.st_ino == old.st_ino))
          seen.push_back(info.st_mode & 07777);
      }
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (name != "a.txt" && ::stat(entry.path().c_str(), &info) == 0)
          seen.push_back(info.st_mode & 07777);
      }
    };
    const mode_t mask = ::umask(c.umask);
    const bool written = Platform::replaceFileContents(target, std::ios::out, [&](std::ostream& out) {
      out << "new";
      out.flush();
      look();
    });
    ::umask(mask);
    ASSERT_TRUE(written);
    ASSERT_FALSE(seen.empty()) << "the writer found no temporary";
    for (const mode_t mode : seen) EXPECT_EQ(mode, 0600u);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.final);
    EXPECT_EQ(readWholeFile(target), "new");
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// In a sticky folder everyone may write (as /tmp), anyone may plant a link: a save
// follows one there only when it is the saver's own or the folder owner's, as the
// kernel does, and otherwise refuses before the work, naming the link and its owner.
TEST(ReplaceFile, ALinkOthersPlantedInAFolderEveryoneMayWriteIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make links of other users";
  namespace fs = std::filesystem;
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string home = dir.file("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(::chown(home.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
  const std::string precious = home + "/precious.qvx";
  constexpr uid_t kColleague = 65533;
  const struct {
    const char* what;
    uid_t linkOwner;
    mode_t folder;
    bool followed;
  } cases[] = {
      {"a colleague's link in a sticky folder", kColleague, 01777, false},
      {"the saver's own link there", kOrdinaryUser, 01777, true},
      {"the folder owner's link there", 0, 01777, true},
      {"a colleague's link in a folder without the sticky bit", kColleague, 0777, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("home/precious.qvx", "precious");
    ASSERT_EQ(::chown(precious.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    const std::string folder = dir.file("scratch" + std::to_string(&c - cases));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
    const std::string link = folder + "/out.qvx";
    ASSERT_EQ(::symlink(precious.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    const std::string refusal = c.followed ? std::string()
                                           : "\"" + link + "\" is a link of " + std::to_string(kColleague) +
                                                 "'s in the folder \"" + folder +
                                                 "\", which everyone may write: links there are followed only when "
                                                 "they are the folder owner's or your own";
    EXPECT_EQ(asOrdinaryUser([&] { return Platform::saveTargetProblem(link); }), refusal);
    EXPECT_EQ(asOrdinaryUser([&] {
                std::string failure;
                return Platform::replaceFileContents(link, std::ios::out, [](std::ostream& out) { out << "new"; },
                                                     failure)
                           ? std::string()
                           : failure;
              }),
              refusal);
    EXPECT_EQ(readWholeFile(precious), c.followed ? "new" : "precious");
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

TEST(ReplaceFile, ExceptionsPassThroughAndRemoveTheTemporary) {
  TempDir dir;
  ASSERT_TRUE(write(dir.file("a.txt"), "old"));
  EXPECT_THROW(Platform::replaceFileContents(dir.file("a.txt"), std::ios::out,
                                             [](std::ostream& out) {
                                               out << "half";
                                               throw std::runtime_error("stop");
                                             }),
               std::runtime_error);
  EXPECT_EQ(readWholeFile(dir.file("a.txt")), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// A save killed between making its temporary and renaming it leaves the temporary:
// the next save of that file removes those of other processes that no save holds any
// more (whether their process is gone, a zombie or its id reused), and only those: a
// save going on holds its own temporaries until it is over. Another file's are not
// its to touch.
TEST(ReplaceFile, TheNextSaveOfAFileRemovesItsTemporariesThatNobodyHolds) {
  TempDir dir;
  const std::string gone = goneProcessId();
  ASSERT_NE(gone, "-1");
  const std::string stale = dir.write("a.txt.tmp" + gone + "_0", "half");
  const std::string reused = dir.write("a.txt.tmp1_3", "left by a process whose id another one has now");
  const std::string own = dir.write("a.txt.tmp" + std::to_string(::getpid()) + "_99999", "this process's");
  const std::string otherFile = dir.write("b.txt.tmp" + gone + "_0", "half of b");
  const std::string notOne = dir.write("a.txt.tmp" + gone + "_x", "a user's file");
  const std::string held = dir.write("a.txt.tmp" + gone + "_1", "being written");
  const FileLockHolder holding(held);
  ASSERT_TRUE(holding.holds()) << holding.failure();
  ASSERT_TRUE(write(dir.file("a.txt"), "whole"));
  for (const std::string& gone : {stale, reused}) EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
  for (const std::string& kept : {own, notOne, held, otherFile}) EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
  EXPECT_EQ(readWholeFile(dir.file("a.txt")), "whole");
}

// At start the program clears its own folders of every file's stale temporaries: those
// that no save holds.
TEST(ReplaceFile, AFolderIsClearedOfTheTemporariesOfGoneProcessesOfAnyFile) {
  TempDir dir;
  const std::string gone = goneProcessId();
  ASSERT_NE(gone, "-1");
  const std::string self = std::to_string(::getpid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"a.txt.tmp" + gone + "_0", true},
      {"Runtime_Settings_Defaults.dat.tmp" + gone + "_12", true},
      {"x.tmp1.tmp" + gone + "_3", true},  // the last mark counts
      {"a.txt.tmp1_0", true},              // a running process's, that no save holds
      {"a.txt.tmp" + self + "_0", false},  // this process's own
      {".tmp" + gone + "_0", false},       // the temporary of no file
      {"a.txt.tmp" + gone + "_", false},
      {"a.txt.tmp" + gone, false},
      {"a.txt.tmp" + gone + "_0x", false},
      {"temp_0_3.tmp", false},  // a swap file
  };
  for (const auto& c : cases) dir.write(c.name, "half");
  std::filesystem::create_directory(dir.file("b.txt.tmp" + gone + "_0"));  // only files go
  Platform::removeStaleSaveTemporaries(dir.path());
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("b.txt.tmp" + gone + "_0")));
  Platform::removeStaleSaveTemporaries(dir.file("no such folder"));  // nothing to do, no failure
}

TEST(ReplaceFile, FailuresSayWhatTheSystemSaid) {
  TempDir dir;
  const auto failure = [](const std::string& path) {
    std::string why;
    const bool written = Platform::replaceFileContents(path, std::ios::out,
                                                       [](std::ostream& out) { out << std::string(1 << 16, 'x'); }, why);
    return written ? std::string("written") : why;
  };
  EXPECT_EQ(failure("/dev/full"), "No space left on device");
  EXPECT_EQ(failure(dir.file("missing/a.txt")), "No such file or directory");
  EXPECT_EQ(failure(dir.path()), "Is a directory");
}

// A device or a pipe is written as it is; a named pipe that no program reads fails at
// once instead of holding the writer until a reader comes (here, 5 s later).
TEST(ReplaceFile, DevicesAndPipesAreWrittenAsTheyAreUnlessNothingReadsThem) {
  TempDir dir;
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string why;
  EXPECT_TRUE(Platform::replaceFileContents("/dev/null", std::ios::out, [](std::ostream& out) { out << "x"; }, why))
      << why;

  std::atomic<bool> returned{false};
  std::thread lateReader([&] {
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!returned && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (returned) return;
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // lets a waiting writer go on
    while (!returned) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (fd >= 0) ::close(fd);
  });
  const auto start = std::chrono::steady_clock::now();
  const bool written =
      Platform::replaceFileContents(pipe, std::ios::out, [](std::ostream& out) { out << "table\n"; }, why);
  const auto waited = std::chrono::steady_clock::now() - start;
  returned = true;
  lateReader.join();
  EXPECT_FALSE(written);
  EXPECT_EQ(why, "no program reads the named pipe");
  EXPECT_LT(waited, std::chrono::seconds(4));

  // With a reader (here this test, for reading and writing so that its open waits for
  // nobody), the pipe gets every byte, appended or not, and no file is made beside it.
  const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const std::ios::openmode mode : {std::ios::out | std::ios::trunc, std::ios::out | std::ios::app})
    EXPECT_TRUE(Platform::replaceFileContents(pipe, mode, [](std::ostream& out) { out << "table\n"; }, why)) << why;
  std::string received(64, '\0');
  const ssize_t count = ::read(reader, &received[0], received.size());
  received.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  ::close(reader);
  EXPECT_EQ(received, "table\ntable\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(ReplaceFile, SaveTargetsAreCheckedBeforeTheWork) {
  TempDir dir;
  dir.write("file.txt", "x");
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("loop", dir.file("loop"));
  const std::string longName(PATH_MAX, 'd');
  const struct {
    std::string path;
    std::string problem;
  } cases[] = {
      {dir.file("new.qvx"), ""},
      {dir.file("file.txt"), ""},
      {"relative-name-in-the-working-folder.qvx", ""},
      {dir.file("missing/a.qvx"), "the folder \"" + dir.file("missing") + "\" does not exist"},
      {dir.file("file.txt/a.qvx"), "\"" + dir.file("file.txt") + "\" is not a folder"},
      // Only a folder that is not there does not exist; for the others the system says why.
      {dir.file("file.txt/sub/a.qvx"),
       "the folder \"" + dir.file("file.txt/sub") + "\" cannot be reached (Not a directory)"},
      {dir.file("loop/a.qvx"),
       "the folder \"" + dir.file("loop") + "\" cannot be reached (Too many levels of symbolic links)"},
      {dir.file(longName + "/a.qvx"), "the folder \"" + dir.file(longName) + "\" cannot be reached (File name too long)"},
      {dir.file("folder"), "\"" + dir.file("folder") + "\" is a folder"},
      {dir.file("pipe"), "\"" + dir.file("pipe") + "\" is not a regular file"},
      {"", "no file name"},
  };
  for (const auto& c : cases) EXPECT_EQ(Platform::saveTargetProblem(c.path), c.problem) << c.path;
}

// The save's temporary adds ".tmp<pid>_<n>" to the name: a name the folder takes may
// still be one no save can write, which the check finds by making that temporary.
// It leaves nothing behind.
TEST(ReplaceFile, ASaveTargetIsTriedWithTheSavesOwnTemporary) {
  TempDir dir;
  const std::string kept = dir.write("kept.txt", "x");
  EXPECT_EQ(Platform::saveTargetProblem(kept), "");
  const std::string longName = dir.file(std::string(250, 'x'));
  const std::string problem = Platform::saveTargetProblem(longName);
  EXPECT_EQ(problem.rfind("the temporary file \"" + longName + ".tmp" + std::to_string(::getpid()) + "_", 0), 0u)
      << problem;
  EXPECT_NE(problem.find("that the save writes first cannot be created (File name too long)"), std::string::npos)
      << problem;
  EXPECT_FALSE(write(longName, "y"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(readWholeFile(kept), "x");
}

// Whether the old file may be replaced is judged from its status: an immutable file
// may not (root may not either), and the check leaves it as it was. Only root, on a
// file system that keeps the flag, can make one.
TEST(ReplaceFile, AnImmutableSaveTargetIsRefused) {
  TempDir dir;
  const std::string locked = dir.write("locked.qvx", "x");
  const int fd = ::open(locked.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (immutable) {
    flags |= FS_IMMUTABLE_FL;
    immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (!immutable) {
    const int error = errno;
    ::close(fd);
    GTEST_SKIP() << "the immutable flag could not be set on " << locked << " (" << std::strerror(error) << ")";
  }
  EXPECT_EQ(Platform::saveTargetProblem(locked), "\"" + locked + "\" cannot be replaced (Operation not permitted)");
  flags &= ~FS_IMMUTABLE_FL;
  EXPECT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
  ::close(fd);
  EXPECT_EQ(Platform::saveTargetProblem(locked), "");
  EXPECT_EQ(readWholeFile(locked), "x");
}

// Refusals an ordinary user meets and root does not: checked in a run as root and in
// one as an ordinary user alike.
TEST(ReplaceFile, AFolderTheUserMayNotWriteIsRefused) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string closed = dir.file("closed");
  ASSERT_EQ(::mkdir(closed.c_str(), 0555), 0);
  EXPECT_EQ(asOrdinaryUser([&] { return Platform::saveTargetProblem(closed + "/a.qvx"); }),
            "the folder \"" + closed + "\" is not writable (Permission denied)");
}

// Only the file's or the folder's owner may take the name of a file in a sticky folder
// (/tmp), writable as the file may be; only root can give the file another owner here.
TEST(ReplaceFile, AnotherUsersFileInAStickyFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file another user owns";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string shared = dir.file("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string theirs = dir.write("shared/theirs.qvx", "x");
  ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
  EXPECT_EQ(asOrdinaryUser([&] { return Platform::saveTargetProblem(theirs); }),
            "\"" + theirs + "\" cannot be replaced (Operation not permitted)");
  EXPECT_EQ(readWholeFile(theirs), "x");
}

// The save-target check removes nothing. A folder that took the file's name between the
// check's look and its probe was removed by a probe through rmdir when it was empty.
TEST(ReplaceFile, TheSaveTargetCheckRemovesNothing) {
  TempDir dir;
  // The name flips between a file and an empty folder; a folder the check removed is
  // found gone when its maker removes it.
  const std::string path = dir.file("flip.qvx");
  std::atomic<bool> done{false};
  std::atomic<int> removed{0};
  const auto hold = [] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (std::chrono::steady_clock::now() < until) {
    }
  };
  std::thread flipper([&] {
    while (!done) {
      const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (file >= 0) ::close(file);
      hold();
      ::unlink(path.c_str());
      if (::mkdir(path.c_str(), 0700) != 0) continue;
      hold();
      if (::rmdir(path.c_str()) != 0 && errno == ENOENT) ++removed;
    }
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (removed == 0 && std::chrono::steady_clock::now() < end) Platform::saveTargetProblem(path);
  done = true;
  flipper.join();
  EXPECT_EQ(removed, 0);
}

// A folder that lets a user rename over a file does not make the file the user's to
// replace: a file the process may not write (judged with its effective ids) is refused
// by the check and by the save, in the system's words, and left as it was. One it may
// write is saved and keeps its mode, even a mode that keeps its owner from writing: the
// temporary, the user's own, gets that mode only once it is written. Root writes them all.
TEST(ReplaceFile, AFileTheProcessMayNotWriteIsNotReplaced) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);  // not sticky
  const bool root = ::geteuid() == 0;
  const std::string denied = "Permission denied";
  const struct {
    std::string name;
    mode_t mode;
    bool theirs;  // owned by another user than the one saving
    bool refused;
  } cases[] = {
      {"mine-readonly.qvx", 0444, false, true},
      {"theirs-private.qvx", 0600, true, true},
      {"mine.qvx", 0640, false, false},
      {"theirs-others-write.qvx", 0466, true, false},  // others may write it, its owner may not
  };
  std::vector<std::string> names;
  std::string expected;
  for (const auto& c : cases) {
    if (c.theirs && !root) continue;  // only root makes another user's file
    const std::string path = dir.write(c.name, "old");
    if (root && !c.theirs) {
      ASSERT_EQ(::chown(path.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    names.push_back(c.name);
    expected += c.refused ? "cannot replace \"" + path + "\" (" + denied + ")|" + denied + "\n" : "|written\n";
  }
  std::filesystem::create_symlink("mine-readonly.qvx", dir.file("link.qvx"));
  names.push_back("link.qvx");
  expected += "cannot replace \"" + dir.file("link.qvx") + "\" (" + denied + ")|" + denied + "\n";

  const std::string said = asOrdinaryUser([&] {
    std::string text;
    for (const std::string& name : names) {
      std::string why;
      text += Platform::saveTargetProblem(dir.file(name)) + "|";
      const bool written = Platform::replaceFileContents(
          dir.file(name), std::ios::out, [](std::ostream& out) { out << "new"; }, why);
      text += (written ? std::string("written") : why) + "\n";
    }
    return text;
  });
  EXPECT_EQ(said, expected);
  for (const auto& c : cases) {
    if (c.theirs && !root) continue;
    struct stat info {};
    ASSERT_EQ(::stat(dir.file(c.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(readWholeFile(dir.file(c.name)), c.refused ? "old" : "new") << c.name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(names.size()));

  if (!root) return;
  const std::string readonly = dir.file("mine-readonly.qvx");
  EXPECT_EQ(Platform::saveTargetProblem(readonly), "");
  ASSERT_TRUE(write(readonly, "root's"));
  EXPECT_EQ(readWholeFile(readonly), "root's");
  struct stat info {};
  ASSERT_EQ(::stat(readonly.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
}

// A replaced file keeps its owner and group where the saving process may give them
// (root: both; a member of the old group: the group), and its mode after them, set-id
// bits too, which a change of owner clears. Where the owner cannot be kept, the save
// goes on only when the old owner keeps their access through the group kept; else it
// is refused, by the check and by the save, saying whose the new file would be, and
// the old file stays as it was. The users: root, nobody (65534) saving, daemon (1),
// whose own group is daemon (1) and who is no member of bin (2), as the colleague.
TEST(ReplaceFile, AReplacedFileKeepsItsOwnersAccess) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of other users and save as them";
  constexpr uid_t kColleague = 1;
  constexpr gid_t kColleaguesGroup = 1;
  constexpr gid_t kOtherGroup = 2;
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const struct {
    std::string name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t folderMode;           // a folder of the file's group, without set-group-id
    uid_t saver;                 // root or nobody
    std::vector<gid_t> groups;   // nobody's supplementary groups
    std::string refusal;         // empty: saved
  } cases[] = {
      {"users.qvx", kOrdinaryUser, kOrdinaryUser, 0600, 0755, 0, {}, ""},
      {"users-program", kOrdinaryUser, kOrdinaryUser, 06750, 0755, 0, {}, ""},
      {"colleagues.txt", kColleague, kColleaguesGroup, 0660, 0775, kOrdinaryUser, {kColleaguesGroup}, ""},
      {"everyones.txt", kColleague, kColleaguesGroup, 0666, 0777, kOrdinaryUser, {}, ""},
      {"locked-out.txt", kColleague, kOtherGroup, 0660, 0775, kOrdinaryUser, {kOtherGroup},
       "the new file would belong to nobody and the group bin, and its owner daemon would lose the access they have "
       "to it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.file(c.name + ".d");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), 0, c.group), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const std::string path = dir.write(c.name + ".d/" + c.name, "old");
    ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const std::string said = asUser(c.saver, c.saver, c.groups, [&] {
      std::string why;
      const std::string problem = Platform::saveTargetProblem(path);
      const bool written = Platform::replaceFileContents(path, std::ios::out,
                                                         [](std::ostream& out) { out << "new"; }, why);
      return problem + "|" + (written ? std::string("written") : why);
    });
    EXPECT_EQ(said, c.refusal.empty() ? "|written" : "cannot replace \"" + path + "\": " + c.refusal + "|" + c.refusal);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    const bool replaced = c.refusal.empty();
    const bool groupKept = c.saver == 0 || std::count(c.groups.begin(), c.groups.end(), c.group) > 0;
    EXPECT_EQ(info.st_uid, replaced && c.saver != 0 ? c.saver : c.owner);
    EXPECT_EQ(info.st_gid, replaced && !groupKept ? c.saver : c.group);
    EXPECT_EQ(readWholeFile(path), replaced ? "new" : "old");
    // The owner reads and writes it as before.
    EXPECT_EQ(asUser(c.owner, c.owner, {}, [&] {
                const int fd = ::open(path.c_str(), (c.mode & 0200) ? O_RDWR : O_RDONLY);
                if (fd < 0) return std::string(std::strerror(errno));
                ::close(fd);
                return std::string("opened");
              }),
              "opened");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  }
}
