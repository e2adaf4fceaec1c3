// The microscope dialog on a real simulation: its fields and checks, the switches and
// scan-plane radios, the scan-point import, OK's order and the toolbox's camera modes.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>

#include "Application/ApplicationTestSupport.h"
#include "Dialogs/Help_Scan_Points_dlg.h"
#include "Dialogs/MicroTools_dlg.h"
#include "Dialogs/Micro_Dlg.h"
#include "Dialogs/PreviewGeometry.h"
#include "Options/ViewTransform.h"
#include "Sample/OctTree.h"
#include "SampleObjects/Sphere.h"
#include "SettingsDialogTestSupport.h"
#include "support/CapturedLog.h"
#include "support/MemoryCeiling.h"
#include "support/TempDir.h"

using namespace apptest;
using namespace dlgtest;

namespace {

// Stands in for the dialog's preview and only counts calls, so a test can tell whether an action
// redrew the view or moved to the next region without drawing anything.
class CountingPreview : public ScanPointPreview {
 public:
  void redraw() override { ++redraws; }
  void showNextRegion() override { ++regionChanges; }
  // Both counters start at zero. Tests that need an exact count set redraws back to 0 just before
  // the action they check.
  int redraws = 0, regionChanges = 0;
};

// A displayed simulation on a substrate, scanning the XY plane at z = 7 with the
// advanced beam settings on.
class MicroscopeDialog : public Application {
 protected:
  // Each test starts with a displayed simulation whose sample has a substrate and generated
  // regions. Its microscope options have the advanced beam settings on and scan the XY plane.
  void SetUp() override {
    Application::SetUp();
    start();
    simulation = addDisplayedSimulation(*app, "a");
    quivex_sample& sample = simulation->data().definedSample();
    sample.hasSubstrate = 1;
    // An ASSERT in SetUp returns from SetUp when it fails, so the microscope options below would
    // then stay unset. The regions must exist because later tests read the working sample's tree.
    ASSERT_EQ(sample.generateRegions().code, ErrorNone);
    OptionsMicroscope& microscope = options();
    microscope.advancedBeamSettings = 1;
    microscope.scanningMode = ScanXY;
    // This z becomes the third coordinate of every point an XY-plane import adds, which is why the
    // import cases expect z = 7.
    microscope.zPlanePosition = 7.0;
  }

  // Returns a reference into the simulation's defined options. Writing through it sets what the
  // next open() shows, and reading it shows what OK stored.
  OptionsMicroscope& options() { return simulation->data().definedOptions().microscope; }

  // Builds a dialog on the fixture's simulation and camera. The message sink and the counting
  // preview are attached before initDialog, so anything shown or redrawn while the dialog starts
  // up reaches them. wizardMode stays null in every test here.
  std::unique_ptr<Micro_Dlg> open(int* wizardMode = nullptr) {
    auto dialog = std::make_unique<Micro_Dlg>(simulation, camera, wizardMode);
    dialog->setMessageSink(messages.sink());
    dialog->setPreview(&preview);
    dialog->initDialog();
    return dialog;
  }

  simulation_* simulation = nullptr;
  // The dialog and the toolbox both change this camera in place, so tests read its
  // orthographicView, leftButtonAction and eyeTranslation directly.
  ViewTransform camera;
  CountingPreview preview;
  // Records every message box the dialog raises, with its text, caption and icon.
  Messages messages;
  // A temporary directory. write() makes a file with the given content, and file() names one that
  // was never written.
  TempDir files;
};

}  // namespace

