// The distributions dialog: the automatic bounds, the range check of a row, the
// enable rules of the range mode, log scales and energy-by-position grid, OK and the
// defaults file.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Dialogs/Distribution_Dlg.h"
#include "Options/ViewTransform.h"
#include "Sample/quivex_sample.h"
#include "SettingsDialogTestSupport.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

using namespace dlgtest;

namespace {

// A namespace-scope reference, so the test program directory is set up during static
// initialisation, before any test runs.
const std::string& kProgramDir = useTestProgramDirectory();

// Keeps the arguments of the last aim call as a four-element vector and counts volume rebuilds.
// The wizard test reads the aim point and the grid test reads the count.
class RecordingPreview : public DistributionPreview {
 public:
  void aim(double x, double y, double z, double extent) override { target = {x, y, z, extent}; }
  void rebuildVolume() override { ++rebuilds; }
  std::vector<double> target;
  int rebuilds = 0;
};

class DistributionsDialog : public testing::Test {
 protected:
  // A sample with a substrate and generated regions gives the dialog a tree whose extents the
  // wizard test aims the preview at.
  void SetUp() override {
    clearTestSettings();
    sample.hasSubstrate = 1;
    ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  }
  void TearDown() override { clearTestSettings(); }

  // Every dialog shares the fixture's sample, distributions and camera. A null wizardMode opens
  // the plain dialog. The message sink and the preview are attached before initDialog, so anything
  // shown while the fields are filled is recorded too.
  std::unique_ptr<Distribution_Dlg> open(int* wizardMode = nullptr) {
    auto dialog = std::make_unique<Distribution_Dlg>(sample, distributions, camera, wizardMode);
    dialog->setMessageSink(messages.sink());
    dialog->setPreview(&preview);
    dialog->initDialog();
    return dialog;
  }

  // rows() is a table whose Row entries hold the control ids of one distribution and a member
  // pointer to its range. range applies that pointer to the dialog's working copy, not to the
  // fixture's distributions.
  const Distribution_Dlg::Row& row(size_t i) { return Distribution_Dlg::rows()[i]; }
  DistributionRange& range(Distribution_Dlg& dialog, size_t i) { return dialog.working().*row(i).range; }

  quivex_sample sample;
  OptionsDistributions distributions;
  ViewTransform camera;
  RecordingPreview preview;
  Messages messages;
};

}  // namespace

TEST_F(DistributionsDialog, AutomaticBounds) {
  // A fixed range mode shows both bounds. The untouched minimum shows as auto.
  distributions.maximumDepth.maximum = 12.5;
  distributions.maximumRangeMode = RangeFixed;
  auto dialog = open();
  EXPECT_EQ(dialog->controls().text(row(0).minimum), "auto");
  EXPECT_EQ(dialog->controls().text(row(0).maximum), "12.5");
  const struct {
    const char* typed;
    double expected;
    const char* shown;
  } cases[] = {
      {"auto", kAutoRangeLimit, "auto"},   {"automatic", kAutoRangeLimit, "auto"}, {"AUTO", 12.5, "AUTO"},
      {"  17.25xyz", 17.25, "  17.25xyz"}, {"abc", 12.5, "abc"},                   {"1e2", 100.0, "1e2"},
  };
  // Only the exact lowercase auto and automatic give the automatic limit. AUTO and abc keep 12.5,
  // and text with a leading number takes that number, as 17.25 from "  17.25xyz". In every case
  // the typed text stays as it is and no message appears.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Reset before each case so no case depends on what the previous one stored.
    range(*dialog, 0).maximum = 12.5;
    type(*dialog, row(0).maximum, c.typed);
    dialog->onBoundFocusLost(row(0).maximum);
    EXPECT_EQ(range(*dialog, 0).maximum, c.expected);
    EXPECT_EQ(dialog->controls().text(row(0).maximum), c.shown);
  }
  EXPECT_TRUE(messages.shown.empty());
  // Six significant digits, in exponent form for large values: 1234567 shows as 1.23457e+06.
  EXPECT_EQ(Distribution_Dlg::boundText(1234567.0), "1.23457e+06");
}

