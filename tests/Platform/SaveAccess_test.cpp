// Who may reach a saved file afterwards, and what a save writes into where others may
// plant files: a replaced file keeps its group, access list and attributes, read from
// the file it replaces, and a pipe or a device another user planted in a sticky folder
// receives nothing.

#include "Platform/ReplaceFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "support/AsUser.h"
#include "support/BindfsMount.h"
#include "support/FolderEntries.h"
#include "support/TempDir.h"
#include "support/UserNames.h"

namespace {

// Users of the lab: ann and bob share the main group 5000, cid is of another group;
// 6000 is a project's group that ann is not in.
constexpr uid_t kAnn = 1001;
constexpr uid_t kBob = 1002;
constexpr uid_t kCid = 1003;
constexpr gid_t kLab = 5000;
constexpr gid_t kProject = 6000;

bool hasSetfacl() { return std::system("command -v setfacl >/dev/null 2>&1") == 0; }

// What a command printed on its standard output.
std::string outputOf(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
    ::pclose(pipe);
  }
  return text;
}

// The file's access list as getfacl writes it, without its header.
std::string accessListText(const std::string& path) {
  return outputOf("getfacl --omit-header --numeric '" + path + "' 2>/dev/null");
}

// How user (of group, and of the supplementary groups given) may open path: "rw", "r",
// "w" or "no".
std::string openingAs(uid_t user, gid_t group, const std::string& path, const std::vector<gid_t>& groups = {}) {
  return asUser(user, group, groups, [&] {
    for (const auto& way :
         {std::make_pair(O_RDWR, "rw"), std::make_pair(O_RDONLY, "r"), std::make_pair(O_WRONLY, "w")}) {
      const int fd = ::open(path.c_str(), way.first | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        return std::string(way.second);
      }
    }
    return std::string("no");
  });
}

// A save of text into path as user, with the check that comes before it: "problem|failure",
// each empty when there was none.
std::string savedAs(uid_t user, gid_t group, const std::vector<gid_t>& groups, const std::string& path) {
  return asUser(user, group, groups, [&] {
    std::string failure;
    const std::string problem = Platform::saveTargetProblem(path);
    Platform::replaceFileContents(path, std::ios::out, [](std::ostream& out) { out << "new"; }, failure);
    return problem + "|" + failure;
  });
}

}  // namespace

// A save keeps the old file's access list, which its mode bits do not show (660 before
// and after), and its other attributes; a file without a list gets none, whatever the
// folder's defaults would give a new one. The list was dropped (cid lost the file, the
// group 5000 gained it) and the folder's defaults given instead.
TEST(SaveAccess, ASavedFileKeepsItsAccessListAndAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can save as other users";
  if (!hasSetfacl()) GTEST_SKIP() << "setfacl (package acl) is not installed";
  const struct {
    const char* what;
    mode_t mode;             // the old file's before its list
    const char* fileList;    // setfacl's, on the old file
    const char* folderList;  // setfacl's, on the folder
    std::string cid;         // how cid may open it after the save
    std::string bob;         // how bob may
  } cases[] = {
      {"a list that lets one more user read and write", 0600, "u:1003:rw", "", "rw", "no"},
      {"no list, in a folder whose defaults let a user write", 0640, "", "d:u:1003:rw,d:g::rw,d:m::rw", "no", "r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir.file("d");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), kAnn, kLab), 0);
    const std::string path = dir.write("d/c.qvx", "old");
    ASSERT_EQ(::chown(path.c_str(), kAnn, kLab), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    // The defaults come after the file, which they would have given a list.
    if (*c.folderList) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.folderList) + " '" + folder + "' 2>/dev/null").c_str()), 0)
          << "the file system keeps no access lists";
    }
    if (*c.fileList) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.fileList) + " '" + path + "'").c_str()), 0);
    }
    const char note[] = "sample 7, tilted";
    ASSERT_EQ(::setxattr(path.c_str(), "user.note", note, sizeof note - 1, 0), 0) << std::strerror(errno);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::string listBefore = accessListText(path);

    EXPECT_EQ(savedAs(kAnn, kLab, {}, path), "|");
    EXPECT_EQ(readWholeFile(path), "new");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(accessListText(path), listBefore);
    char kept[64] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.note", kept, sizeof kept), static_cast<ssize_t>(sizeof note - 1));
    EXPECT_STREQ(kept, note);
    EXPECT_EQ(openingAs(kCid, kCid, path), c.cid);
    EXPECT_EQ(openingAs(kBob, kLab, path), c.bob);
    EXPECT_EQ(openingAs(kAnn, kLab, path), "rw");
  }
}