// Each case clears the stored positions and the shown messages, then imports into a fresh dialog.
// It checks the message, the point count the dialog shows and, after OK, the stored points.
TEST_F(MicroscopeDialog, ScanPointImport) {
  // One character more than the 30-character limit the refusal message names.
  const std::string tooLong(31, '1');
  // Characters other than digits, dots and signs separate the numbers, and the numbers are paired
  // into x and y. With "1e-5 2", the e splits the text into 1, -5 and 2, and the leftover 2 brings
  // "Uneven number ". In the last case, the lone sign and the lone dot each count as 0 and "1.2.3"
  // reads as 1.2. That leaves 9 unpaired.
  const struct {
    const char* name;
    std::string content;
    ScanPositions points;
    std::string message;
    MessageIcon icon;
  } cases[] = {
      {"pairs across separators", "1 , 0.4 3.45 56", {{1, 0.4, 7}, {3.45, 56, 7}}, "", MessageIcon::Information},
      {"letters between", "1.0ABCD4.56", {{1.0, 4.56, 7}}, "", MessageIcon::Information},
      {"no exponents, one left over", "1e-5 2", {{1, -5, 7}}, "Uneven number ", MessageIcon::Information},
      {"letters only", "abc\ndef\n", {}, "Empty file!!!", MessageIcon::Stop},
      {"a number too long", "1 2 " + tooLong + " 3 4", {}, "Bad file : numbers can only have 30 characters max.",
       MessageIcon::Stop},
      {"thirty characters", std::string(30, '2') + " 1", {}, "", MessageIcon::Information},
      {"the ending character is not looked at", "1-5 1 -5", {{1, 5, 7}, {1, -5, 7}}, "", MessageIcon::Information},
      {"lines, lone signs and dots", "+.5\n-\n.\n1.2.3 9", {{0.5, 0, 7}, {0, 1.2, 7}}, "Uneven number ",
       MessageIcon::Information},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialog starts from the stored positions, so clearing them makes each case's list the
    // whole expected result.
    simulation->data().definedPositions.clear();
    messages.shown.clear();
    auto dialog = open();
    dialog->importScanPoints(files.write("points.txt", c.content));
    if (c.message.empty()) {
      EXPECT_TRUE(messages.shown.empty());
    } else {
      // A failing import raises exactly one box, captioned "Error!" whether its icon is
      // Information or Stop.
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
      EXPECT_EQ(messages.shown[0].caption, "Error!");
      EXPECT_EQ(messages.shown[0].icon, c.icon);
    }
    EXPECT_EQ(dialog->controls().text(Micro_Dlg::IdPointCount), std::to_string(c.points.size()));
    // OK has to be accepted even after a refused import. The stored positions then equal the
    // dialog's list.
    ASSERT_EQ(dialog->onOk(), SettingsDialog::End::Accepted);
    // The thirty-digit number is parsed, but the pair lies outside the sample, so no point is kept
    // and the count shows 0.
    if (std::string(c.name) == "thirty characters") {
      ASSERT_EQ(simulation->data().definedPositions.size(), 0u);  // outside the sample
      continue;
    }
    EXPECT_EQ(simulation->data().definedPositions, c.points);
  }
}

// Four imports into one dialog, three of them failing in different ways.
TEST_F(MicroscopeDialog, EachImportStartsAfresh) {
  auto dialog = open();
  dialog->importScanPoints(files.file("missing.txt"));
  dialog->importScanPoints(files.write("a.txt", std::string(31, '5')));
  dialog->importScanPoints(files.write("b.txt", "1 2 3"));
  dialog->importScanPoints(files.write("c.txt", "4 5"));  // pairs from its own first number
  EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Impossible to open file",
                                                        "Bad file : numbers can only have 30 characters max.",
                                                        "Uneven number "}));
  // Earlier imports keep their points. The pair from b.txt before its leftover 3 stays, failed
  // files add nothing, and c.txt adds its own pair.
  EXPECT_EQ(dialog->workingPoints(), (ScanPositions{{1, 2, 0}, {4, 5, 0}}));
  // The help dialog's caption and sixth line are compared character for character, spelling
  // included.
  EXPECT_EQ(Help_Scan_Points_dlg::kCaption, std::string("Help : Import Scan Points "));
  EXPECT_EQ(Help_Scan_Points_dlg::lines()[5], std::string("- The plus (+) is optionnal."));
}