TEST_F(DistributionsDialog, RangeCheckOfARow) {
  const struct {
    const char* name;
    bool log;
    double minimum, maximum;
    std::vector<std::string> messages;
    double newMinimum, newMaximum;
  } cases[] = {
      {"log row, minimum 0", true, 0.0, kAutoRangeLimit,
       {"Error : Logarithmic Scale\nValue cannot be <= zero."}, 1.0, kAutoRangeLimit},
      {"linear row, minimum above maximum", false, 5.0, 2.0, {"Error : Min >= Max"}, 0.0, 2.0},
      {"log row, minimum 5 maximum 1", true, 5.0, 1.0, {"Error : Min >= Max"}, 1.0, kAutoRangeLimit},
      {"log row, both negative", true, -2.0, -1.0,
       {"Error : Logarithmic Scale\nValue cannot be <= zero.", "Error : Logarithmic Scale\nValue cannot be <= zero.",
        "Error : Min >= Max"},
       1.0, kAutoRangeLimit},
      {"linear row, negative bounds in order", false, -5.0, -2.0, {}, -5.0, -2.0},
  };
  // Each case starts from fresh defaults with the log flag of row 1, the backscattered energy, set
  // as given. The minimum is committed first and then the maximum, each on focus loss.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    distributions = OptionsDistributions();
    distributions.maximumRangeMode = RangeFixed;
    distributions.backscatteredEnergy.logarithmic = c.log;
    auto dialog = open();
    messages.shown.clear();
    type(*dialog, row(1).minimum, Distribution_Dlg::boundText(c.minimum));
    dialog->onBoundFocusLost(row(1).minimum);
    type(*dialog, row(1).maximum, Distribution_Dlg::boundText(c.maximum));
    dialog->onBoundFocusLost(row(1).maximum);
    // Log row: a minimum of 0 is refused and replaced by 1. In the log row a pair out of order, 5
    // then 1, restores minimum 1 and the automatic maximum. Both negative gives one log message
    // per bound and then the order message. Linear row: 5 then 2 drops the minimum to 0 and keeps
    // the typed maximum 2, and negative bounds in order are taken as typed.
    EXPECT_EQ(messages.texts(), c.messages);
    for (const DialogMessage& m : messages.shown) EXPECT_EQ(m.caption, "Invalid entry");
    EXPECT_EQ(range(*dialog, 1).minimum, c.newMinimum);
    EXPECT_EQ(range(*dialog, 1).maximum, c.newMaximum);
    // The minimum field is rewritten with the corrected value.
    EXPECT_EQ(dialog->controls().text(row(1).minimum), Distribution_Dlg::boundText(c.newMinimum));
  }
}

// What the edits take but a run refuses, in any layout: the run's message once, the
// field focused, nothing stored.
TEST_F(DistributionsDialog, OkRefusesWhatARunRefuses) {
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {Distribution_Dlg::IdCartesianSizeY, "0",
       "Invalid option cartesianSize[y]: 0 nm (allowed above 0 up to 1000000000 nm)"},
      {Distribution_Dlg::IdCylinderHeightSize, "-4",
       "Invalid option cylindricDepthSize: -4 nm (allowed above 0 up to 1000000000 nm)"},
      {Distribution_Dlg::IdSphereDivisions, "20000000",
       "Invalid option sphericDivisions: 20000000 (allowed 1 to 10000000)"},
      {Distribution_Dlg::IdCartesianDivisionsZ, "0", "Invalid option cartesianDivisions[z]: 0 (allowed 1 to 10000000)"},
      {Distribution_Dlg::rows()[1].divisions, "0", "Invalid option backscatteredEnergy.divisions: 0 (allowed 1 to 100000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    messages.shown.clear();
    // Copied before the dialog opens, to show that a refused OK stores nothing.
    const OptionsDistributions before = distributions;
    auto dialog = open();
    type(*dialog, c.id, c.text);
    EXPECT_EQ(dialog->onOk(), SettingsDialog::End::Open);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dialog->controls().focus, c.id);
    EXPECT_EQ(distributions.cartesianSize[1], before.cartesianSize[1]);
    EXPECT_EQ(distributions.sphericDivisions, before.sphericDivisions);
    // After a refusal the same dialog still accepts a valid entry, with no further message.
    type(*dialog, c.id, "10");
    messages.shown.clear();
    EXPECT_EQ(dialog->onOk(), SettingsDialog::End::Accepted);
    EXPECT_TRUE(messages.shown.empty());
  }
}

