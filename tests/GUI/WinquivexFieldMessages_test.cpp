// The GUI program's messages about what a field holds, under the virtual display: the
// field is named by the label the user reads beside it and in the units it shows, and
// the cursor is put in it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"

namespace {

const std::string kExampleSim = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";

class WinquivexFieldMessages : public WinquivexRunTest {
 protected:
  int run(const std::vector<std::string>& script) { return runProgram(dir, script, "nosplash"); }
  bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }
  std::vector<std::string> focus(const std::string& dump) { return dumpLines(dir.file(dump), "focus "); }
};

TEST_F(WinquivexFieldMessages, SettingsDialogsNameTheFieldByItsLabelInItsUnits) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]",
                 // "Set Up Microscope": a text, then a value a run refuses.
                 "command 32773", "type 1055 nan", "press ok", "dump " + dir.file("energy-text.txt"),
                 "type 1055 600", "press ok", "dump " + dir.file("energy-value.txt"), "press cancel",
                 // "ADF Sensor Settings", in mrad.
                 "command 32932", "type 1327 2000", "press ok", "dump " + dir.file("angle.txt"), "press cancel",
                 // "Select Distributions": a cell of the table of edits.
                 "command 32810", "type 1114 0", "press ok", "dump " + dir.file("divisions.txt"), "press cancel",
                 // The sensor's "X" in its titled box "Matrix Division size (mm):".
                 "command 32866", "type 1227 x", "press ok", "dump " + dir.file("cell.txt"), "press cancel", "exit"}),
            0)
      << log();
  for (const char* message :
       {"error [Microscope and Simulation Properties] Energy: Please enter a number between 0 and 10000000.",
        "error [Microscope and Simulation Properties] Invalid Energy: 600 keV (allowed above 0 up to 500 keV)",
        "error [ADF Sensor Settings] Invalid Max Angle (mrad): 2000 mrad (allowed 0 to 1570.796327 mrad)",
        "error [Distributions] Invalid Distribution of Maximum depth of electrons, Divisions: 0 (allowed 1 to "
        "100000)",
        "error [Backscattered Electron Sensor Settings] Matrix Division size (mm) X: Please enter a number."})
    EXPECT_TRUE(logHas(message)) << message << "\n" << log();
  EXPECT_EQ(focus("energy-text.txt"), std::vector<std::string>{"1055"});
  EXPECT_EQ(focus("energy-value.txt"), std::vector<std::string>{"1055"});
  EXPECT_EQ(focus("angle.txt"), std::vector<std::string>{"1327"});
  EXPECT_EQ(focus("divisions.txt"), std::vector<std::string>{"1114"});
  EXPECT_EQ(focus("cell.txt"), std::vector<std::string>{"1227"});
}

TEST_F(WinquivexFieldMessages, SampleDialogsNameTheFieldAndPutTheCursorInIt) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]", "command 32771",
                 "window Edit Layers", "press 1240", "window Create Sample", "type 1264 abc", "leave 1264",
                 "dump " + dir.file("substrate.txt"), "type 1264 1000", "leave 1264", "menu 32859",
                 "activate Sphere_0", "window Modify Cone, Cylinder or Sphere", "type 1273 nan", "press ok",
                 "dump " + dir.file("radius.txt"), "press cancel", "window Create Sample", "answer no",
                 "press cancel", "window Edit Layers", "press ok", "exit"}),
            0)
      << log();
  EXPECT_TRUE(logHas("message [Error] Substrate size (nm): Please enter a number.")) << log();
  EXPECT_TRUE(logHas("message [Error] Radius (nm): Please enter a number.")) << log();
  EXPECT_EQ(focus("substrate.txt"), std::vector<std::string>{"1264"});
  EXPECT_EQ(focus("radius.txt"), std::vector<std::string>{"1273"});
}

}  // namespace