// Mode 5 is none of the three scan planes. The pair is parsed, but the point routine refuses it
// and logs both the reason and its own name.
TEST_F(MicroscopeDialog, AnImportOutsideThePlanesLogsAndAddsNothing) {
  auto dialog = open();
  dialog->working().scanningMode = 5;
  CapturedLog log;
  dialog->importScanPoints(files.write("p.txt", "1 2"));
  EXPECT_TRUE(dialog->workingPoints().empty());
  EXPECT_TRUE(log.holds("Invalid scanning mode, cannot add point.")) << log.contents();
  EXPECT_TRUE(log.holds("Micro_Dlg::newNumber")) << log.contents();
}

// Fields labelled as the window labels them are named by their labels in the units
// they show, what does not parse and what a run refuses alike.
TEST_F(MicroscopeDialog, FieldRangesAndMessages) {
  // The semi-angle field is typed in mrad and the diameter field holds twice the stored radius.
  // Unlabelled messages name the option in its stored unit: a typed -1 reports -0.001 rad, and a
  // typed -2 reports beamRadius -1 nm. Labelled messages keep the typed value and unit. 1e400
  // overflows a double and is refused like text.
  const struct {
    int id;
    const char* text;
    const char* message;
    bool labelled = false;
  } cases[] = {
      {Micro_Dlg::IdElectrons, "0", "Invalid option electronCount: 0 (allowed 1 to 1000000000)"},
      // The energy and the semi-angle with the run's own limit.
      {Micro_Dlg::IdEnergy, "-1", "Invalid option beamEnergy: -1 keV (allowed above 0 up to 500 keV)"},
      {Micro_Dlg::IdEnergy, "1e400", "Please enter a number (allowed above 0 up to 500 keV)."},
      {Micro_Dlg::IdPlaneZ, "-10000001", "Please enter a number between -10000000 and 10000000."},
      {Micro_Dlg::IdSemiAngle, "-1", "Invalid option beamSemiAngle: -0.001 rad (allowed from 0, below 1.570796327 rad)"},
      {Micro_Dlg::IdBeamDiameter, "ten", "Please enter a number (allowed 0 to 2000000000 nm)."},
      // What the edit takes but a run refuses: the run's message, once.
      {Micro_Dlg::IdEnergy, "0", "Invalid option beamEnergy: 0 keV (allowed above 0 up to 500 keV)"},
      {Micro_Dlg::IdEnergy, "600", "Invalid option beamEnergy: 600 keV (allowed above 0 up to 500 keV)"},
      {Micro_Dlg::IdBeamDiameter, "-2", "Invalid option beamRadius: -1 nm (allowed 0 to 1000000000 nm)"},
      {Micro_Dlg::IdSpacing, "-5", "Invalid option scanPointSpacing: -5 nm (allowed 0 to 1000000000 nm)"},
      {Micro_Dlg::IdSemiAngle, "1600",
       "Invalid option beamSemiAngle: 1.6 rad (allowed from 0, below 1.570796327 rad)"},
      // Labelled as the window labels them.
      {Micro_Dlg::IdEnergy, "nan", "Energy: Please enter a number (allowed above 0 up to 500 keV).", true},
      {Micro_Dlg::IdEnergy, "ten", "Energy: Please enter a number (allowed above 0 up to 500 keV).", true},
      {Micro_Dlg::IdEnergy, "-20", "Invalid Energy: -20 keV (allowed above 0 up to 500 keV)", true},
      {Micro_Dlg::IdElectrons, "many", "Number of simulated electrons: Please enter an integer (allowed 1 to 1000000000).",
       true},
      {Micro_Dlg::IdBeamDiameter, "nan", "Beam diameter(nm): Please enter a number (allowed 0 to 2000000000 nm).", true},
      {Micro_Dlg::IdEnergy, "600", "Invalid Energy: 600 keV (allowed above 0 up to 500 keV)", true},
      {Micro_Dlg::IdBeamDiameter, "-2", "Invalid Beam diameter(nm): -2 nm (allowed 0 to 2000000000 nm)", true},
      {Micro_Dlg::IdSemiAngle, "1600", "Invalid Beam Semi-Angle: 1600 mrad (allowed from 0, below 1570.796327 mrad)",
       true},
      {Micro_Dlg::IdSemiAngle, "-5", "Invalid Beam Semi-Angle: -5 mrad (allowed from 0, below 1570.796327 mrad)", true},
  };
  // In every case OK must keep the dialog open, raise exactly one message, put the focus on the
  // offending field and write nothing back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    messages.shown.clear();
    // The snapshot is taken before open(), so a refused OK can be checked against what was stored
    // beforehand.
    const OptionsMicroscope before = options();
    auto dialog = open();
    // Only labelled cases set the labels. Their messages then start with the label instead of the
    // option's name.
    if (c.labelled)
      for (const auto& [id, label] : std::vector<std::pair<int, const char*>>{
               {Micro_Dlg::IdEnergy, "Energy:"},
               {Micro_Dlg::IdElectrons, "Number of simulated electrons:"},
               {Micro_Dlg::IdBeamDiameter, "Beam diameter(nm):"},
               {Micro_Dlg::IdSemiAngle, "Beam Semi-Angle"}})
        dialog->controls().setLabel(id, label);
    type(*dialog, c.id, c.text);
    EXPECT_EQ(dialog->onOk(), SettingsDialog::End::Open);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dialog->controls().focus, c.id);
    // Only the electron count and the energy are compared with the snapshot.
    EXPECT_EQ(options().electronCount, before.electronCount);
    EXPECT_EQ(options().beamEnergy, before.beamEnergy);
  }
}

