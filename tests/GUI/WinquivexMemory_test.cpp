// The GUI program under an address-space limit, as on a machine with little memory:
// the largest values the sample dialogs and the run options accept end in a refusal
// with its reason or in a finished job, and the windows stay usable.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <wx/image.h>

#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "support/AddressSpaceLimit.h"

namespace {

const std::string kExampleSim = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";
constexpr rlim_t kAddressSpace = 4000000000;

class WinquivexMemory : public WinquivexRunTest {
 protected:
  void SetUp() override {
    WinquivexRunTest::SetUp();
    if (std::string(QUIVEX_TEST_SANITIZER) != "")
      GTEST_SKIP() << "a " << QUIVEX_TEST_SANITIZER << " sanitizer build cannot run under an address-space limit";
  }
  int run(const std::vector<std::string>& script) {
    const AddressSpaceLimit limit(kAddressSpace);
    return runProgram(dir, script, "nosplash");
  }
  std::vector<std::string> focus(const std::string& dump) { return dumpLines(dir.file(dump), "focus "); }
};

// A sphere of 1100 divisions (19.4 million triangles, fewer than a shape may have) is
// refused at OK from its count, before any triangle is made; 150 divisions are taken,
// drawn and built into regions.
TEST_F(WinquivexMemory, ARoundObjectTooLargeForMemoryIsRefusedAtOkAndASmallerOneIsBuilt) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]", "command 32771",
                 "window Edit Layers", "press 1240", "window Create Sample", "menu 32859", "activate Sphere_0",
                 "window Modify Cone, Cylinder or Sphere", "type 1268 1100", "press ok",
                 "dump " + dir.file("refused.txt"), "type 1268 150", "press ok", "window Create Sample",
                 "dialog-shot " + dir.file("create.png"), "press ok", "window Edit Layers",
                 "dialog-shot " + dir.file("layers.png"), "press ok",
                 "answer no", "exit"}),
            0)
      << log();
  const std::regex refusal(
      "message \\[Error\\] The sample's 1935[0-9]{4} triangles and their oct-tree would take about "
      "[0-9]+\\.[0-9] GB of memory; ([0-9]+\\.[0-9] GB|[0-9]+ MB) are available\\. Use fewer divisions or "
      "smaller meshes\\.");
  std::smatch found;
  const std::string text = log();
  EXPECT_TRUE(std::regex_search(text, found, refusal)) << text;
  EXPECT_EQ(focus("refused.txt"), std::vector<std::string>{"1268"});
  // The smaller sphere's triangles were made once for the regions.
  const std::string debugLog = readWholeFile(dir.file("program/winquivex_debuglog.txt"));
  EXPECT_TRUE(std::regex_search(debugLog, std::regex("Number of triangles for sample : 3588[0-9]{2}\n"))) << debugLog;
  expectNotBlank(dir.file("create.png"));
  expectNotBlank(dir.file("layers.png"));
}

// Every one of 40 000 electrons kept and as many displayed: their twenty million
// segments would take gigabytes to draw. The display draws those that fit and says so.
TEST_F(WinquivexMemory, TheTrajectoryDisplayDrawsWhatFitsOfTheMostTrajectoriesARunKeeps) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]",
                 // "Runtime Option": every trajectory kept, ten million displayed.
                 "command 32775", "type 1066 10000000", "click 1062", "press ok", "window Help Popup", "press ok",
                 "window", "command 32773", "type 1058 40000", "press ok", "window Help Popup", "press ok", "window",
                 "command 32774", "wait-finished 100", "select Energy Scan", "select bulk_cu_20keV [20.00 KeV]",
                 "shot " + dir.file("frame.png"), "file " + dir.file("view"), "command 32958", "answer no", "exit"}),
            0)
      << log();
  // Asked for only when written: a failed load would leave a log window at exit.
  ASSERT_TRUE(std::filesystem::exists(dir.file("view.bmp"))) << "no picture of the display: " << log();
  wxImage view;
  ASSERT_TRUE(view.LoadFile(dir.file("view.bmp"), wxBITMAP_TYPE_BMP));
  EXPECT_GE(chromaticPixels(view), 1000);
  expectNotBlank(dir.file("frame.png"));
}

// An energy grid of ten million cells (the most it may have): the surface of equal
// energy at 0.01 % of the highest, millions of triangles, and its diffusion, days of
// steps the window would wait for, are refused from their counts; the display stays
// and the program ends as asked.
TEST_F(WinquivexMemory, TheEnergyDisplayOfTheLargestGridIsJudgedFromItsCounts) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]",
                 // "Select Distributions": 215 x 215 x 215 cells.
                 "command 32810", "type 1193 215", "type 1194 215", "type 1456 215", "press ok", "window Help Popup",
                 "press ok", "window", "command 32773", "type 1058 20000", "press ok", "window Help Popup",
                 "press ok", "window", "command 32774", "wait-finished 100", "select Energy Scan",
                 // "Energy by Position Distribution Options": the surface, at 0.01 %.
                 "command 32836", "window Energy by Position Distribution Options", "click 1207",
                 "type 1222 0.01", "press ok", "window", "shot " + dir.file("surface.png"),
                 "window Energy by Position Distribution Options", "click 1445", "press ok", "window",
                 "shot " + dir.file("diffused.png"), "answer no", "exit"}),
            0)
      << log();
  expectNotBlank(dir.file("surface.png"));
  expectNotBlank(dir.file("diffused.png"));
}

}  // namespace
