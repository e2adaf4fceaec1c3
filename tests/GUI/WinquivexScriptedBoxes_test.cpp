// The settings dialogs' own file pickers and message boxes answered by a scripted run
// of the program: the picker takes the queued name and gives it the default
// extension, and each box lands on the standard error with its kind (a refusal as
// "error", a notice as "message") instead of waiting for a click.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Wx/Dialogs/WxFileDialogs.h"
#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "support/TempDir.h"

namespace {

const std::string kExampleSim = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";

class WinquivexScriptedBoxes : public testing::Test {
 protected:
  int run(const std::vector<std::string>& script) { return runProgram(dir, script, "nosplash"); }
  std::string log() { return readWholeFile(dir.file("stderr.txt")); }
  bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }

  TempDir dir;
};

// The microscope's scan-point import: "points" opens "points.txt"; an odd count of
// numbers is a notice, a file without numbers a refusal.
TEST_F(WinquivexScriptedBoxes, MicroscopeImportTakesTheQueuedFileWithItsExtension) {
  dir.write("points.txt", "10 20 30");
  dir.write("words.txt", "no numbers here");
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "command 32773", "file " + dir.file("points"), "press 1301",
                 "file " + dir.file("words"), "press 1301", "file", "press 1301", "press cancel", "exit"}),
            0)
      << log();
  EXPECT_TRUE(logHas("file dialog: \"" + dir.file("points") + "\"")) << log();
  EXPECT_TRUE(logHas("message [Error!] Uneven number \n")) << log();
  EXPECT_TRUE(logHas("error [Error!] Empty file!!!\n")) << log();
  // The cancelled picker reads nothing.
  EXPECT_FALSE(logHas("Impossible to open file")) << log();
}

// The sensor dialog's matrix picker opens "matrix.txt" for "matrix" (its values out of
// range are refused with the stop icon); the filter file comes after a notice.
TEST_F(WinquivexScriptedBoxes, SensorMatrixAndFilterPickersAnswerFromTheScript) {
  std::string matrix;
  for (int k = 0; k < 101 * 101 - 1; ++k) matrix += "0.5 ";
  dir.write("matrix.txt", matrix + "1.5\n");
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "command 32866", "file " + dir.file("matrix"), "press 1222",
                 "file", "press 1325", "press cancel", "exit"}),
            0)
      << log();
  EXPECT_TRUE(logHas("error [Error] The matrix values in the file are not between 0 and 1\n")) << log();
  EXPECT_TRUE(logHas("message [Notice] ")) << log();
  EXPECT_EQ(log().find("Impossible to open file"), std::string::npos) << log();
}

// Shown for real, the filter notice is the box the script's next press answers; the
// sensor dialog under it stays open.
TEST_F(WinquivexScriptedBoxes, AShownNoticeTakesThePressInsteadOfTheDialogUnderIt) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "boxes", "command 32866", "file", "press 1325",
                 "dump " + dir.file("notice.txt"), "press ok", "dump " + dir.file("after.txt"), "press cancel",
                 "dump " + dir.file("closed.txt"), "exit"}),
            0)
      << log();
  const std::vector<std::string> shown = dumpLines(dir.file("notice.txt"), "dialog ");
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Notice"), shown.end()) << log();
  std::vector<std::string> after = dumpLines(dir.file("after.txt"), "dialog ");
  EXPECT_EQ(std::find(after.begin(), after.end(), "Notice"), after.end());
  EXPECT_EQ(after.size() + 1, shown.size());
  EXPECT_TRUE(dumpLines(dir.file("closed.txt"), "dialog ").empty());
  EXPECT_TRUE(logHas("message [Notice] ")) << log();
}

// Without a scripted answer of its own, an open picker's name keeps a file of that
// very name, takes the default extension otherwise, and keeps an extension typed.
TEST(ScriptedOpenPicker, DefaultExtensionOnlyWhereTheNameAsTypedIsNoFile) {
  TempDir dir;
  dir.write("plain", "");
  struct Case {
    std::string typed, pattern, expected;
  } cases[] = {
      {dir.file("plain"), "*.txt", dir.file("plain")},
      {dir.file("matrix"), "*.txt", dir.file("matrix.txt")},
      {dir.file("filter"), ".dat", dir.file("filter.dat")},
      {dir.file("theme.old"), "*.itheme", dir.file("theme.old")},
      {"", "*.txt", ""},
  };
  ScriptedAnswers& answers = scriptedAnswers();
  for (const Case& c : cases) {
    answers = ScriptedAnswers();
    answers.active = true;
    answers.files = {c.typed};
    EXPECT_EQ(askOpenFilePath(nullptr, "Text (*.txt)|*.txt||", c.pattern), c.expected) << c.typed;
    EXPECT_TRUE(answers.files.empty());
  }
  answers = ScriptedAnswers();
}

}  // namespace
