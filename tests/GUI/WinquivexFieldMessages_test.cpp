// The GUI program's messages about what a field holds, under the virtual display: the
// field is named by the label the user reads beside it and in the units it shows, with
// the limit a run has, and the cursor is put in it; a dialog whose field is refused can
// still be left with Escape. And what a field shows: the generator in use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "Base/Constants.h"
#include "Options/OptionsValidation.h"
#include "Simulation/quivex_simulator_rw.h"

namespace {

const std::string kExampleSim = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";

class WinquivexFieldMessages : public WinquivexRunTest {
 protected:
  int run(const std::vector<std::string>& script) { return runProgram(dir, script, "nosplash"); }
  bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }
  std::vector<std::string> focus(const std::string& dump) { return dumpLines(dir.file(dump), "focus "); }
  std::vector<std::string> dialogs(const std::string& dump) { return dumpLines(dir.file(dump), "dialog "); }
  // The ids of the controls a "controls" file lists as shown.
  std::vector<std::string> shownControls(const std::string& file) {
    std::vector<std::string> ids;
    for (const std::string& line : dumpLines(dir.file(file), "control ")) ids.push_back(line.substr(0, line.find(' ')));
    return ids;
  }
};

TEST_F(WinquivexFieldMessages, SettingsDialogsNameTheFieldByItsLabelInItsUnits) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]",
                 // "Set Up Microscope": a text, then a value a run refuses.
                 "command 32773", "type 1055 nan", "press ok", "dump " + dir.file("energy-text.txt"),
                 "type 1055 600", "press ok", "dump " + dir.file("energy-value.txt"), "type 1055 -20", "press ok",
                 "dump " + dir.file("energy-negative.txt"), "dialog-shot " + dir.file("energy.png"), "press cancel",
                 // "ADF Sensor Settings", in mrad.
                 "command 32932", "type 1327 2000", "press ok", "dump " + dir.file("angle.txt"), "press cancel",
                 // "Select Distributions": a cell of the table of edits.
                 "command 32810", "type 1114 0", "press ok", "dump " + dir.file("divisions.txt"), "press cancel",
                 // The sensor's "X" in its titled box "Matrix Division size (mm):".
                 "command 32866", "type 1227 x", "press ok", "dump " + dir.file("cell.txt"), "press cancel", "exit"}),
            0)
      << log();
  for (const char* message :
       {"error [Microscope and Simulation Properties] Energy: Please enter a number (allowed above 0 up to 500 keV).",
        "error [Microscope and Simulation Properties] Invalid Energy: 600 keV (allowed above 0 up to 500 keV)",
        "error [Microscope and Simulation Properties] Invalid Energy: -20 keV (allowed above 0 up to 500 keV)",
        "error [ADF Sensor Settings] Invalid Max Angle (mrad): 2000 mrad (allowed 0 to 1570.796327 mrad)",
        "error [Distributions] Invalid Distribution of Maximum depth of electrons, Divisions: 0 (allowed 1 to "
        "100000)",
        "error [Backscattered Electron Sensor Settings] Matrix Division size (mm) X: Please enter a number (allowed 0 "
        "mm or more)."})
    EXPECT_TRUE(logHas(message)) << message << "\n" << log();
  EXPECT_EQ(focus("energy-text.txt"), std::vector<std::string>{"1055"});
  EXPECT_EQ(focus("energy-value.txt"), std::vector<std::string>{"1055"});
  EXPECT_EQ(focus("energy-negative.txt"), std::vector<std::string>{"1055"});
  expectNotBlank(dir.file("energy.png"));
  EXPECT_EQ(focus("angle.txt"), std::vector<std::string>{"1327"});
  EXPECT_EQ(focus("divisions.txt"), std::vector<std::string>{"1114"});
  EXPECT_EQ(focus("cell.txt"), std::vector<std::string>{"1227"});
}

