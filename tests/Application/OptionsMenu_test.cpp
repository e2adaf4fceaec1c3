// The settings commands: what an accepted dialog changes at once, and the changes
// notice they announce.

#include "Application/OptionsMenuAction.h"

#include <gtest/gtest.h>

#include "ApplicationTestSupport.h"
#include "support/TempDir.h"
#include "Options/DefaultsFile.h"
#include "Options/OptionsRuntime.h"
#include "Platform/Platform.h"
#include "Threads/ThreadManager.h"

using namespace apptest;

namespace {

// The exact question the microscope command must ask; it is compared character for character, so
// rewording it in the command fails this test.
const char kMonselQuestion[] = "Do you want to set physic models settings to Monsel settings ?";

}  // namespace

TEST_F(Application, MicroscopeOffersTheMonselModelsForSecondaries) {
  // One yes answer is queued, so the first Monsel question asked is accepted.
  start([](FakeOpener& o) { o.yesNoAnswers = {true}; });
  simulation_* simulation = addDisplayedSimulation(*app, "m.sim");
  OptionsPhysicModel& models = simulation->data().definedOptions().physicModel;
  // Secondaries on and a model set unlike the one a yes leaves (1, 1, 2, 2, 0): both are needed
  // for the question to be asked.
  simulation->data().definedOptions().microscope.generateSecondaryElectrons = 1;
  models.directionCosineModel = 0;
  models.energyLossModel = 0;
  models.partialCrossSectionModel = 3;
  models.totalCrossSectionModel = 3;
  models.ionisationPotentialModel = 1;

  frame().optionsMenuAction().OnSetUpMicroscope();
  ASSERT_EQ(opener().questions.size(), 1u);
  EXPECT_EQ(opener().questions[0].text, kMonselQuestion);
  EXPECT_EQ(opener().questions[0].caption, "Physic models question");
  // After the yes: direction cosine and energy loss become 1, partial and total cross section 2,
  // ionisation potential 0.
  EXPECT_EQ((std::vector<int>{models.directionCosineModel, models.energyLossModel, models.partialCrossSectionModel,
                              models.totalCrossSectionModel, models.ionisationPotentialModel}),
            (std::vector<int>{1, 1, 2, 2, 0}));
  // Replacing the models counts as a change, so the notice is shown once.
  EXPECT_EQ(opener().count("showChangesNotice"), 1);

  // Already the Monsel set, or no secondaries, or a cancelled dialog: no question (and,
  // nothing changed, no notice).
  frame().optionsMenuAction().OnSetUpMicroscope();
  // With secondaries off, the total cross section is moved off the Monsel value again, so the only
  // thing that stops the question is the secondaries flag.
  simulation->data().definedOptions().microscope.generateSecondaryElectrons = 0;
  models.totalCrossSectionModel = 3;
  frame().optionsMenuAction().OnSetUpMicroscope();
  simulation->data().definedOptions().microscope.generateSecondaryElectrons = 1;
  // The page answering 1 is the cancel; the models differ from the Monsel set here but nothing is
  // asked.
  opener().microscopePage = [](int*) { return 1; };
  frame().optionsMenuAction().OnSetUpMicroscope();
  // Over the three later calls no question is added, and the single notice from the first call
  // stays the only one.
  EXPECT_EQ(opener().questions.size(), 1u);
  EXPECT_EQ(opener().count("showChangesNotice"), 1);
}