// Named as the window names its edits: a grid of too many cells by each of its
// counts, a count by its own label; the first count takes the focus.
TEST_F(DistributionsDialog, ARefusalNamesTheEditsByTheirLabels) {
  const struct {
    int layout;
    std::vector<std::pair<int, const char*>> typed;
    int focus;
    const char* message;
  } cases[] = {
      {GridCartesian,
       {{Distribution_Dlg::IdCartesianDivisionsX, "1000"},
        {Distribution_Dlg::IdCartesianDivisionsY, "1000"},
        {Distribution_Dlg::IdCartesianDivisionsZ, "1000"}},
       Distribution_Dlg::IdCartesianDivisionsX,
       "Invalid Cartesian Divisions X * Cartesian Divisions Y * Cartesian Divisions Z: 1000000000 cells (allowed 1 to "
       "10000000 cells)"},
      {GridCylindric,
       {{Distribution_Dlg::IdCylinderRadiusDivisions, "5000"}, {Distribution_Dlg::IdCylinderHeightDivisions, "5000"}},
       Distribution_Dlg::IdCylinderRadiusDivisions,
       "Invalid Cylindric Radius Divisions * Cylindric Z Divisions: 25000000 cells (allowed 1 to 10000000 cells)"},
      {GridCartesian,
       {{row(0).divisions, "0"}},
       row(0).divisions,
       "Invalid Distribution of Maximum depth of electrons, Divisions: 0 (allowed 1 to 100000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    messages.shown.clear();
    distributions.energyGridLayout = c.layout;
    auto dialog = open();
    // Labels are set before typing, so the refusals below name the edits by these labels, unlike
    // the option names in the messages of the test above.
    for (const auto& [id, label] : std::vector<std::pair<int, const char*>>{
             {Distribution_Dlg::IdCartesianDivisionsX, "Cartesian Divisions X"},
             {Distribution_Dlg::IdCartesianDivisionsY, "Cartesian Divisions Y"},
             {Distribution_Dlg::IdCartesianDivisionsZ, "Cartesian Divisions Z"},
             {Distribution_Dlg::IdCylinderRadiusDivisions, "Cylindric Radius Divisions"},
             {Distribution_Dlg::IdCylinderHeightDivisions, "Cylindric Z Divisions"},
             {row(0).divisions, "Distribution of Maximum depth of electrons, Divisions"}})
      dialog->controls().setLabel(id, label);
    for (const auto& [id, text] : c.typed) type(*dialog, id, text);
    // Cartesian 1000 × 1000 × 1000 is 1000000000 cells and cylindric 5000 × 5000 is 25000000
    // cells, both above the 10000000 allowed. The row's 0 divisions is refused on its own.
    EXPECT_EQ(dialog->onOk(), SettingsDialog::End::Open);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dialog->controls().focus, c.focus);
  }
}

TEST_F(DistributionsDialog, RangeModeAndLogRules) {
  distributions.transmittedEnergy.logarithmic = 1;
  auto dialog = open();
  // Under every range mode a minimum is enabled only in Fixed or in the log row 2, and a maximum
  // only in Fixed.
  for (int mode : {RangeSimulated, RangeKanayaOkayama, RangeHovington, RangeFixed}) {
    SCOPED_TRACE(mode);
    click(*dialog, Distribution_Dlg::kRangeModeGroup, Distribution_Dlg::kRangeModeGroup[mode]);
    dialog->onRangeMode();
    for (size_t i = 0; i < Distribution_Dlg::rows().size(); ++i) {
      const bool log = i == 2;
      EXPECT_EQ(dialog->controls().isEnabled(row(i).minimum), mode == RangeFixed || log) << i;
      EXPECT_EQ(dialog->controls().isEnabled(row(i).maximum), mode == RangeFixed) << i;
    }
  }
  click(*dialog, Distribution_Dlg::kRangeModeGroup, Distribution_Dlg::IdRangeSimulated);
  dialog->onRangeMode();
  // Turning on the log scale of row 0 under the simulated mode enables its minimum.
  dialog->controls().setChecked(row(0).log, true);
  dialog->onLogScale();
  EXPECT_TRUE(dialog->controls().isEnabled(row(0).minimum));
  EXPECT_FALSE(dialog->controls().isEnabled(row(0).maximum));  // the log rules leave Max alone
}