// 0.0015 rad is shown as "1.5" mrad. A typed diameter of 10 is stored as radius 5.
TEST_F(MicroscopeDialog, ShownUnitsAndOkClearsWhatIsSwitchedOff) {
  options().beamSemiAngle = 0.0015;
  // Noise is off while a percentage of 30 is stored. After OK, the kind is set to percentage and
  // the value to 0.
  options().simulateNoise = 0;
  options().noisePercentage = 30.0;
  simulation->data().definedPositions = {{1, 2, 3}};
  auto dialog = open();
  EXPECT_EQ(dialog->controls().text(Micro_Dlg::IdSemiAngle), "1.5");  // mrad
  type(*dialog, Micro_Dlg::IdBeamDiameter, "10");
  type(*dialog, Micro_Dlg::IdPlaneZ, "12");
  // With advanced settings unchecked, OK sets the semi-angle to 0, resets the distribution to
  // Gaussian with variance 1.65 and sets the z plane to 0, even though 12 was typed. The stored
  // points follow that plane to z = 0.
  dialog->controls().setChecked(Micro_Dlg::IdAdvanced, false);
  dialog->onAdvancedToggled();
  ASSERT_EQ(dialog->onOk(), SettingsDialog::End::Accepted);
  const OptionsMicroscope& stored = options();
  EXPECT_EQ(stored.beamRadius, 5.0);
  EXPECT_EQ(stored.beamSemiAngle, 0.0);
  EXPECT_EQ(stored.beamDistribution, BeamGaussian);
  EXPECT_EQ(stored.gaussianVariance, 1.65);
  EXPECT_EQ(stored.advancedBeamSettings, 0);
  EXPECT_EQ(stored.zPlanePosition, 0.0);
  EXPECT_EQ(stored.noiseKind, NoisePercentage);
  EXPECT_EQ(stored.noisePercentage, 0.0);
  // Points and options agree on the plane.
  EXPECT_EQ(simulation->data().definedPositions, (ScanPositions{{1, 2, 0}}));
  auto again = open();
  // The reopened dialog derives the diameter from the stored radius: 2 × 5 = 10.
  EXPECT_EQ(again->controls().text(Micro_Dlg::IdBeamDiameter), "10");

  // Keystrokes in the diameter take the data without a message for half a number.
  messages.shown.clear();
  // "1e" is half a number: the radius keeps 5 and no message appears. "1e1" is 10, so the radius
  // is again 5, and "8" gives 4. The focus stays 0 because no field was flagged.
  type(*again, Micro_Dlg::IdBeamDiameter, "1e");
  again->onBeamDiameterChanged();
  EXPECT_EQ(again->working().beamRadius, 5.0);
  type(*again, Micro_Dlg::IdBeamDiameter, "1e1");
  again->onBeamDiameterChanged();
  EXPECT_EQ(again->working().beamRadius, 5.0);
  type(*again, Micro_Dlg::IdBeamDiameter, "8");
  again->onBeamDiameterChanged();
  EXPECT_EQ(again->working().beamRadius, 4.0);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(again->controls().focus, 0);
}