// Each settings dialog on a finished run saved in its file: OK with nothing changed
// marks nothing and tells of no change; OK after a change marks it and tells of it.
TEST_F(Application, SettingsAcceptedUnchangedMarkNothingAndAChangeIsMarked) {
  start();
  TempDir folder;
  simulation_* simulation = addDisplayedSimulation(*app, folder.file("run.qvx"));
  // The run is finished and selected before any dialog opens, so the settings belong to a run
  // whose results are in its file.
  defineQuickRun(*simulation, 10, 1);
  frame().startSimulation();
  // A run that never finishes stops the test here instead of letting the cases run on a live
  // simulation.
  ASSERT_TRUE(drainUntil(frame(), [&] { return simulation->getState() == SimulationFinished; }));
  app->tree().selectSimulationItem(simulation);
  simulation_data& data = simulation->data();
  OptionsMenuAction& settings = frame().optionsMenuAction();
  FakeOpener& dialogs = opener();
  const struct {
    const char* name;
    // Two cases share the microscope page and two the distributions page, so the page is always
    // reset after use.
    FakeOpener::Page* page;  // none: the change is made before the command
    std::function<void()> change;
    std::function<void()> command;
    // The intensity-region and energy-by-position changes mark unsaved work but are expected to
    // show no notice.
    bool announced;
  } cases[] = {
      {"sample layers", &dialogs.layersPage, [&] { data.definedSample().rotation += 1; },
       [&] { settings.OnModifySample(); }, true},
      {"microscope", &dialogs.microscopePage, [&] { data.definedOptions().microscope.electronCount += 1; },
       [&] { settings.OnSetUpMicroscope(); }, true},
      {"scan points", &dialogs.microscopePage, [&] { data.definedPositions.push_back({1, 2, 3}); },
       [&] { settings.OnSetUpMicroscope(); }, true},
      {"physical models", &dialogs.physicModelsPage, [&] { data.definedOptions().physicModel.energyLossModel ^= 1; },
       [&] { settings.OnChangePhysicalModels(); }, true},
      {"backscattered sensor", &dialogs.backscatteredPage,
       [&] { data.definedOptions().advBackSet.workingDistance += 1; }, [&] { settings.OnBackscatteredSensorSettings(); },
       true},
      {"ADF sensor", &dialogs.adfPage, [&] { data.definedOptions().adf.maxAngle += 0.1; },
       [&] { settings.OnADFSensorSettings(); }, true},
      {"distributions", &dialogs.distributionsPage,
       [&] { data.definedOptions().distributions.cartesianDivisions[0] += 1; },
       [&] { settings.OnSelectDistributions(); }, true},
      {"sample tilt", &dialogs.distributionsPage, [&] { data.definedSample().tilt += 1; },
       [&] { settings.OnSelectDistributions(); }, true},
      {"intensity regions", &dialogs.intensityPage,
       [&] { data.inForceSample().getRegion(0).checkedFlag = data.inForceSample().getRegion(0).checkedFlag ? 0 : 1; },
       [&] { settings.OnIntensityDisplayOptions(); }, false},
      {"energy by position", nullptr, [&] { data.definedOptions().energyByPosition.diffuse ^= 1; },
       [&] { settings.applyEnergyByPositionOptions(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both flags are cleared, so hasUnsavedWork reflects only what this case's commands do.
    data.setUnsavedSettings(false);
    data.setUnsavedRun(false);
    // Notices are counted from here because earlier cases have already added theirs.
    const int notices = dialogs.count("showChangesNotice");
    // With no page set, the dialog leaves the data as it is; the first command must then mark
    // nothing and add no notice.
    if (c.page) *c.page = nullptr;
    c.command();
    EXPECT_FALSE(data.hasUnsavedWork());
    EXPECT_EQ(dialogs.count("showChangesNotice"), notices);
    if (c.page)
      *c.page = [&c](int*) {
        c.change();
        return 0;
      };
    else
      c.change();
    c.command();
    EXPECT_TRUE(data.hasUnsavedWork());
    EXPECT_EQ(dialogs.count("showChangesNotice"), notices + (c.announced ? 1 : 0));
    // Cleared so that a later case sharing this page never reruns this case's change.
    if (c.page) *c.page = nullptr;
  }
}

TEST_F(Application, AdfWindowReachesTheInForceCopyAtOnce) {
  start();
  simulation_* simulation = addDisplayedSimulation(*app, "adf.sim");
  OptionsADFSet& defined = simulation->data().definedOptions().adf;
  OptionsADFSet& inForce = simulation->data().inForceOptions().adf;
  // In-force flags are off and defined ones on, so if they stay 0 the command copied only the
  // angle window and the efficiency.
  inForce.enabled = 0;
  inForce.keepAngles = 0;
  defined.enabled = 1;
  defined.keepAngles = 1;
  defined.maxAngle = 0.7;
  defined.minAngle = 0.1;
  defined.quantumEfficiency = 0.5;
  // Used to check that the command asks the view for exactly one update.
  const int updates = app->view().updates;
  frame().optionsMenuAction().OnADFSensorSettings();
  EXPECT_EQ(inForce.maxAngle, 0.7);
  EXPECT_EQ(inForce.minAngle, 0.1);
  EXPECT_EQ(inForce.quantumEfficiency, 0.5);
  EXPECT_EQ(inForce.enabled, 0);  // only the window and the efficiency
  EXPECT_EQ(inForce.keepAngles, 0);
  EXPECT_EQ(app->view().updates, updates + 1);
  EXPECT_EQ(opener().count("showChangesNotice"), 1);

  // A cancelled dialog copies nothing: the in-force maximum angle stays 0.7, not 0.9.
  opener().adfPage = [](int*) { return 1; };
  defined.maxAngle = 0.9;
  frame().optionsMenuAction().OnADFSensorSettings();
  EXPECT_EQ(inForce.maxAngle, 0.7);
}

TEST_F(Application, IntensityFlagsGoBackToTheDefinedRegionsThatExist) {
  start();
  simulation_* simulation = addDisplayedSimulation(*app, "i.sim");
  simulation_data& data = simulation->data();
  defineQuickRun(*simulation, 10);
  // Applying the defined settings gives the in-force sample the regions that are checked below.
  data.applyDefinedSettings();
  ASSERT_GE(data.inForceSample().getRegionCount(), 2u);
  // 5 in each in-force region; the defined region then reads 1, so the flag comes back as plain
  // on.
  for (size_t i = 0; i < data.inForceSample().getRegionCount(); ++i) data.inForceSample().getRegion(i).checkedFlag = 5;
  data.definedSample().getRegion(0).checkedFlag = 0;
  frame().optionsMenuAction().OnIntensityDisplayOptions();
  EXPECT_EQ(data.definedSample().getRegion(0).checkedFlag, 1);
  EXPECT_EQ(opener().count("showChangesNotice"), 0);  // not announced

  // After edits the defined sample may have fewer regions than the in-force one.
  data.definedSample() = quivex_sample();
  const int updates = app->view().updates;
  frame().optionsMenuAction().OnIntensityDisplayOptions();
  EXPECT_EQ(data.definedSample().getRegionCount(), 0u);
  EXPECT_EQ(app->view().updates, updates + 1);
}

TEST_F(Application, RuntimeOptionsNeedNoSimulationTheOthersDo) {
  start();
  // Any value will do: with no simulation loaded, the runtime dialog still opens, the view draws
  // once and the notice is shown.
  simulator().runtimeOptions().maxThreads = 3;
  frame().optionsMenuAction().OnRuntimeOptions();
  EXPECT_EQ(opener().count("showRuntimeOptions"), 1);
  EXPECT_EQ(app->view().draws, 1);
  EXPECT_EQ(opener().count("showChangesNotice"), 1);

  OptionsMenuAction& settings = frame().optionsMenuAction();
  // With no simulation, each of these commands returns without calling the opener.
  settings.OnModifySample();
  settings.OnChangePhysicalModels();
  settings.OnSetUpMicroscope();
  settings.OnBackscatteredSensorSettings();
  settings.OnADFSensorSettings();
  settings.OnSelectDistributions();
  settings.OnIntensityDisplayOptions();
  settings.applyEnergyByPositionOptions();
  EXPECT_EQ(opener().calls.size(), 2u);  // the runtime dialog and its notice only
}

// A run never has more workers than the machine has processors: a maximum above the
// processor count, read at start or accepted in the runtime dialog, is lowered to it;
// one below stays the user's choice.
TEST_F(Application, TheMaximumOfThreadsIsLoweredToTheProcessorCount) {
  const int processors = static_cast<int>(Platform::processorCount());
  OptionsRuntime saved;
  // A saved maximum 24 above the processor count; at start it is read and lowered to the count, in
  // both the options and the thread manager.
  saved.maxThreads = processors + 24;
  ASSERT_EQ(saveDefaultsFile(saved, OptionDefaultsFiles::kRuntime).code, ErrorNone);
  start();
  EXPECT_EQ(simulator().runtimeOptions().maxThreads, processors);
  EXPECT_EQ(simulator().threadManager().getMaxNbThreads(), processors);

  const struct {
    int accepted;
    int kept;
  } cases[] = {{processors * 4, processors}, {processors + 1, processors}, {processors, processors}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accepted);
    simulator().runtimeOptions().maxThreads = c.accepted;  // what the dialog's OK leaves
    frame().optionsMenuAction().OnRuntimeOptions();
    EXPECT_EQ(simulator().runtimeOptions().maxThreads, c.kept);
    EXPECT_EQ(simulator().threadManager().getMaxNbThreads(), c.kept);
  }
}

TEST_F(Application, EnergyByPositionOptionsApplyTheWholeGroup) {
  start();
  simulation_* simulation = addDisplayedSimulation(*app, "e.sim");
  OptionsEnergyByPosition& defined = simulation->data().definedOptions().energyByPosition;
  // All three fields differ from what a default group would hold, so each one is checked on its
  // own.
  defined.diffuse = 1;
  defined.projection = 2;
  defined.visibleEnergyFraction = 0.25;
  frame().optionsMenuAction().applyEnergyByPositionOptions();
  const OptionsEnergyByPosition& inForce = simulation->data().inForceOptions().energyByPosition;
  EXPECT_EQ(inForce.diffuse, 1);
  EXPECT_EQ(inForce.projection, 2);
  EXPECT_EQ(inForce.visibleEnergyFraction, 0.25);
}

TEST_F(Application, SelectedScanPointIsKeptInMemory) {
  start();
  // With no simulation loaded, the lock is empty.
  EXPECT_TRUE(frame().lockSelectedScanPoint().empty());
  simulation_* simulation = addDisplayedSimulation(*app, "l.qvx");
  EXPECT_TRUE(frame().lockSelectedScanPoint().empty());  // no scan points yet
  defineQuickRun(*simulation, 10, 2);
  frame().startSimulation();
  ASSERT_TRUE(drainUntil(frame(), [&] { return simulation->getState() == SimulationFinished; }));
  app->tree().selectSimulationItem(simulation);
  // The lock is taken on the first point of the selected finished run.
  const ScanPointLock first = frame().lockSelectedScanPoint();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first->position[0], 0.0);
  // electronsDone is atomic; the point has all 10 electrons of the run.
  EXPECT_EQ(first->electronsDone.load(), 10);
}