// A save that cannot keep the owner (a user the list lets write another's file) is
// refused before anything runs when the owner would lose through the list what owning
// gave them: the group's entry gives daemon, its owner, only reading. The mode bits
// (660: the list's mask) said daemon's group could write, and the save went on,
// dropping the list.
TEST(SaveAccess, ASaveThatTakesTheOwnersAccessThroughTheListIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of other users and save as them";
  if (!hasSetfacl()) GTEST_SKIP() << "setfacl (package acl) is not installed";
  constexpr uid_t kDaemon = 1;  // whose own group is daemon (1)
  constexpr uid_t kNobody = 65534;
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string folder = dir.file("d");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.c_str(), 0, kDaemon), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
  const std::string path = dir.write("d/c.qvx", "old");
  ASSERT_EQ(::chown(path.c_str(), kDaemon, kDaemon), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(std::system(("setfacl -m u:65534:rw,u:1003:rw,g::r '" + path + "' 2>/dev/null").c_str()), 0)
      << "the file system keeps no access lists";
  const std::string listBefore = accessListText(path);
  const std::string refusal =
      "the new file would belong to nobody and the group daemon, and its owner daemon would lose the access they "
      "have to it";
  EXPECT_EQ(savedAs(kNobody, kNobody, {kDaemon}, path), "cannot replace \"" + path + "\": " + refusal + "|" + refusal);
  EXPECT_EQ(readWholeFile(path), "old");
  EXPECT_EQ(accessListText(path), listBefore);
}

// In a sticky folder others may write, anyone may plant a named pipe for another's
// export to write into and read it: a save writes in place only into the saver's own
// and the folder owner's, as the kernel opens them there, and refuses another's
// before it writes, naming it and its owner. The colleague got the table.
TEST(SaveAccess, APipeAColleaguePlantedInAStickyFolderReceivesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of other users and save as them";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const struct {
    const char* what;
    mode_t folderMode;
    uid_t pipeOwner;
    bool written;
  } cases[] = {
      {"a colleague's pipe in a sticky folder everyone may write", 01777, kBob, false},
      {"a colleague's pipe in a sticky folder the group may write", 01770, kBob, false},
      {"the saver's own pipe there", 01777, kAnn, true},
      {"the folder owner's pipe there", 01777, 0, true},
      {"a colleague's pipe in a folder without the sticky bit", 0777, kBob, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.file("scr" + std::to_string(&c - cases));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), 0, kLab), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const std::string pipe = folder + "/out.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0622), 0);
    ASSERT_EQ(::chown(pipe.c_str(), c.pipeOwner, kLab), 0);
    ASSERT_EQ(::chmod(pipe.c_str(), 0622), 0);
    // The reader: open for reading and writing, so that it waits for nobody.
    const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::string refusal = c.written ? std::string()
                                          : "\"" + pipe + "\" is a named pipe of " + userName(c.pipeOwner) +
                                                "'s in the folder \"" + folder +
                                                "\", which others may write: pipes and devices there are written "
                                                "only when they are the folder owner's or your own";
    const std::string said = asUser(kAnn, kLab, {}, [&] {
      std::string failure;
      const std::string problem = Platform::inPlaceSaveProblem(pipe);
      Platform::replaceFileContents(pipe, std::ios::out | std::ios::app,
                                    [](std::ostream& out) { out << "ann's table\n"; }, failure);
      return problem + "|" + failure;
    });
    EXPECT_EQ(said, refusal + "|" + refusal);
    std::string received(64, '\0');
    const ssize_t count = ::read(reader, &received[0], received.size());
    received.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    ::close(reader);
    EXPECT_EQ(received, c.written ? "ann's table\n" : "");
  }
  // What the program's caller opened for it is written, wherever it is.
  EXPECT_EQ(Platform::inPlaceSaveProblem("/dev/stdout"), "");
  EXPECT_EQ(Platform::inPlaceSaveProblem("/dev/null"), "");
}