// "Select Distributions" refuses a grid of 1000 x 1000 x 50 cells; what the divisions
// show at the next OK is what is stored, also when typed back to the text they showed
// when the dialog opened. They used to keep what the refused OK took: 50 x 50 was
// refused again as 50000000 cells, and 50 x 60 stored 1000 x 60.
TEST_F(WinquivexFieldMessages, DistributionsStoreTheDivisionsTheyShowAfterARefusal) {
  const std::vector<std::string> tooMany = {"command 32810", "type 1193 1000", "type 1194 1000", "press ok"};
  const std::vector<std::string> notice = {"window Help Popup", "press ok", "window"};
  std::vector<std::string> script = {"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]"};
  for (const char* y : {"50", "60"}) {
    script.insert(script.end(), tooMany.begin(), tooMany.end());
    script.insert(script.end(), {"type 1193 50", std::string("type 1194 ") + y});
    if (std::string(y) == "60") script.push_back("dialog-shot " + dir.file("typed-back.png"));
    script.push_back("press ok");
    // 50 x 50 are the example's own divisions: nothing changed, nothing to tell.
    if (std::string(y) == "60") script.insert(script.end(), notice.begin(), notice.end());
    script.insert(script.end(), {"file " + dir.file(std::string("y") + y + ".sim"), "command 57604"});
  }
  script.push_back("exit");
  ASSERT_EQ(run(script), 0) << log();
  EXPECT_EQ(dumpLines(dir.file("stderr.txt"), "error [Distributions] ").size(), 2u) << log();
  EXPECT_TRUE(logHas("error [Distributions] Invalid Cartesian Divisions X * Cartesian Divisions Y * Cartesian "
                     "Divisions Z: 50000000 cells (allowed 1 to 10000000 cells)"))
      << log();
  quivex_simulator simulator(&ui, true);
  SimulatorFactory<quivex_simulator> factory(simulator);
  for (const int y : {50, 60}) {
    SCOPED_TRACE(y);
    std::vector<simulation_*> opened;
    quivex_simulator_rw(factory).open(dir.file("y" + std::to_string(y) + ".sim"), ".sim", opened);
    ASSERT_EQ(opened.size(), 1u);
    simtest::SimulationPtr saved(opened[0], simtest::SimulationDeleter{&simulator});
    const int32_t* divisions = saved->data().definedOptions().distributions.cartesianDivisions;
    EXPECT_EQ(std::vector<int32_t>(divisions, divisions + 3), (std::vector<int32_t>{50, y, 50}));
  }
  expectNotBlank(dir.file("typed-back.png"));
}

// What a run would refuse is refused at OK, in the window's words: a minimum energy of
// 1e308 keV (the run failed on it), numbers beyond what a field holds (which said only
// "Please enter an integer."); and the end of a range is taken as a message prints it: a
// maximum angle of 1570.796327 mrad is stored as the right angle it stands for.
TEST_F(WinquivexFieldMessages, SettingsDialogsRefuseAtOkWhatARunRefuses) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]",
                 // "ADF Sensor Settings".
                 "command 32932", "type 1435 4294967295", "press ok", "dump " + dir.file("kept.txt"),
                 "type 1435 0", "type 1327 1570.796327", "press ok",
                 // "Select Physics Model", the refusal's box shown for the screenshot.
                 "command 32772", "type 1232 99999999999", "press ok", "dump " + dir.file("order.txt"),
                 "type 1232 10", "boxes", "type 1337 1e308", "press ok", "screen-shot " + dir.file("refused.png"),
                 "press ok", "dump " + dir.file("energy.txt"), "press cancel",
                 "file " + dir.file("saved.sim"), "command 57604", "exit"}),
            0)
      << log();
  for (const char* message :
       {"error [ADF Sensor Settings] Maximum number of points used when keeping angles (0 = infinite): Please enter "
        "an integer between 0 and 2147483647.",
        "error [Select Physics Model] Maximum Order of SE Generated: Please enter an integer between -2147483648 and "
        "2147483647.",
        "error [Select Physics Model] Invalid Minimum electron energy [No Sec. generation]: 1e+308 keV (allowed above "
        "0, below 20 keV)"})
    EXPECT_TRUE(logHas(message)) << message << "\n" << log();
  EXPECT_EQ(dumpLines(dir.file("stderr.txt"), "error [").size(), 3u) << log();
  EXPECT_EQ(focus("kept.txt"), std::vector<std::string>{"1435"});
  EXPECT_EQ(focus("order.txt"), std::vector<std::string>{"1232"});
  EXPECT_EQ(focus("energy.txt"), std::vector<std::string>{"1337"});
  expectNotBlank(dir.file("refused.png"));
  quivex_simulator simulator(&ui, true);
  SimulatorFactory<quivex_simulator> factory(simulator);
  std::vector<simulation_*> opened;
  quivex_simulator_rw(factory).open(dir.file("saved.sim"), ".sim", opened);
  ASSERT_EQ(opened.size(), 1u);
  simtest::SimulationPtr saved(opened[0], simtest::SimulationDeleter{&simulator});
  const simulation_options& options = saved->data().definedOptions();
  EXPECT_EQ(options.adf.maxAngle, MathConstants::kHalfPi);
  EXPECT_EQ(checkOptionsUsable(options).code, ErrorNone) << checkOptionsUsable(options).detail;
  EXPECT_EQ(options.physicModel.maxSecondaryOrder, OptionsPhysicModel().maxSecondaryOrder);  // cancelled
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