TEST_F(MicroscopeDialog, ScanPlaneRadios) {
  // Giving each plane its own position shows in the cursor: z = 7 for XY, y = 4 for XZ and x = -3
  // for YZ, with the other coordinates at 0.
  options().yPlanePosition = 4.0;
  options().xPlanePosition = -3.0;
  const struct {
    int radio;
    int mode;
    int planeEdit;
    ScanPosition cursor;
    std::vector<int> mouseEdits;
  } cases[] = {
      {Micro_Dlg::IdScanXY, ScanXY, Micro_Dlg::IdPlaneZ, {0, 0, 7}, {Micro_Dlg::IdMouseX, Micro_Dlg::IdMouseY}},
      {Micro_Dlg::IdScanXZ, ScanXZ, Micro_Dlg::IdPlaneY, {0, 4, 0}, {Micro_Dlg::IdMouseX, Micro_Dlg::IdMouseZ}},
      {Micro_Dlg::IdScanYZ, ScanYZ, Micro_Dlg::IdPlaneX, {-3, 0, 0}, {Micro_Dlg::IdMouseY, Micro_Dlg::IdMouseZ}},
  };
  auto dialog = open();
  // Each radio enables only its own plane edit and the two mouse edits in that plane. It turns the
  // camera to the same axis number as the mode and redraws the preview at least once.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const int redraws = preview.redraws;
    click(*dialog, Micro_Dlg::kScanPlaneGroup, c.radio);
    dialog->onScanPlane();
    EXPECT_EQ(dialog->working().scanningMode, c.mode);
    for (int edit : {Micro_Dlg::IdPlaneZ, Micro_Dlg::IdPlaneY, Micro_Dlg::IdPlaneX})
      EXPECT_EQ(dialog->controls().isEnabled(edit), edit == c.planeEdit) << edit;
    std::vector<int> mouse;
    for (int edit : {Micro_Dlg::IdMouseX, Micro_Dlg::IdMouseY, Micro_Dlg::IdMouseZ})
      if (dialog->controls().isEnabled(edit)) mouse.push_back(edit);
    EXPECT_EQ(mouse, c.mouseEdits);
    EXPECT_EQ(dialog->cursor(), c.cursor);
    EXPECT_EQ(camera.orthographicView, c.mode);
    EXPECT_GT(preview.redraws, redraws);
  }
  // No radio checked: XY.
  click(*dialog, Micro_Dlg::kScanPlaneGroup, 0);
  dialog->onScanPlane();
  EXPECT_TRUE(dialog->controls().isChecked(Micro_Dlg::IdScanXY));

  // Advanced off: XY, the plane controls off, the cursor and camera axis back to 0.
  dialog->controls().setChecked(Micro_Dlg::IdAdvanced, false);
  dialog->onAdvancedToggled();
  EXPECT_EQ(dialog->working().scanningMode, ScanXY);
  EXPECT_EQ(dialog->cursor(), (ScanPosition{0, 0, 0}));
  EXPECT_EQ(camera.orthographicView, 0);
  for (int id : {Micro_Dlg::IdSemiAngle, Micro_Dlg::IdGaussian, Micro_Dlg::IdVariance, Micro_Dlg::IdPlaneZ,
                 Micro_Dlg::IdMouseZ, Micro_Dlg::IdScanXY})
    EXPECT_FALSE(dialog->controls().isEnabled(id)) << id;
  EXPECT_TRUE(dialog->controls().isEnabled(Micro_Dlg::IdMouseX));
}