// A saved file keeps its group. Where the saver cannot give it that group (ann is not
// in 6000, the new file gets her 5000), the save goes on only where nobody's access
// changes: the members of either group (also those in a group the list names), everyone
// else and the users the list names open it as before. Otherwise it is refused before
// anything runs, saying who would lose or gain, and the file stays as it was; a member
// keeps the group. Only the old group's loss was judged: 0604 and 0606 were saved (6000
// gained reading, 5000 lost it), and so was the list's third group's case.
TEST(SaveAccess, ASaveThatCannotKeepTheGroupGoesOnOnlyWhereNobodysAccessChanges) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of other groups and save as other users";
  const bool lists = hasSetfacl();
  constexpr gid_t kThird = 7000;    // a group the list names
  constexpr gid_t kNoGroup = 7001;  // nobody's who matters here
  const std::string lab = groupName(kLab);
  const std::string project = groupName(kProject);
  const std::string third = groupName(kThird);
  const std::string loses = " would lose the access they have to it";
  const std::string gains = " would gain access they do not have to it";
  const std::string oldLosesNewGains = project + "'s members" + loses + ", and " + lab + "'s members" + gains;
  const std::string oldGainsNewLoses = project + "'s members" + gains + ", and " + lab + "'s members" + loses;
  const struct {
    const char* what;
    mode_t mode;
    const char* fileList;  // setfacl's, on the old file
    std::vector<gid_t> groups;
    std::string changes;  // after "the new file would belong to ...,"; empty: saved
  } cases[] = {
      {"the group shut out, everyone else may read", 0604, "", {}, oldGainsNewLoses},
      {"the group shut out, everyone else may write", 0606, "", {}, oldGainsNewLoses},
      {"the group may read", 0640, "", {}, oldLosesNewGains},
      {"the group may read and write", 0660, "", {}, oldLosesNewGains},
      {"the group may write, everyone else read", 0624, "", {},
       project + "'s members and " + lab + "'s members would lose the access they have to it and gain access they do "
       "not have"},
      {"the group may read through the access list", 0600, "u:1003:r,g::r", {}, oldLosesNewGains},
      {"the list gives the new group what the old one has", 0640, "g:5000:r", {}, project + "'s members" + loses},
      {"a third group the list names adds to the old group's", 0604, "g::r,g:7000:w", {},
       project + "'s members who are also in the group " + third + loses + ", and " + lab +
           "'s members who are also in the group " + third + gains},
      {"everyone may read", 0644, "", {}, ""},
      {"nobody but the owner has access", 0600, "", {}, ""},
      {"the list lets a user write, the group shut out", 0600, "u:1003:rw", {}, ""},
      {"the list gives both groups what the owning group has", 0640, "g:6000:r,g:5000:r", {}, ""},
      {"a group the saver is in", 0604, "", {kProject}, ""},
  };
  // Who opens the file how, as the kernel judges it: bob in these groups, and cid.
  const struct {
    const char* who;
    uid_t user;
    std::vector<gid_t> groups;
  } probes[] = {
      {"lab", kBob, {kLab}},
      {"project", kBob, {kProject}},
      {"both", kBob, {kLab, kProject}},
      {"lab and third", kBob, {kLab, kThird}},
      {"project and third", kBob, {kProject, kThird}},
      {"third", kBob, {kThird}},
      {"no group", kBob, {kNoGroup}},
      {"cid", kCid, {kNoGroup}},
  };
  const auto openings = [&](const std::string& path) {
    std::string text;
    for (const auto& p : probes)
      text += std::string(p.who) + ": " + openingAs(p.user, p.groups[0], path, p.groups) + "; ";
    return text;
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.fileList && !lists) {
      skipped += std::string(c.what) + ": setfacl (package acl) is not installed; ";
      continue;
    }
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir.file("d");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), kAnn, kLab), 0);
    const std::string path = dir.write("d/r.qvx", "old");
    ASSERT_EQ(::chown(path.c_str(), kAnn, kProject), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (*c.fileList) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.fileList) + " '" + path + "' 2>/dev/null").c_str()), 0)
          << "the file system keeps no access lists";
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::string listBefore = accessListText(path);
    const std::string openedBefore = openings(path);
    const bool groupKept = !c.groups.empty();
    const std::string refusal = c.changes.empty() ? std::string()
                                                  : "the new file would belong to the group " + lab + " instead of " +
                                                        project + ", and " + c.changes;
    EXPECT_EQ(savedAs(kAnn, kLab, c.groups, path),
              refusal.empty() ? "|" : "cannot replace \"" + path + "\": " + refusal + "|" + refusal);
    EXPECT_EQ(readWholeFile(path), refusal.empty() ? "new" : "old");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, kAnn);
    EXPECT_EQ(after.st_gid, refusal.empty() && !groupKept ? kLab : kProject);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(accessListText(path), listBefore);
    EXPECT_EQ(openings(path), openedBefore);
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// What the new file gets besides its contents is read from the very file the save
// locked, and it replaces only that file: cid, whom the folder's access list lets write
// it, puts a link to a file of his own (whose list lets him read and write it) in place
// of ann's results while her save writes them. Her save starts again over what is
// there now, a link to a file she may not write, and is refused as a save of that link
// is: nothing of hers reaches cid. It got cid's entry from the link's file, and he read
// her results.
TEST(SaveAccess, ALinkSwappedInWhileASaveWritesGivesTheNewFileNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can save as other users";
  if (!hasSetfacl()) GTEST_SKIP() << "setfacl (package acl) is not installed";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string folder = dir.file("d");
  ASSERT_EQ(::mkdir(folder.c_str(), 0750), 0);
  ASSERT_EQ(::chown(folder.c_str(), kAnn, kLab), 0);
  ASSERT_EQ(std::system(("setfacl -m u:1003:rwx '" + folder + "' 2>/dev/null").c_str()), 0)
      << "the file system keeps no access lists";
  const std::string path = dir.write("d/r.qvx", "old");
  ASSERT_EQ(::chown(path.c_str(), kAnn, kLab), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const std::string his = dir.write("his.txt", "cid's");
  ASSERT_EQ(::chown(his.c_str(), kCid, kCid), 0);
  ASSERT_EQ(std::system(("setfacl -m u:1003:rw '" + his + "'").c_str()), 0);

  int writing[2], swapped[2];
  ASSERT_EQ(::pipe(writing), 0);
  ASSERT_EQ(::pipe(swapped), 0);
  std::string saved;
  std::thread saving([&] {
    saved = asUser(kAnn, kLab, {}, [&] {
      std::string failure;
      const bool written = Platform::replaceFileContents(
          path, std::ios::out,
          [&](std::ostream& out) {
            char byte = 'w';
            if (::write(writing[1], &byte, 1) != 1 || ::read(swapped[0], &byte, 1) != 1) throw std::runtime_error("");
            out << "ann's results";
          },
          failure);
      return written ? std::string("saved") : failure;
    });
  });
  char byte = 0;
  ASSERT_EQ(::read(writing[0], &byte, 1), 1);
  EXPECT_EQ(asUser(kCid, kCid, {}, [&] {
              const std::string link = folder + "/planted";
              if (::symlink(his.c_str(), link.c_str()) != 0 || ::rename(link.c_str(), path.c_str()) != 0)
                return std::string(std::strerror(errno));
              return std::string("swapped");
            }),
            "swapped");
  ASSERT_EQ(::write(swapped[1], &byte, 1), 1);
  saving.join();
  for (const int fd : {writing[0], writing[1], swapped[0], swapped[1]}) ::close(fd);
  EXPECT_EQ(saved, "Permission denied");
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(readWholeFile(his), "cid's");
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"r.qvx"});
}

