// The lock a console's saves take in their folder, seen from other users: those who
// may not write the folder cannot hold it, and a save that waits says what for.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ConsoleRun.h"
#include "SimulationFiles.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using console_test::writeBaseSimulation;

// A user who is neither the folder's owner nor in its group.
const char* const kReader = "setpriv --reuid=65533 --regid=65533 --clear-groups ";

}  // namespace

// Another user who may read the folder but not write it locks what they can: the
// folder itself, as `flock <folder> …` does; the folder's lock file they may not even
// open. A save of a user who may write the folder goes on without waiting; the folder
// lock held every save there, without a word, for as long as the other user liked.
TEST(ConsoleSaveLock, NobodyWhoMayNotWriteTheFolderCanHoldUpASave) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run programs as other users";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  console.runAsAnotherUser();
  ASSERT_EQ(::chown(console.work().path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(console.work().path().c_str(), 0755), 0);
  const std::string script = "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; SIM r.qvx;";
  ASSERT_EQ(console.runScript(script).status, 0);  // the folder's lock file is made

  TempDir marks;
  ASSERT_EQ(::chmod(marks.path().c_str(), 0777), 0);
  const std::string holder = marks.file("holder");
  ASSERT_EQ(std::system((std::string(kReader) + "flock -n '" + console.work().path() + "' sh -c 'echo $$ >\"" + holder +
                         "\"; exec sleep 300' >/dev/null 2>&1 &")
                            .c_str()),
            0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (readWholeFile(holder).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const pid_t holding = static_cast<pid_t>(std::atol(readWholeFile(holder).c_str()));
  ASSERT_GT(holding, 0) << "the other user could not lock the folder";
  EXPECT_NE(std::system((std::string(kReader) + "sh -c 'exec 3<\"" + console.file(".quivex.lock") + "\"' 2>/dev/null")
                            .c_str()),
            0)
      << "the other user can open the lock file";

  // A console still held by the lock is ended rather than left waiting.
  console.setEnvironment("timeout 100 setpriv --reuid=65534 --regid=65534 --clear-groups ");
  const ConsoleResult result = console.runScript(script);
  ::kill(holding, SIGKILL);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
}