TEST_F(MicroscopeDialog, SwitchStatesAtStartAndAfterLoadDefaults) {
  // The dialog's switches have to reflect these stored values when it opens: uniform beam
  // (variance off) and percentage noise (percentage field on).
  options().beamDistribution = BeamUniform;
  options().simulateNoise = 1;
  options().noiseKind = NoisePercentage;
  auto dialog = open();
  EXPECT_TRUE(dialog->controls().isChecked(Micro_Dlg::IdUniform));
  EXPECT_FALSE(dialog->controls().isEnabled(Micro_Dlg::IdVariance));
  EXPECT_TRUE(dialog->controls().isChecked(Micro_Dlg::IdPercentageNoise));
  EXPECT_TRUE(dialog->controls().isEnabled(Micro_Dlg::IdNoisePercentage));
  EXPECT_TRUE(dialog->controls().isChecked(Micro_Dlg::IdAdvanced));
  EXPECT_TRUE(dialog->controls().isVisible(Micro_Dlg::IdAdvanced));  // the ADF switch is on

  // Choosing shot noise disables the percentage field. Turning noise off then disables all three
  // noise controls.
  dialog->onShotNoise();
  EXPECT_FALSE(dialog->controls().isEnabled(Micro_Dlg::IdNoisePercentage));
  dialog->controls().setChecked(Micro_Dlg::IdSimulateNoise, false);
  dialog->onNoiseToggled();
  for (int id : {Micro_Dlg::IdShotNoise, Micro_Dlg::IdPercentageNoise, Micro_Dlg::IdNoisePercentage})
    EXPECT_FALSE(dialog->controls().isEnabled(id));
  // Saves the dialog's current state as the defaults: uniform beam and noise off.
  dialog->onSaveDefaults();

  // Loaded defaults bring their own states: noise off, Gaussian with its variance.
  options() = OptionsMicroscope();
  options().simulateNoise = 1;
  options().noiseKind = NoiseShot;
  auto other = open();
  EXPECT_TRUE(other->controls().isEnabled(Micro_Dlg::IdShotNoise));
  other->onLoadDefaults();
  EXPECT_FALSE(other->controls().isChecked(Micro_Dlg::IdSimulateNoise));
  EXPECT_FALSE(other->controls().isEnabled(Micro_Dlg::IdShotNoise));
  EXPECT_TRUE(other->controls().isChecked(Micro_Dlg::IdUniform));
  EXPECT_EQ(other->working().noiseKind, NoiseShot);
}

TEST_F(MicroscopeDialog, CursorAddPointAndRotation) {
  auto dialog = open();
  // The cursor fields show two decimals rounded downwards: 1.23456 gives "1.23" and -1.234 gives
  // "-1.24". The added point takes those rounded values plus the given z of 7.
  dialog->setCursorPosition(1.23456, -1.234, 7.0);
  EXPECT_EQ(dialog->controls().text(Micro_Dlg::IdMouseX), "1.23");
  EXPECT_EQ(dialog->controls().text(Micro_Dlg::IdMouseY), "-1.24");
  dialog->onAddPoint();
  EXPECT_EQ(dialog->workingPoints(), (ScanPositions{{1.23, -1.24, 7.0}}));
  EXPECT_EQ(dialog->controls().text(Micro_Dlg::IdPointCount), "1");
  // Outside the sample's bounds on one axis: not added.
  const double far = dialog->workingSample().tree->extentMax().x;
  dialog->setCursorPosition(far + 1.0, 0.0, 7.0);
  dialog->onAddPoint();
  EXPECT_EQ(dialog->workingPoints().size(), 1u);

  // Apply turns only the dialog's working copy of the sample. The simulation's own sample takes
  // the tilt at OK.
  type(*dialog, Micro_Dlg::IdRotationY, "30");
  dialog->onApplyRotation();
  EXPECT_EQ(dialog->workingSample().tilt, 30.0);
  EXPECT_EQ(simulation->data().definedSample().tilt, 0.0);  // until OK
  dialog->onOk();
  EXPECT_EQ(simulation->data().definedSample().tilt, 30.0);
}