// Where extended attributes cannot be changed (a FUSE mount with read-only attributes),
// a save that has no access list to give or take away saves: none is touched. It was
// refused, the new file said to be unable to be rid of a list it did not have.
TEST(SaveAccess, ASaveWhereAttributesAreReadOnlyTouchesNoAccessList) {
  if (const std::string why = bindfsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string source = dir.file("source");
  const std::string mounted = dir.file("mounted");
  ASSERT_EQ(::mkdir(source.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(mounted.c_str(), 0755), 0);
  ASSERT_EQ(::chown(source.c_str(), kAnn, kLab), 0);
  const std::string own = source + "/r.qvx";
  dir.write("source/r.qvx", "old");
  ASSERT_EQ(::chown(own.c_str(), kAnn, kLab), 0);
  BindfsMount mount(source, mounted, "--xattr-ro");
  if (!mount.mounted()) GTEST_SKIP() << mount.skipReason();
  const std::string path = mounted + "/r.qvx";
  EXPECT_EQ(savedAs(kAnn, kLab, {}, path), "|");
  EXPECT_EQ(readWholeFile(path), "new");
  std::string failure;
  EXPECT_TRUE(asUser(kAnn, kLab, {}, [&] {
                return Platform::replaceFileContents(mounted + "/new.qvx", std::ios::out,
                                                     [](std::ostream& out) { out << "made"; }, failure)
                           ? std::string("saved")
                           : failure;
              }) == "saved");
  EXPECT_TRUE(mount.unmount());
  EXPECT_EQ(readWholeFile(own), "new");
  EXPECT_EQ(readWholeFile(source + "/new.qvx"), "made");
}