TEST_F(DistributionsDialog, EnergyByPositionRules) {
  // Point spread starts on so the test can see it cleared when the grid is switched off.
  distributions.pointSpreadFunction = 1;
  auto dialog = open();
  EXPECT_FALSE(dialog->controls().isVisible(Distribution_Dlg::IdPointSpreadFunction));  // advanced off
  EXPECT_FALSE(dialog->controls().isVisible(Distribution_Dlg::IdXRayDivisions));
  const std::vector<std::pair<int, const std::vector<int>*>> layouts{
      {GridCartesian, &Distribution_Dlg::kCartesianControls},
      {GridCylindric, &Distribution_Dlg::kCylindricControls},
      {GridSpheric, &Distribution_Dlg::kSphericControls}};
  // Choosing each layout rebuilds the preview, stores the layout in the working copy and enables
  // only that layout's controls.
  for (const auto& [layout, controls] : layouts) {
    SCOPED_TRACE(Distribution_Dlg::kGridLayouts[layout]);
    const int rebuilds = preview.rebuilds;
    dialog->controls().at(Distribution_Dlg::IdGridLayout).selection = layout;
    dialog->onEnergyByPosition();
    EXPECT_GT(preview.rebuilds, rebuilds);
    EXPECT_EQ(dialog->working().energyGridLayout, layout);
    for (const auto& [other, otherControls] : layouts)
      for (int id : *otherControls) EXPECT_EQ(dialog->controls().isEnabled(id), other == layout) << id;
  }
  // Switching the grid off disables its controls, unchecks point spread and keeps the spheric
  // layout chosen last in the loop.
  dialog->controls().setChecked(Distribution_Dlg::IdEnergyByPosition, false);
  dialog->onEnergyByPosition();
  for (int id : {Distribution_Dlg::IdGridLayout, Distribution_Dlg::IdCentreX, Distribution_Dlg::IdAbsolute,
                 Distribution_Dlg::IdPointSpreadFunction, Distribution_Dlg::IdSphereSize})
    EXPECT_FALSE(dialog->controls().isEnabled(id)) << id;
  EXPECT_FALSE(dialog->controls().isChecked(Distribution_Dlg::IdPointSpreadFunction));
  click(*dialog, Distribution_Dlg::kPositionGroup, Distribution_Dlg::IdRelative);
  type(*dialog, Distribution_Dlg::IdCylinderHeightSize, "250");
  // A grid edit is committed to the working copy on focus loss even while the grid is off.
  dialog->onGridEditFocusLost();
  EXPECT_EQ(dialog->working().cylindricDepthSize, 250.0);
  ASSERT_EQ(dialog->onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(distributions.energyByPositionEnabled, 0);
  EXPECT_EQ(distributions.pointSpreadFunction, 0);
  EXPECT_EQ(distributions.gridRelativeToScanPoint, 1);
  // OK stores the grid as off, along with the relative position and the last layout.
  EXPECT_EQ(distributions.energyGridLayout, GridSpheric);
}

TEST_F(DistributionsDialog, OkReadsOnlyTheEditBeingTypedIn) {
  distributions.maximumRangeMode = RangeFixed;
  distributions.maximumDepth.minimum = 0.123456789;  // six digits on screen
  distributions.maximumDepth.maximum = 1000.0;
  auto dialog = open();
  // The field shows six significant digits of the stored minimum.
  EXPECT_EQ(dialog->controls().text(row(0).minimum), "0.123457");
  type(*dialog, row(3).maximum, "42");  // Enter pressed with the focus still here
  type(*dialog, row(3).divisions, "-1");
  EXPECT_EQ(dialog->onOk(), SettingsDialog::End::Open);
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"Invalid option backscatteredRadius.divisions: -1 (allowed 1 to 100000)"});
  dialog->working().sphericDivisions = -2;  // as a damaged file may hold: kept untouched
  // Refills the fields from the working copy, so the sphere divisions field now holds the
  // untouched -2.
  dialog->initDialog();
  type(*dialog, row(3).maximum, "42");
  type(*dialog, row(3).divisions, "7");
  // Untouched, it is still what the run refuses.
  EXPECT_EQ(dialog->onOk(), SettingsDialog::End::Open);
  EXPECT_EQ(messages.texts().back(), "Invalid option sphericDivisions: -2 (allowed 1 to 10000000)");
  EXPECT_EQ(dialog->controls().focus, Distribution_Dlg::IdSphereDivisions);
  type(*dialog, Distribution_Dlg::IdSphereDivisions, "20");
  ASSERT_EQ(dialog->onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(distributions.sphericDivisions, 20);
  // The minimum was never typed in, so it keeps its full stored value and not the six digits it
  // showed.
  EXPECT_EQ(distributions.maximumDepth.minimum, 0.123456789);
  EXPECT_EQ(distributions.backscatteredRadius.maximum, 42.0);
  EXPECT_EQ(distributions.backscatteredRadius.divisions, 7);
}

