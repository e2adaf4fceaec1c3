// Where the program's file dialogs open: in the current file's folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/image.h>

#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kExampleSim = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";

class WinquivexWindows : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  }
  int run(const std::vector<std::string>& script) { return runProgram(dir, script, ""); }
  std::string log() { return readWholeFile(dir.file("stderr.txt")); }

  TempDir dir;
};

}  // namespace

// Open starts in the working folder until a file has been chosen; the exports and Save
// As start in the displayed file's folder, even after a file was chosen elsewhere; the
// next start opens where the last file was chosen.
TEST_F(WinquivexWindows, FileDialogsOpenInTheCurrentFilesFolder) {
  fs::create_directories(dir.file("runs"));
  fs::create_directories(dir.file("exported"));
  fs::copy_file(kExampleSim, dir.file("runs/bulk.sim"));
  ASSERT_EQ(run({"file " + dir.file("runs/bulk.sim"), "command 57601", "file " + dir.file("exported/data.dat"),
                 "command 32959", "file", "command 57604", "exit"}),
            0)
      << log();
  const auto quoted = [](const std::string& folder) { return "\"" + folder + "\""; };
  EXPECT_EQ(dumpLines(dir.file("stderr.txt"), "dialog folder "),
            (std::vector<std::string>{quoted(dir.path()), quoted(dir.file("runs")), quoted(dir.file("runs"))}))
      << log();

  ASSERT_EQ(run({"file", "command 57601", "exit"}), 0) << log();
  EXPECT_EQ(dumpLines(dir.file("stderr.txt"), "dialog folder "), std::vector<std::string>{quoted(dir.file("exported"))})
      << log();
}