// "Layer Chemical Composition": "Done" with a density that is no number names the
// field and puts the cursor in it; Escape, and then the close box, leave the dialog
// without the change however its fields stand.
TEST_F(WinquivexFieldMessages, CompositionNamesTheFieldAndEscapeLeavesIt) {
  const std::vector<std::string> openComposition = {"window Edit Layers", "activate Substrate Inside", "window"};
  std::vector<std::string> script = {"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]",
                                     "command 32771"};
  script.insert(script.end(), openComposition.begin(), openComposition.end());
  script.insert(script.end(), {"type 1034 abc", "press ok", "dump " + dir.file("refused.txt"),
                               "dialog-shot " + dir.file("refused.png"), "key escape", "window Edit Layers",
                               "dump " + dir.file("escaped.txt")});
  script.insert(script.end(), openComposition.begin(), openComposition.end());
  script.insert(script.end(), {"type 1039 -1", "close-dialog", "window Edit Layers", "dump " + dir.file("closed.txt"),
                               "press ok", "exit"});
  ASSERT_EQ(run(script), 0) << log();
  EXPECT_TRUE(logHas("message [Error] Density (g/cm3): Please enter a number.")) << log();
  EXPECT_EQ(focus("refused.txt"), std::vector<std::string>{"1034"});
  EXPECT_EQ(dialogs("refused.txt"),
            (std::vector<std::string>{"Edit Layers", "Toolbox", "Layer Chemical Composition"}));
  for (const char* left : {"escaped.txt", "closed.txt"})
    EXPECT_EQ(dialogs(left), (std::vector<std::string>{"Edit Layers", "Toolbox"})) << left;
  // Leaving checked no field: the one message is Done's.
  EXPECT_EQ(dumpLines(dir.file("stderr.txt"), "message ").size(), 1u) << log();
  expectNotBlank(dir.file("refused.png"));
}

// "Select Physics Model" shows the generator in use checked, even the default one, which
// the configured program does not offer to choose.
TEST_F(WinquivexFieldMessages, PhysicsModelsShowTheGeneratorInUse) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]", "command 32772",
                 "controls " + dir.file("models.txt"), "dialog-shot " + dir.file("models.png"), "press cancel",
                 "exit"}),
            0)
      << log();
  const std::vector<std::string> shown = shownControls("models.txt");
  // Press, the example's generator, then the two offered ones; not the other Mersenne.
  for (const char* id : {"1018", "10182", "10183"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), id), shown.end()) << id;
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "1019"), shown.end());
  expectNotBlank(dir.file("models.png"));
}

// "User Defined Scales" on the intensity curve: a scale that is no number is refused by
// OK, naming the field, with the cursor in it, instead of a blank graph.
TEST_F(WinquivexFieldMessages, UserScalesRefuseATextThatIsNoNumber) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "command 32774", "wait-finished 120",
                 "select Intensity Scans", "command 32803", "type 1171 abc", "leave 1171", "press ok",
                 "dump " + dir.file("refused.txt"), "dialog-shot " + dir.file("scales.png"), "press cancel",
                 "answer no", "exit"}),
            0)
      << log();
  EXPECT_TRUE(logHas("error [User Defined Scales] Vertical Max: Please enter a number.")) << log();
  EXPECT_EQ(focus("refused.txt"), std::vector<std::string>{"1171"});
  EXPECT_EQ(dialogs("refused.txt"), std::vector<std::string>{"User Defined Scales"});
  expectNotBlank(dir.file("scales.png"));
}

}  // namespace
