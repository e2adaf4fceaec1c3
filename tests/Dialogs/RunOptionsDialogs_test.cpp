// The run-options and physics-model dialogs: ranges and messages of their fields,
// the configured switches, the physics buttons, the wizard buttons and the defaults
// files.

#include <gtest/gtest.h>

#include <filesystem>

#include "Dialogs/Options_Dlg.h"
#include "Dialogs/Physic_Model_Select_Dlg.h"
#include "Options/simulation_options.h"
#include "SettingsDialogTestSupport.h"
#include "support/TestProgramDir.h"

using namespace dlgtest;

namespace {

// Runs when the file's statics initialise, so the test program directory is in place before any
// test here runs.
const std::string& kProgramDir = useTestProgramDirectory();

// The options the models belong to, for the checks against the beam energy.
const simulation_options& withBeam() {
  // One default options object shared by every physics dialog. The physics tests treat its beam as
  // the 1 keV bound for the secondary energy.
  static const simulation_options options;
  return options;
}

// Compares, field by field, the five runtime fields that a refused OK must leave unchanged.
bool sameRuntime(const OptionsRuntime& a, const OptionsRuntime& b) {
  return a.displayedTrajectories == b.displayedTrajectories && a.scanPointsPerThread == b.scanPointsPerThread &&
         a.keepTrajectoriesMode == b.keepTrajectoriesMode && a.maxThreads == b.maxThreads &&
         a.threadPriority == b.threadPriority;
}

// Keeps, in group order, the ids that are both visible and checked. A checked but hidden button is
// left out, so a test can tell whether the choice in use is shown.
std::vector<int> visibleChecked(SettingsDialog& dialog, const std::vector<int>& group) {
  std::vector<int> ids;
  for (int id : group)
    if (dialog.controls().isVisible(id) && dialog.controls().isChecked(id)) ids.push_back(id);
  return ids;
}

class RunOptionsDialogs : public testing::Test {
 protected:
  // Settings are cleared before and after each test so defaults files saved by one test do not
  // reach another.
  void SetUp() override { clearTestSettings(); }
  void TearDown() override { clearTestSettings(); }
  Messages messages;
};

}  // namespace

