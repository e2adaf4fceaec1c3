// A console's saves where users share folders: who may reach a saved file afterwards,
// what a colleague planted receives nothing, a rescue stays its user's, and a save's
// temporary that its file system cannot hold is kept while its writer runs. Users 1001
// (ann) and 1002 (bob) share the main group 5000; 1003 (cid) is of another group.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ConsoleRun.h"
#include "Simulation/quivex_simulator_rw.h"
#include "SimulationFiles.h"
#include "support/GoneProcess.h"
#include "support/TempDir.h"
#include "support/UserNames.h"

namespace {

namespace fs = std::filesystem;
using console_test::writeBaseSimulation;

const std::string kRun = "LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; ";
const std::string kNotSaved = "Error when trying to write to a file.\n";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The words that run the console as user of group alone, under umask.
std::string as(uid_t user, gid_t group, const char* umask = "022") {
  return "setpriv --reuid=" + std::to_string(user) + " --regid=" + std::to_string(group) +
         " --clear-groups sh -c 'umask " + umask + "; exec \"$0\" \"$@\"' ";
}

// A shell command run for the test's setup, as root.
void shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// A console whose folders and log other users may use.
void share(ConsoleRun& console) {
  console.runAsAnotherUser();
  const std::string log = fs::path(ConsoleRun::executable(false)).filename().string() + "_debuglog.txt";
  console.programFolder().write(log, "");
  fs::permissions(console.programFolder().file(log), fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                                         ~fs::perms::others_exec);
}

std::string accessListText(const std::string& path) {
  std::string text;
  if (std::FILE* pipe = ::popen(("getfacl --omit-header --numeric '" + path + "' 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
    ::pclose(pipe);
  }
  return text;
}

mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

}  // namespace

// A file whose access list lets one more user read and write it (ls shows 660, the
// list's mask) keeps its list through SIM, an EXPORT table and an appended analysis
// block: cid still reads it and bob of ann's group still cannot. The list was dropped.
TEST(ConsoleSharedFolders, SavesKeepTheFilesAccessList) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users";
  if (std::system("command -v setfacl >/dev/null 2>&1") != 0) GTEST_SKIP() << "setfacl (package acl) is not installed";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  share(console);
  shell("install -d -o 1001 -g 5000 -m 0755 '" + console.file("d") + "'");
  console.setEnvironment(as(1001, 5000, "000"));
  for (const std::string command :
       {"SIM d/c.qvx;", "EXPORT INTENSITY BACKSCAT d/t.txt;", "EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF d/a.txt;"}) {
    SCOPED_TRACE(command);
    const std::string script = "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 10 0 0; ADD_SCANPOINT 20 0 0; "
                               "SIM d/r.qvx; " + command;
    const ConsoleResult made = console.runScript(script);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const std::string path = console.file(command.substr(command.find("d/"), command.find(';') - command.find("d/")));
    shell("chmod 0600 '" + path + "' && setfacl -m u:1003:rw '" + path + "'");
    const std::string before = accessListText(path);
    const ConsoleResult result = console.runScript(script);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(accessListText(path), before);
    EXPECT_EQ(modeOf(path), 0660u);
    EXPECT_EQ(std::system(("setpriv --reuid=1003 --regid=6000 --clear-groups cat '" + path + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_NE(std::system(("setpriv --reuid=1002 --regid=5000 --clear-groups cat '" + path + "' >/dev/null 2>&1").c_str()), 0);
  }
}

// Ann's results belong to 6000, a group she is not in, shut out by the group bits while
// everyone else may read them (0604). Her SIM over them cannot keep that group, and
// giving them her own would let 6000's members read them and shut out bob of hers: it
// is refused before the run, the file left as it was. It was saved (exit 0) and went
// to 5000, which bob could no longer read.
TEST(ConsoleSharedFolders, ASaveThatWouldChangeWhoMayReadTheFileIsRefusedBeforeTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of other groups and run the console as users";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  share(console);
  shell("install -d -o 1001 -g 5000 -m 0755 '" + console.file("d") + "'");
  const std::string path = console.write("d/r.qvx", "old");
  ASSERT_EQ(::chown(path.c_str(), 1001, 6000), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  console.setEnvironment(as(1001, 5000));
  const ConsoleResult result = console.runScript(kRun + "SIM d/r.qvx;");
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_EQ(result.out, kNotSaved + "cannot save \"d/r.qvx\": cannot replace \"d/r.qvx\": the new file would belong "
                                    "to the group " + groupName(5000) + " instead of " + groupName(6000) + ", and " +
                            groupName(6000) + "'s members would gain access they do not have to it, and " +
                            groupName(5000) + "'s members would lose the access they have to it\n");
  EXPECT_FALSE(contains(console.log(), "Start simulation"));
  EXPECT_TRUE(readWholeFile(path) == "old") << "the file was replaced";
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 1001u);
  EXPECT_EQ(info.st_gid, 6000u);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  const std::string bobReads = "setpriv --reuid=1002 --regid=5000 --clear-groups cat '" + path + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(bobReads.c_str()), 0);
}

// In a sticky folder everyone may write, bob plants a named pipe, which he reads, where
// ann's export goes: refused before the run, naming it and its owner. Ann's own pipe
// there and her standard output are written. Bob got ann's table.
TEST(ConsoleSharedFolders, APipeAColleaguePlantedIsRefusedBeforeTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make other users' pipes and run the console as users";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  share(console);
  shell("install -d -m 1777 '" + console.file("scr") + "'");
  console.setEnvironment(as(1001, 5000, "077"));
  const struct {
    uid_t owner;
    bool written;
  } cases[] = {{1002, false}, {1001, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owner);
    const std::string pipe = console.file("scr/out.txt");
    fs::remove(pipe);
    shell("setpriv --reuid=" + std::to_string(c.owner) + " --regid=5000 --clear-groups mkfifo -m 0622 '" + pipe + "'");
    const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    console.programFolder().write("console_quivex_script_debuglog.txt", "");
    const ConsoleResult result = console.runScript(kRun + "SIM r.qvx; EXPORT INTENSITY BACKSCAT \"scr/out.txt\";");
    std::string received(4096, '\0');
    const ssize_t count = ::read(reader, &received[0], received.size());
    received.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    ::close(reader);
    if (c.written) {
      EXPECT_EQ(result.status, 0) << result.out << result.err;
      EXPECT_TRUE(contains(received, "Pos X\tPos Y\tPos Z\tBE")) << received;
      continue;
    }
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, kNotSaved +
                              "EXPORT INTENSITY: cannot write \"scr/out.txt\": \"scr/out.txt\" is a named pipe of " +
                              userName(c.owner) +
                              "'s in the folder \"scr\", which others may write: pipes and devices there are "
                              "written only when they are the folder owner's or your own\n");
    EXPECT_FALSE(contains(console.log(), "Start simulation"));
    EXPECT_EQ(received, "");
  }
  const ConsoleResult result = console.runScript(kRun + "SIM r.qvx; EXPORT INTENSITY BACKSCAT \"/dev/stdout\";");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(contains(result.out, "Pos X\tPos Y\tPos Z\tBE")) << result.out;
}

// A run whose save fails is rescued readable and writable by its user only, whatever
// the umask, and only in a cache folder of the user's own that nobody else may write:
// in one that bob made for everyone, the temporary folder takes it. The rescue was
// 0666 less the umask, and went into bob's folder.
TEST(ConsoleSharedFolders, ARescueIsPrivateAndOnlyInAFolderOfTheUsersOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as other users";
  const struct {
    const char* what;
    bool shared;
  } cases[] = {{"the user's own cache folder", false}, {"a cache folder bob made for everyone", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    share(console);
    const std::string cache = console.file("cache");
    shell("install -d -m 0777 '" + cache + "'");
    if (c.shared) shell("setpriv --reuid=1002 --regid=5000 --clear-groups mkdir -m 0777 -p '" + cache + "/quivex/rescued'");
    const std::string temporary = console.programFolder().file("tmp");
    shell("chmod 1777 '" + temporary + "'");
    console.setEnvironment("XDG_CACHE_HOME='" + cache + "' QUIVEX_FAIL_RENAME_FOR_TESTING=1 " + as(1001, 5000, "000"));
    const ConsoleResult result = console.runScript(kRun + "SIM r.qvx;");
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const std::string folder = c.shared ? temporary : cache + "/quivex/rescued";
    std::vector<std::string> rescued;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".qvx") rescued.push_back(entry.path().string());
    ASSERT_EQ(rescued.size(), 1u) << result.out;
    EXPECT_TRUE(contains(result.out, "the run is saved in \"" + rescued[0] + "\"")) << result.out;
    EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(rescued[0]));
    EXPECT_EQ(modeOf(rescued[0]), 0600u);
    if (c.shared) {
      EXPECT_TRUE(fs::is_empty(cache + "/quivex/rescued"));
    }
  }
}

// A file system that refuses locks but answers whether a file is locked (as some FUSE
// file systems do): a save's leftover temporary is kept while its writer's process runs
// (here this test's), and removed once it is gone. The live writer's temporary was
// removed as unheld, and its save failed.
TEST(ConsoleSharedFolders, ATemporaryThatCannotBeHeldLivesWhileItsWriterRuns) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  std::string user;
  if (::geteuid() == 0) {
    console.runAsAnotherUser();
    user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  const std::string gone = goneProcessId();
  ASSERT_NE(gone, "-1");
  const std::string live = console.write("r.qvx.tmp" + std::to_string(::getpid()) + "_0", "being written");
  const std::string stale = console.write("r.qvx.tmp" + gone + "_0", "left by a killed save");
  console.setEnvironment("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
                         "NO_LOCKS_SHIM_ANSWERS_QUERIES=1 LD_PRELOAD='" +
                         std::string(QUIVEX_NO_LOCKS_SHIM) + "' " + user);
  const ConsoleResult result = console.runScript(kRun + "SIM r.qvx;");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(console.file("r.qvx")));
  EXPECT_EQ(readWholeFile(live), "being written");
  EXPECT_FALSE(fs::exists(stale));
}