TEST_F(DistributionsDialog, WizardCancelStoresTheEdits) {
  int mode = 1;
  // A non-null wizard mode of 1 opens the wizard layout: Finish is shown, while Next and OK are
  // hidden.
  auto dialog = open(&mode);
  EXPECT_FALSE(dialog->controls().isVisible(IdWizardNext));
  EXPECT_TRUE(dialog->controls().isVisible(IdWizardFinish));
  EXPECT_FALSE(dialog->controls().isVisible(IdOk));
  type(*dialog, row(4).divisions, "180");
  // Cancel in the wizard still accepts and stores the typed divisions, and sets the mode to 4.
  EXPECT_EQ(dialog->onWizardButton(IdWizardCancel), SettingsDialog::End::Accepted);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(distributions.backscatteredAngle.divisions, 180);
  ASSERT_FALSE(preview.target.empty());
  const Vector3& low = sample.tree->extentMin();
  const Vector3& high = sample.tree->extentMax();
  // The preview is aimed at the centre of the tree's extents, with z negated, and the tree's size
  // is the extent.
  EXPECT_EQ(preview.target, (std::vector<double>{(high.x + low.x) / 2, (high.y + low.y) / 2,
                                                 -(high.z + low.z) / 2, sample.tree->size()}));
}

TEST_F(DistributionsDialog, DefaultsKeepAutomaticBoundsAndRefreshTheDisplay) {
  distributions.maximumRangeMode = RangeFixed;
  auto saver = open();
  saver->onSaveDefaults();
  const std::string path = testSettingsDirectory() + "/" + Distribution_Dlg::kDefaultsFile;
  const std::string bytes = readWholeFile(path);
  // The test counts non-overlapping occurrences of this eight-byte pattern in the saved file,
  // stepping past each match, and expects ten.
  const char autoBytes[] = "\x03\x7c\xd8\xea\x9b\xd0\x1e\xc7";
  size_t found = 0;
  for (size_t at = bytes.find(std::string(autoBytes, 8)); at != std::string::npos;
       at = bytes.find(std::string(autoBytes, 8), at + 8))
    ++found;
  EXPECT_EQ(found, 10u);

  distributions = OptionsDistributions();
  // The loader starts in the simulated mode so the maximum is disabled, and loading must enable
  // it.
  distributions.maximumRangeMode = RangeSimulated;
  distributions.maximumDepth.minimum = 3.0;
  auto loader = open();
  EXPECT_FALSE(loader->controls().isEnabled(row(0).maximum));
  loader->onLoadDefaults();
  EXPECT_EQ(loader->controls().text(row(0).minimum), "auto");
  EXPECT_TRUE(loader->controls().isEnabled(row(0).maximum));  // "Fixed" came with the file

  // A damaged file changes nothing.
  std::filesystem::resize_file(path, 10);
  type(*loader, row(0).divisions, "7");
  loader->onLoadDefaults();
  // The typed 7 was not kept: after the refused load the field reads 1000 again and the mode stays
  // Fixed.
  EXPECT_EQ(loader->controls().text(row(0).divisions), "1000");
  EXPECT_EQ(loader->working().maximumRangeMode, RangeFixed);
}