// No label is set on the controls here, so refusals name each option by its run name, for example
// maxThreads. Text that is not a whole number, including an empty field and a 20-digit one, gets
// the integer message with the range.
TEST_F(RunOptionsDialogs, RuntimeFieldsTakeOnlyTheirRange) {
  const struct {
    int id;
    const char* text;
    bool taken;
    const char* message;
  } cases[] = {
      // The run's limits and wording (the window names the fields by their labels).
      {Options_Dlg::IdPointsPerThread, "0", false, "Invalid option scanPointsPerThread: 0 (allowed 1 to 10000000)"},
      {Options_Dlg::IdPointsPerThread, "10000000", true, ""},
      {Options_Dlg::IdMaxThreads, "33", false, "Invalid option maxThreads: 33 (allowed 1 to 32)"},
      {Options_Dlg::IdMaxThreads, "32", true, ""},
      {Options_Dlg::IdDisplayedTrajectories, "1", false,
       "Invalid option displayedTrajectories: 1 (allowed 2 to 10000000)"},
      {Options_Dlg::IdDisplayedTrajectories, " 2 ", true, ""},
      {Options_Dlg::IdMaxThreads, "4x", false, "Please enter an integer (allowed 1 to 32)."},
      {Options_Dlg::IdMaxThreads, "", false, "Please enter an integer (allowed 1 to 32)."},
      {Options_Dlg::IdPointsPerThread, "99999999999999999999", false,
       "Please enter an integer (allowed 1 to 10000000)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    OptionsRuntime runtime;
    const OptionsRuntime before = runtime;
    // A fresh group and dialog per case, so before matches the defaults every time.
    Options_Dlg dialog(nullptr, runtime);
    messages.shown.clear();
    dialog.setMessageSink(messages.sink());
    dialog.initDialog();
    type(dialog, c.id, c.text);
    const SettingsDialog::End end = dialog.onOk();
    if (c.taken) {
      EXPECT_EQ(end, SettingsDialog::End::Accepted);
      EXPECT_TRUE(messages.shown.empty());
      const int32_t stored = c.id == Options_Dlg::IdMaxThreads          ? runtime.maxThreads
                             : c.id == Options_Dlg::IdPointsPerThread ? runtime.scanPointsPerThread
                                                                      : runtime.displayedTrajectories;
      // stoi skips the leading space of " 2 " and stops at the trailing one, giving 2, the value
      // the dialog is expected to store.
      EXPECT_EQ(stored, std::stoi(c.text));
    } else {
      EXPECT_EQ(end, SettingsDialog::End::Open);
      ASSERT_EQ(messages.texts(), std::vector<std::string>{c.message});
      // Refusals from this dialog carry the caption "Options".
      EXPECT_EQ(messages.shown[0].caption, "Options");
      EXPECT_EQ(dialog.controls().focus, c.id);
      EXPECT_TRUE(sameRuntime(runtime, before));
    }
  }
}

// A field left as a defaults file gave it is still checked: OK refuses what a run would.
TEST_F(RunOptionsDialogs, RuntimeOkRefusesAnUntouchedValueARunRefuses) {
  OptionsRuntime runtime;
  // The group itself holds an out-of-range value, so initDialog shows it and OK must still check
  // it though nothing was typed.
  runtime.maxThreads = 0;
  Options_Dlg dialog(nullptr, runtime);
  dialog.setMessageSink(messages.sink());
  // Set before initDialog so the message names the field by its window label and not by its run
  // name.
  dialog.controls().setLabel(Options_Dlg::IdMaxThreads, "Maximum # of CPU used:");
  dialog.initDialog();
  EXPECT_EQ(dialog.onOk(), SettingsDialog::End::Open);
  EXPECT_EQ(messages.texts(), std::vector<std::string>{"Invalid Maximum # of CPU used: 0 (allowed 1 to 32)"});
  EXPECT_EQ(dialog.controls().focus, Options_Dlg::IdMaxThreads);
  type(dialog, Options_Dlg::IdMaxThreads, "2");
  EXPECT_EQ(dialog.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(runtime.maxThreads, 2);
}

TEST_F(RunOptionsDialogs, RuntimeOkCopiesEveryFieldAndIgnoresTheRefreshField) {
  OptionsRuntime runtime;
  Options_Dlg dialog(nullptr, runtime);
  dialog.initDialog();
  // The refresh field shows 0 and takes 12, but no runtime field is expected to change from it.
  EXPECT_EQ(dialog.controls().text(Options_Dlg::IdRefreshTime), "0");
  type(dialog, Options_Dlg::IdDisplayedTrajectories, "300");
  type(dialog, Options_Dlg::IdPointsPerThread, "7");
  type(dialog, Options_Dlg::IdMaxThreads, "4");
  type(dialog, Options_Dlg::IdRefreshTime, "12");
  // Picks the keep-all button in the keep group; OK must store it as KeepAll.
  click(dialog, Options_Dlg::kKeepGroup, Options_Dlg::IdKeepAll);
  ASSERT_EQ(dialog.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(runtime.displayedTrajectories, 300);
  EXPECT_EQ(runtime.scanPointsPerThread, 7);
  EXPECT_EQ(runtime.maxThreads, 4);
  EXPECT_EQ(runtime.keepTrajectoriesMode, KeepAll);
  EXPECT_EQ(runtime.threadPriority, PriorityBelowNormal);  // hidden group, kept by position
}

TEST_F(RunOptionsDialogs, ConfiguredSwitchesHideAdvancedControls) {
  OptionsRuntime runtime;
  Options_Dlg options(nullptr, runtime);
  options.initDialog();
  // Each listed control must be hidden while the maximum-thread field stays visible.
  for (int id : {1326, 1347, 1349, 1350, 1351, 1504, 1492, 1503}) EXPECT_FALSE(options.controls().isVisible(id)) << id;
  EXPECT_TRUE(options.controls().isVisible(Options_Dlg::IdMaxThreads));

  // The physics dialog offers the two Boost generators, and shows the generator in use
  // checked when it is one of the others (Press is the default).
  const auto& generators = Physic_Model_Select_Dlg::radioGroups()[2];
  const std::string offered[] = {"Mersenne - Twister (Boost mt19937)", "Lagged Fibonacci (Boost lf607)"};
  // For 0 and 1 the stored generator is shown ahead of the two offered ones. For 3, already one of
  // the offered two, nothing is added.
  for (int stored : {0, 1, 3}) {
    SCOPED_TRACE(stored);
    OptionsPhysicModel models;
    models.randomNumberGenerator = stored;
    Physic_Model_Select_Dlg dialog(nullptr, models, withBeam());
    dialog.initDialog();
    std::vector<std::string> shown;
    for (const auto& choice : generators.choices)
      if (dialog.controls().isVisible(choice.id)) shown.push_back(choice.label);
    std::vector<std::string> expected(std::begin(offered), std::end(offered));
    if (stored < 2) expected.insert(expected.begin(), generators.choices[stored].label);
    EXPECT_EQ(shown, expected);
    // Exactly one visible button is checked, and it is the stored one.
    EXPECT_EQ(visibleChecked(dialog, generators.ids()), std::vector<int>{generators.choices[stored].id});
    ASSERT_EQ(dialog.onOk(), SettingsDialog::End::Accepted);
    // OK writes back the same generator it showed.
    EXPECT_EQ(models.randomNumberGenerator, stored);
  }
}

// Loading defaults that use the default generator shows it; loading others hides it.
TEST_F(RunOptionsDialogs, PhysicsLoadedDefaultsShowTheirGenerator) {
  const auto& generators = Physic_Model_Select_Dlg::radioGroups()[2];
  OptionsPhysicModel saved;
  Physic_Model_Select_Dlg saving(nullptr, saved, withBeam());
  saving.initDialog();
  // The defaults file gets the dialog's starting generator.
  saving.onSaveDefaults();  // Press, the group's default

  OptionsPhysicModel models;
  models.randomNumberGenerator = RandomBoostMt19937;
  Physic_Model_Select_Dlg dialog(nullptr, models, withBeam());
  dialog.initDialog();
  // With Mt19937 in use, the Press button starts hidden.
  EXPECT_FALSE(dialog.controls().isVisible(Physic_Model_Select_Dlg::IdRandomPress));
  dialog.onLoadDefaults();
  // After loading, Press is shown and is the only visible checked generator.
  EXPECT_EQ(visibleChecked(dialog, generators.ids()), std::vector<int>{Physic_Model_Select_Dlg::IdRandomPress});
}

TEST_F(RunOptionsDialogs, PhysicsHiddenChoicesAndUntouchedFieldsComeBackExactly) {
  OptionsPhysicModel models;
  models.directionCosineModel = DirectionCosineVarlet;  // a hidden button
  models.energyLossModel = EnergyLossBethe;             // another
  models.xrayIonisationModel = XRayIonisationJakoby;    // the hidden group
  // Neither value converts to text and back exactly. The control shows "0.3", yet OK with the
  // field untouched must store the original bits, not the parsed text.
  models.minimumElectronEnergy = 0.1 + 0.2;             // 0.30000000000000004, shown with 15 digits
  models.residualEnergyLoss = 1.0 / 3.0;
  const OptionsPhysicModel before = models;
  Physic_Model_Select_Dlg dialog(nullptr, models, withBeam());
  dialog.initDialog();
  EXPECT_EQ(dialog.controls().text(Physic_Model_Select_Dlg::IdMinimumElectronEnergy), "0.3");
  // A choice is visible exactly when neither it nor its group is hidden, except the Mersenne
  // button, which stays hidden too.
  for (const auto& group : Physic_Model_Select_Dlg::radioGroups()) {
    for (const auto& choice : group.choices) {
      // Press, the generator in use, is shown; Mersenne is not offered.
      const bool advancedOnly = choice.id == Physic_Model_Select_Dlg::IdRandomMersenne;
      EXPECT_EQ(dialog.controls().isVisible(choice.id), !group.hidden && !choice.hidden && !advancedOnly)
          << choice.label;
    }
  }
  // Choices that are hidden buttons or in the hidden group must come back unchanged through OK.
  ASSERT_EQ(dialog.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(models.minimumElectronEnergy, before.minimumElectronEnergy);
  EXPECT_EQ(models.residualEnergyLoss, before.residualEnergyLoss);
  EXPECT_EQ(models.directionCosineModel, DirectionCosineVarlet);
  EXPECT_EQ(models.energyLossModel, EnergyLossBethe);
  EXPECT_EQ(models.xrayIonisationModel, XRayIonisationJakoby);

  type(dialog, Physic_Model_Select_Dlg::IdMinimumSecondaryEnergy, "0.5");  // below the 1 keV beam
  // Negative and without a range, yet accepted.
  type(dialog, Physic_Model_Select_Dlg::IdMaxSecondaryOrder, "-3");  // no range on the fine tuning
  ASSERT_EQ(dialog.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(models.minimumSecondaryEnergy, 0.5);
  EXPECT_EQ(models.maxSecondaryOrder, -3);
}

TEST_F(RunOptionsDialogs, HideIncompatibleModelsAndMonselDefaults) {
  OptionsPhysicModel models;
  const OptionsPhysicModel before = models;
  Physic_Model_Select_Dlg dialog(nullptr, models, withBeam());
  dialog.initDialog();
  // The group is looked up by position, so its title is checked first to catch a change in order.
  const auto& energyLoss = Physic_Model_Select_Dlg::radioGroups()[5];
  ASSERT_EQ(energyLoss.title, std::string("dE/dS Calculation"));

  // Checking the box and calling the handler selects Joy-Luo-Lowney in the energy-loss group and
  // disables that control. Unchecking only enables it again, and the choice stays.
  dialog.controls().setChecked(Physic_Model_Select_Dlg::IdHideIncompatible, true);
  dialog.onHideIncompatible();
  EXPECT_EQ(dialog.controls().checkedPosition(energyLoss.ids()), EnergyLossJoyLuoLowney);
  EXPECT_FALSE(dialog.controls().isEnabled(Physic_Model_Select_Dlg::IdEnergyLoss));
  dialog.controls().setChecked(Physic_Model_Select_Dlg::IdHideIncompatible, false);
  dialog.onHideIncompatible();
  EXPECT_TRUE(dialog.controls().isEnabled(Physic_Model_Select_Dlg::IdEnergyLoss));
  EXPECT_EQ(dialog.controls().checkedPosition(energyLoss.ids()), EnergyLossJoyLuoLowney);  // only re-enabled

  // Changes the working copy only. The Cancel below must leave the caller's models as they were.
  dialog.onMonselDefaults();
  const OptionsPhysicModel& w = dialog.working();
  EXPECT_EQ(w.energyLossModel, 1);
  EXPECT_EQ(w.ionisationPotentialModel, 0);
  EXPECT_EQ(w.partialCrossSectionModel, 2);
  EXPECT_EQ(w.totalCrossSectionModel, 2);
  EXPECT_EQ(w.directionCosineModel, 1);
  EXPECT_EQ(dialog.onCancel(), SettingsDialog::End::Cancelled);
  EXPECT_EQ(models.energyLossModel, before.energyLossModel);
  EXPECT_EQ(models.totalCrossSectionModel, before.totalCrossSectionModel);
  EXPECT_EQ(models.directionCosineModel, before.directionCosineModel);
}

TEST_F(RunOptionsDialogs, WizardButtons) {
  // Mode 1 marks a wizard run. The physics dialog hides Next, shows Finish, Cancel and Previous,
  // and hides OK and Cancel.
  int mode = 1;
  OptionsPhysicModel models;
  Physic_Model_Select_Dlg physics(&mode, models, withBeam());
  physics.initDialog();
  EXPECT_FALSE(physics.controls().isVisible(IdWizardNext));
  for (int id : {IdWizardFinish, IdWizardCancel, IdWizardPrevious}) EXPECT_TRUE(physics.controls().isVisible(id));
  for (int id : {IdOk, IdCancel}) EXPECT_FALSE(physics.controls().isVisible(id));

  OptionsRuntime runtime;
  Options_Dlg options(&mode, runtime);
  options.initDialog();
  for (int id : {IdWizardNext, IdWizardFinish, IdWizardCancel, IdWizardPrevious})
    EXPECT_TRUE(options.controls().isVisible(id));
  // A refused OK keeps the dialog open with the mode already changed.
  type(options, Options_Dlg::IdMaxThreads, "0");
  // Previous with a refused value keeps the dialog open, but the mode has already become 2.
  EXPECT_EQ(options.onWizardButton(IdWizardPrevious), SettingsDialog::End::Open);
  EXPECT_EQ(mode, 2);
  type(options, Options_Dlg::IdMaxThreads, "2");
  // The wizard's Cancel still accepts and copies the working data into runtime, setting the mode
  // to 4.
  EXPECT_EQ(options.onWizardButton(IdWizardCancel), SettingsDialog::End::Accepted);  // takes the data
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(runtime.maxThreads, 2);

  // A mode of 0 is outside a wizard: no wizard buttons, and OK is shown.
  int none = 0;
  Options_Dlg outside(&none, runtime);
  outside.initDialog();
  for (int id : {IdWizardNext, IdWizardFinish, IdWizardCancel, IdWizardPrevious})
    EXPECT_FALSE(outside.controls().isVisible(id));
  EXPECT_TRUE(outside.controls().isVisible(IdOk));
}

TEST_F(RunOptionsDialogs, DefaultsRoundTripAndDamagedFiles) {
  OptionsRuntime runtime;
  Options_Dlg saver(nullptr, runtime);
  saver.setMessageSink(messages.sink());
  saver.initDialog();
  type(saver, Options_Dlg::IdMaxThreads, "6");
  type(saver, Options_Dlg::IdPointsPerThread, "9");
  saver.onSaveDefaults();
  // The file the runtime dialog saves into the test settings directory.
  const std::string path = testSettingsDirectory() + "/" + Options_Dlg::kDefaultsFile;
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(runtime.maxThreads, OptionsRuntime().maxThreads);  // Save is not OK

  OptionsRuntime other;
  Options_Dlg loader(nullptr, other);
  loader.initDialog();
  // Loading fills both the controls and the working copy from the saved file.
  loader.onLoadDefaults();
  EXPECT_EQ(loader.controls().text(Options_Dlg::IdMaxThreads), "6");
  EXPECT_EQ(loader.working().scanPointsPerThread, 9);

  // A refused field saves nothing.
  type(saver, Options_Dlg::IdMaxThreads, "99");
  saver.onSaveDefaults();
  loader.onLoadDefaults();
  EXPECT_EQ(loader.working().maxThreads, 6);

  // Half a file leaves the working copy as it was and says so; no file at all is
  // silent.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
  OptionsPhysicModel models;
  models.maxSecondaryOrder = 5;
  Physic_Model_Select_Dlg physics(nullptr, models, withBeam());
  physics.setMessageSink(messages.sink());
  physics.initDialog();
  // There is no physics defaults file, so the load shows nothing and keeps maxSecondaryOrder at 5.
  physics.onLoadDefaults();  // no physics file at all
  EXPECT_EQ(physics.working().maxSecondaryOrder, 5);
  Options_Dlg damaged(nullptr, other);
  damaged.setMessageSink(messages.sink());
  damaged.initDialog();
  // working() must still equal other, which no OK has changed, so neither the typed 3 nor the half
  // file reaches the working copy.
  type(damaged, Options_Dlg::IdMaxThreads, "3");
  damaged.onLoadDefaults();
  EXPECT_EQ(damaged.working().maxThreads, other.maxThreads);
  EXPECT_EQ(damaged.working().scanPointsPerThread, other.scanPointsPerThread);
  // Only two messages: the refused save and the damaged file. The missing physics file added none.
  ASSERT_EQ(messages.texts(),
            (std::vector<std::string>{"Invalid option maxThreads: 99 (allowed 1 to 32)",
                                      "The defaults file \"Runtime_Settings_Defaults.dat\" could not be read whole; "
                                      "the settings were left as they were."}));
  // A refused field is a refusal (stop icon), the damaged file a notice.
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Stop);
  EXPECT_EQ(messages.shown[1].icon, MessageIcon::Information);
  // The notice carries the runtime dialog's caption.
  EXPECT_EQ(messages.shown[1].caption, Options_Dlg::kCaption);
}