// The triangles the preview draws (and a run walks) of a sample: those of the same
// sample turned by tilt, within rounding, and the bounds the preview places points in.
void expectTurnedAs(const quivex_sample& sample, double tilt) {
  // Builds the expected result by turning a copy of the sample with applyTiltAndRotation, using
  // the given tilt and the sample's own rotation. It then compares the display triangles one by
  // one, in order, along with the oct-tree bounds.
  quivex_sample expected = sample;
  ASSERT_EQ(expected.applyTiltAndRotation(tilt, sample.rotation).code, ErrorNone);
  std::vector<const CTriangle*> drawn, wanted;
  sample.tree->getTrianglesForDisplay(drawn);
  expected.tree->getTrianglesForDisplay(wanted);
  ASSERT_EQ(drawn.size(), wanted.size());
  // The tolerance scales with the tree's size, so samples of any size are compared at the same
  // relative precision.
  const double rounding = 1e-9 * expected.tree->size();
  for (size_t i = 0; i < drawn.size(); ++i)
    for (const auto& [p, q] : {std::pair(drawn[i]->p0, wanted[i]->p0), {drawn[i]->p1, wanted[i]->p1},
                               {drawn[i]->p2, wanted[i]->p2}})
      ASSERT_LT(length(p - q), rounding) << "triangle " << i;
  const std::optional<Bounds> shown = octTreeBounds(sample), bounds = octTreeBounds(expected);
  ASSERT_TRUE(shown && bounds);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(shown->min[axis], bounds->min[axis], rounding);
    EXPECT_NEAR(shown->max[axis], bounds->max[axis], rounding);
  }
}

// A Y-axis angle of 1e18 degrees turns the preview, and at OK the simulation's sample,
// as 280 does: the sample used to fold flat, every vertex on one line.
TEST_F(MicroscopeDialog, ARotationOf1e18TurnsTheSampleAs280Does) {
  // The sphere gives the sample triangles beyond the substrate, so a wrong turn would show in the
  // comparison.
  quivex_sample& defined = simulation->data().definedSample();
  defined.addObject(new Sphere());
  ASSERT_EQ(defined.generateRegions().code, ErrorNone);
  auto dialog = open();
  // 1e18 is exact as a double and leaves 280 after whole turns of 360 degrees, so both tilts must
  // give the same geometry.
  type(*dialog, Micro_Dlg::IdRotationY, "1e18");
  preview.redraws = 0;
  dialog->onApplyRotation();
  // Exactly one redraw per Apply.
  EXPECT_EQ(preview.redraws, 1);
  expectTurnedAs(dialog->workingSample(), 280);
  ASSERT_EQ(dialog->onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(messages.texts(), std::vector<std::string>{});
  // The stored tilt keeps the typed 1e18; only the geometry matches 280.
  EXPECT_EQ(defined.tilt, 1e18);
  expectTurnedAs(defined, 280);
}

// Only a finite angle is taken, the one a file gave as well as a typed one: the field
// is named and keeps the cursor, the sample is left as it was.
TEST_F(MicroscopeDialog, AnAngleThatIsNotAFiniteNumberIsRefusedAtOk) {
  // Two angles come from the stored sample (NaN and minus infinity) and two are typed ("inf", and
  // 1e400, which overflows). Each one is refused at OK and again at Apply.
  const struct {
    int id;
    double stored;
    const char* typed;  // null: left as the file gave it
    const char* message;
  } cases[] = {
      {Micro_Dlg::IdRotationY, std::nan(""), nullptr, "Y Axis: Please enter a number."},
      {Micro_Dlg::IdRotationZ, -HUGE_VAL, nullptr, "Z Axis: Please enter a number."},
      {Micro_Dlg::IdRotationY, 0.0, "inf", "Y Axis: Please enter a number."},
      {Micro_Dlg::IdRotationZ, 0.0, "1e400", "Z Axis: Please enter a number."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    messages.shown.clear();
    quivex_sample& defined = simulation->data().definedSample();
    // Only the case's axis gets the odd value; the other angle is set to 0.
    defined.tilt = c.id == Micro_Dlg::IdRotationY ? c.stored : 0.0;
    defined.rotation = c.id == Micro_Dlg::IdRotationZ ? c.stored : 0.0;
    auto dialog = open();
    // The labels make the messages start with "Y Axis" or "Z Axis".
    dialog->controls().setLabel(Micro_Dlg::IdRotationY, "Y Axis :");
    dialog->controls().setLabel(Micro_Dlg::IdRotationZ, "Z Axis :");
    if (c.typed) type(*dialog, c.id, c.typed);
    EXPECT_EQ(dialog->onOk(), SettingsDialog::End::Open);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dialog->controls().focus, c.id);
    preview.redraws = 0;
    dialog->onApplyRotation();  // Apply refuses it too, and turns nothing
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{c.message, c.message}));
    EXPECT_EQ(preview.redraws, 0);
    // NaN never compares equal to itself, so a kept NaN is checked with isnan.
    const double kept = c.id == Micro_Dlg::IdRotationY ? defined.tilt : defined.rotation;
    EXPECT_TRUE(std::isnan(c.stored) ? std::isnan(kept) : kept == c.stored);
  }
}

