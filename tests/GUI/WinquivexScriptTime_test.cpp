// A GUI script's time: the waits its lines name must fit in the time the program is
// given, and every wait gives up when that time is up, so that the script says what did
// not happen before the program is ended from outside.

#include <gtest/gtest.h>

#include <cstdio>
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

// A dialog line waits up to ten seconds for a dialog; this script has a few seconds in
// all. Its time counts from the program's start, and its first line waits for the
// window to be drawn, which takes seconds on a loaded machine: a run whose window came
// only once the time was up (that wait fails too, saying so) is run again with 5 s more,
// until the dialog line's own wait is the one cut short. Its wait begins when the window
// has been drawn, so one of these times ends within its ten seconds.
TEST_F(WinquivexScriptTime, AWaitStillGoingWhenTheScriptsTimeIsUpFailsSayingWhat) {
  for (int seconds = 3; seconds <= 33; seconds += 5) {
    SCOPED_TRACE("the script's time: " + std::to_string(seconds) + " s");
    EXPECT_EQ(runProgram(dir, {"press ok", "exit"}, "nosplash", "1280x1024x24", false, seconds), 3) << log();
    const std::string upNote = " (the script's " + std::to_string(seconds) + " s are up)";
    if (log().find("script failed at line 1: the frame window was not drawn" + upNote) != std::string::npos) continue;
    const bool cutShort = log().find("script failed at line 1: no dialog is shown" + upNote) != std::string::npos;
    EXPECT_TRUE(cutShort) << log();
    if (cutShort) std::printf("the script's %d s cut the dialog line's wait short\n", seconds);
    return;
  }
  ADD_FAILURE() << "the window was not drawn within 33 s of the program's start: " << log();
}

}  // namespace
