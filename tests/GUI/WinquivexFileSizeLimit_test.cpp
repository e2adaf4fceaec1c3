// The GUI program under a file-size limit (ulimit -f), started as a shell starts it: a
// save past the limit, or a swap file of a run, raised SIGXFSZ and the program vanished
// with the user's work. Now each says "File too large" and the program goes on.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"

namespace {

namespace fs = std::filesystem;

constexpr char kOpen[] = "command 57601";
constexpr char kSaveAs[] = "command 57604";
constexpr char kRun[] = "command 32774";
constexpr char kLimit[] = "524288";

using WinquivexFileSizeLimit = WinquivexRunTest;

TEST_F(WinquivexFileSizeLimit, ASaveOrASwapFilePastTheLimitSaysFileTooLargeAndTheProgramGoesOn) {
  // The program inherits the test's disposition: an ignored SIGXFSZ would hide the kill.
  struct sigaction disposition {};
  ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &disposition), 0);
  ASSERT_EQ(disposition.sa_handler, SIG_DFL);
  // Three points, each keeping two energy matrices of 40^3 cells (1 MB).
  const std::string done = saveExampleRun("done.qvx", false, [](simulation_data& data) {
    simulation_options& options = data.definedOptions();
    options.microscope.electronCount = 20;
    options.microscope.keepPointDistributions = 1;
    options.distributions.energyByPositionEnabled = 1;
    for (int a = 0; a < 3; ++a) {
      options.distributions.cartesianDivisions[a] = 40;
      options.distributions.cartesianSize[a] = 100.0;
    }
    data.definedPositions = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
  });
  ASSERT_GT(fs::file_size(done), 3000000u);
  const std::string old = dir.write("copy.qvx", "an earlier save");
  // Every point is written to a swap file as soon as it can be.
  const int status =
      runProgram(dir,
                 {"file " + done, kOpen, "file " + old, "answer yes", kSaveAs, kRun, "wait-pane 0 Stopped",
                  "dump " + dir.file("after.txt"), "answer no", "exit"},
                 "nosplash", "1280x1024x24", false, kScriptTimeLimit,
                 std::string("env QUIVEX_SWAP_DISK_ROOM_FOR_TESTING=1000000000000 prlimit --fsize=") + kLimit);
  ASSERT_EQ(status, 0) << log();
  const std::string said = log();
  EXPECT_NE(said.find("message [Error saving simulation!] Error when trying to write to a file.\nthe file could not "
                      "be written: \"" + old + "\" (File too large)"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("scan point(s) could not be calculated: the swap file " + dir.file("program/temp/temp_0/")),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(".tmp could not be written (File too large); it needed about "), std::string::npos) << said;
  EXPECT_EQ(readWholeFile(old), "an earlier save");
  EXPECT_TRUE(fs::exists(dir.file("after.txt")));
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