TEST_F(MicroscopeDialog, ToolboxModesAndCameraAtDestruction) {
  // Opening the toolbox switches the left button from rotate to pan and shows Translation pressed.
  camera.leftButtonAction = MouseRotate;
  auto dialog = open();
  MicroTools_dlg tools(preview, dialog->workingSample(), camera);
  tools.create();
  EXPECT_EQ(camera.leftButtonAction, MousePan);
  EXPECT_TRUE(tools.isPressed(MicroTools_dlg::IdTranslation));

  // Change View asks the preview for the next region once. Its button stays pressed next to a
  // point tool until Translation is chosen.
  tools.onButton(MicroTools_dlg::IdChangeView);
  EXPECT_EQ(preview.regionChanges, 1);
  tools.onButton(MicroTools_dlg::IdSinglePoint);
  EXPECT_EQ(camera.leftButtonAction, ToolSinglePoint);
  EXPECT_TRUE(tools.isPressed(MicroTools_dlg::IdSinglePoint));
  EXPECT_FALSE(tools.isPressed(MicroTools_dlg::IdTranslation));
  EXPECT_TRUE(tools.isPressed(MicroTools_dlg::IdChangeView));
  tools.onButton(MicroTools_dlg::IdTranslation);
  EXPECT_FALSE(tools.isPressed(MicroTools_dlg::IdChangeView));
  tools.onButton(MicroTools_dlg::IdArea);

  // Reset sets the eye distance to the tree size divided by 1.5, whatever it was before.
  camera.eyeTranslation[2] = 3.0;
  tools.onButton(MicroTools_dlg::IdReset);
  EXPECT_DOUBLE_EQ(camera.eyeTranslation[2], dialog->workingSample().tree->size() / 1.5);

  // Only the dialog is destroyed here; the toolbox object lives on.
  dialog.reset();
  EXPECT_EQ(camera.leftButtonAction, MouseRotate);  // a point tool does not outlive its dialog
}

// A turn whose triangles would not fit in memory leaves the working sample without a
// tree: Apply and OK say so with the sample's count, not only a later Run.
TEST_F(MicroscopeDialog, ATurnThatCannotBeBuiltIsSaidAtApplyAndAtOk) {
  auto dialog = open();
  // While the ceiling lives, only 1000 bytes count as available, so the turned sample's tree
  // cannot be built.
  MemoryCeiling ceiling(1000);
  type(*dialog, Micro_Dlg::IdRotationY, "30");
  dialog->onApplyRotation();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Error while generating the regions");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Stop);
  // The refusal's own sentence once, its sizes in the unit that shows them.
  const std::string refusal = OctTree::memoryRefusal(dialog->workingSample().plannedTriangleCount());
  EXPECT_NE(refusal.find(" triangles and their oct-tree would take about "), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("; 1000 bytes are available."), std::string::npos) << refusal;
  EXPECT_EQ(messages.shown[0].text, "Problem while generating the regions: Memory allocation failed: there is not "
                                    "enough memory on your system.\n" + refusal);
  // The failed build leaves a tree with no triangles.
  EXPECT_EQ(dialog->workingSample().tree->triangleCount(), 0u);

  // OK raises a second message, yet the simulation's sample still takes tilt 30.
  dialog->onOk();
  EXPECT_EQ(messages.texts().size(), 2u);
  EXPECT_EQ(simulation->data().definedSample().tilt, 30.0);
}
