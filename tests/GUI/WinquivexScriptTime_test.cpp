// A GUI script's time: the waits its lines name must fit in the time the program is
// given, and every wait gives up when that time is up, so that the script says what did
// not happen before the program is ended from outside.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GUI/WinquivexProgram.h"
#include "support/TempDir.h"

namespace {

class WinquivexScriptTime : public ::testing::Test {
 protected:
  std::string log() const { return readWholeFile(dir.file("stderr.txt")); }
  TempDir dir;
};

TEST_F(WinquivexScriptTime, AScriptWhoseWaitsOutlastItsTimeIsRefusedBeforeItsFirstLine) {
  // Two runs waited for, each with its pane: 100 + 20 + 100 + 20 s of the 140 s.
  EXPECT_EQ(runProgram(dir,
                       {"dump " + dir.file("first.txt"), "wait-finished 100", "wait-pane 0 Finished",
                        "wait-finished 100", "wait-pane 0 Finished", "exit"},
                       "nosplash"),
            3)
      << log();
  EXPECT_NE(log().find("script refused: its waits add up to 240 s (a wait-pane line 20 s), more than the 140 s it "
                       "may take"),
            std::string::npos)
      << log();
  EXPECT_FALSE(std::filesystem::exists(dir.file("first.txt")));
}

TEST_F(WinquivexScriptTime, AWaitStillGoingWhenTheScriptsTimeIsUpFailsSayingWhat) {
  // A dialog line waits up to ten seconds for a dialog; this script has three in all.
  EXPECT_EQ(runProgram(dir, {"press ok", "exit"}, "nosplash", "1280x1024x24", false, 3), 3) << log();
  EXPECT_NE(log().find("script failed at line 1: no dialog is shown (the script's 3 s are up)"), std::string::npos)
      << log();
}

}  // namespace
