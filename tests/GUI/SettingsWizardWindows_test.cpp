// The settings windows opened from their menu commands, the microscope's toolbox
// strip reacting while the dialog runs modal, and a new simulation set up through the wizard's pages with
// posted events runs and saves what was entered.

#include <gtest/gtest.h>

#include <wx/tglbtn.h>

#include "Application/ApplicationTestSupport.h"
#include "Wx/Dialogs/WxDistributionsDialog.h"
#include "Wx/Dialogs/WxMicroscopeDialog.h"
#include "Wx/Dialogs/WxRunOptionsDialogs.h"
#include "Dialogs/SavedSimulation.h"
#include "SettingsDialogDriver.h"
#include "support/TempDir.h"

using namespace apptest;
using namespace guitest;

namespace {

// Before the toolkit or a test reads the program folder.
const std::string& kProgramDir = programDir();

// The opener's settings slots run the real windows; each page's steps are queued
// just before its dialog is shown.
class WindowOpener : public FakeOpener {
 public:
  // There is one step function per dialog. Each override below hands its own to whenShown just
  // before opening the real window.
  std::function<void(WxSettingsDialog&)> microscopeSteps, distributionsSteps, runtimeSteps, physicsSteps;

  // The call's name is recorded in calls, which count() reads later. The window is then run
  // without a parent, and its result is returned as the slot's result.
  int showRuntimeOptions(int* mode, OptionsRuntime& runtime) override {
    calls.push_back("showRuntimeOptions");
    whenShown(runtimeSteps);
    return showWxRuntimeOptions(nullptr, mode, runtime);
  }
  int showPhysicModels(int* mode, OptionsPhysicModel& models, const simulation_options& options) override {
    calls.push_back("showPhysicModels");
    whenShown(physicsSteps);
    return showWxPhysicModels(nullptr, mode, models, options);
  }

  // The simulation pointer is also kept in microscopeSimulation for checks after the call.
  int showMicroscopeSettings(simulation_* simulation, ViewTransform& camera, int* mode) override {
    calls.push_back("showMicroscopeSettings");
    microscopeSimulation = simulation;
    whenShown(microscopeSteps);
    return showWxMicroscopeSettings(nullptr, simulation, camera, mode);
  }
  int showDistributions(quivex_sample& sample, OptionsDistributions& distributions, ViewTransform& camera,
                        int* mode) override {
    calls.push_back("showDistributions");
    whenShown(distributionsSteps);
    return showWxDistributions(nullptr, sample, distributions, camera, mode);
  }
};

// An app whose frame gets a WindowOpener. It is published as opener, and prepareOpener runs on it
// before the frame is built from it.
class WindowApp : public FakeApp {
 public:
  QuivexMainFrame* createMainFrame() override {
    windows = new WindowOpener;
    opener = windows;
    if (prepareOpener) prepareOpener(*opener);
    frameAction = new FakeFrameAction;
    return new QuivexMainFrame(opener, this, frameAction);
  }
  // A non-owning, typed pointer to the same object as opener. Tests reach its step fields through
  // it without a cast.
  WindowOpener* windows = nullptr;
};

class SettingsWindows : public Application {
 protected:
  // Ownership of the app moves into app. The reference is taken before the move and stays valid
  // for as long as app holds the object. EXPECT is used rather than ASSERT because gtest's ASSERT
  // only works in functions that return void.
  WindowApp& startWindows() {
    auto made = std::make_unique<WindowApp>();
    WindowApp& windows = *made;
    app = std::move(made);
    EXPECT_TRUE(app->createFrameAndSimulator());
    return windows;
  }
};

}  // namespace

TEST_F(SettingsWindows, MicroscopeToolboxReactsWhileTheDialogRuns) {
  start();
  simulation_* simulation = addDisplayedSimulation(*app, "a");
  // A substrate and its regions are needed before the microscope window can open on the
  // simulation.
  simulation->data().definedSample().hasSubstrate = 1;
  simulation->data().definedSample().generateRegions();
  ViewTransform camera;
  // MouseRotate is set here so that the final check shows the dialog restored it after a point
  // tool was chosen while it was open.
  camera.leftButtonAction = MouseRotate;
  bool translationPressed = false, singlePointPressed = false;
  int modeWhileOpen = -1;
  std::string previewName;
  whenShown([&](WxSettingsDialog& dialog) {
    auto& micro = static_cast<WxMicroscopeDialog&>(dialog);
    previewName = micro.previewWindow()->GetName().utf8_string();
    // This is read before anything is posted, so it records the toolbox's state on opening.
    translationPressed = static_cast<wxToggleButton*>(dialog.control(MicroTools_dlg::IdTranslation))->GetValue();
    postToggle<wxToggleButton>(dialog, MicroTools_dlg::IdSinglePoint, wxEVT_TOGGLEBUTTON, true);
    typeInto(dialog, Micro_Dlg::IdElectrons, "77");
    // The checks are deferred with CallAfter, which queues them behind the toggle and typing just
    // posted. They then see the handled state while the dialog is still modal. The dialog is
    // captured by reference as d; it lives until OK ends the modal loop.
    wxTheApp->CallAfter([&, &d = dialog] {
      modeWhileOpen = camera.leftButtonAction;
      singlePointPressed = static_cast<wxToggleButton*>(d.control(MicroTools_dlg::IdSinglePoint))->GetValue() &&
                           !static_cast<wxToggleButton*>(d.control(MicroTools_dlg::IdTranslation))->GetValue();
      postClick(d, IdOk);
    });
  });
  // Passing a null mode opens the dialog outside the wizard; 0 is its OK result.
  EXPECT_EQ(showWxMicroscopeSettings(nullptr, simulation, camera, nullptr), 0);
  EXPECT_EQ(previewName, "openGLScanMicro");
  EXPECT_TRUE(translationPressed);
  EXPECT_EQ(modeWhileOpen, ToolSinglePoint);
  EXPECT_TRUE(singlePointPressed);
  EXPECT_EQ(camera.leftButtonAction, MouseRotate);  // a point tool does not outlive the dialog
  EXPECT_EQ(simulation->data().definedOptions().microscope.electronCount, 77);
}

TEST_F(SettingsWindows, MenuCommandsOpenTheWindows) {
  WindowOpener& o = *startWindows().windows;
  simulation_* simulation = addDisplayedSimulation(*app, "a");
  simulation->data().definedSample().hasSubstrate = 1;
  simulation->data().definedSample().generateRegions();
  // This copy is taken before any command, so that the physics dialog's Cancel can be checked
  // against it.
  const OptionsPhysicModel modelsBefore = simulation->data().definedOptions().physicModel;

  o.runtimeSteps = [](WxSettingsDialog& dialog) {
    typeInto(dialog, Options_Dlg::IdMaxThreads, "3");
    postClick(dialog, IdOk);
  };
  o.physicsSteps = [](WxSettingsDialog& dialog) {
    postClick(dialog, Physic_Model_Select_Dlg::IdMonselDefaults);
    postClick(dialog, IdCancel);
  };
  o.microscopeSteps = [](WxSettingsDialog& dialog) {
    postToggle<wxCheckBox>(dialog, Micro_Dlg::IdSecondaryElectrons, wxEVT_CHECKBOX, true);
    postClick(dialog, IdOk);
  };
  o.distributionsSteps = [](WxSettingsDialog& dialog) { postClick(dialog, IdOk); };
  // A single answer, used by the question asked during SetUpMicroscope; the question's text is
  // checked below.
  o.yesNoAnswers = {true};  // the Monsel question

  // Each command is ASSERTed, so a failing command stops the sequence before later checks read
  // stale settings.
  ASSERT_TRUE(executeCommand(frame(), CommandId::RuntimeOption));
  EXPECT_EQ(simulator().runtimeOptions().maxThreads, 3);
  ASSERT_TRUE(executeCommand(frame(), CommandId::ChangePhysicalModels));
  EXPECT_EQ(simulation->data().definedOptions().physicModel.totalCrossSectionModel,
            modelsBefore.totalCrossSectionModel);  // Monsel Defaults, then Cancel
  ASSERT_TRUE(executeCommand(frame(), CommandId::SetUpMicroscope));
  ASSERT_FALSE(o.questions.empty());
  EXPECT_EQ(o.questions.back().text, "Do you want to set physic models settings to Monsel settings ?");
  EXPECT_EQ(simulation->data().definedOptions().physicModel.totalCrossSectionModel, CrossSectionMottBrowning);
  // This is a snapshot, so that only notices raised by SelectDistributions are counted.
  const int notices = o.count("showChangesNotice");
  ASSERT_TRUE(executeCommand(frame(), CommandId::SelectDistributions));
  EXPECT_EQ(o.count("showChangesNotice"), notices);  // OK with nothing changed
  // Each of the four slots must have run exactly once, which means every window came through the
  // opener.
  EXPECT_EQ(o.count("showRuntimeOptions") + o.count("showPhysicModels") + o.count("showMicroscopeSettings") +
                o.count("showDistributions"),
            4);
}

TEST_F(SettingsWindows, WizardThroughTheWindowsRunsAndSavesTheEnteredValues) {
  TempDir folder;
  WindowOpener& o = *startWindows().windows;
  // The layers page runs as code instead of a window. It fills the sample and the physics models,
  // sets *mode to 1 and returns 0.
  o.layersPage = [&o](int* mode) {
    o.layersSample->hasSubstrate = 1;
    o.layersSample->generateRegions();
    o.layersSample->findRegion(1)->setComposition("C");
    o.layersOptions->physicModel.totalCrossSectionModel = CrossSectionRutherford;
    o.layersOptions->physicModel.partialCrossSectionModel = CrossSectionRutherford;
    o.layersOptions->physicModel.randomNumberGenerator = RandomBoostMt19937;
    *mode = 1;
    return 0;
  };
  // The values typed here are the ones expected back from the saved file. IdAddPoint takes the
  // typed x of 5 as a scan point.
  o.microscopeSteps = [](WxSettingsDialog& dialog) {
    typeInto(dialog, Micro_Dlg::IdElectrons, "25");
    typeInto(dialog, Micro_Dlg::IdEnergy, "3");
    postToggle<wxCheckBox>(dialog, Micro_Dlg::IdSecondaryElectrons, wxEVT_CHECKBOX, false);
    typeInto(dialog, Micro_Dlg::IdMouseX, "5");
    postClick(dialog, Micro_Dlg::IdAddPoint);
    postClick(dialog, IdWizardNext);
  };
  o.distributionsSteps = [](WxSettingsDialog& dialog) {
    // The fifth row's divisions field is the one expected in backscatteredAngle.divisions after
    // reopening.
    typeInto(dialog, Distribution_Dlg::rows()[4].divisions, "45");
    postToggle<wxRadioButton>(dialog, Distribution_Dlg::IdRangeFixed, wxEVT_RADIOBUTTON, true);
    postToggle<wxCheckBox>(dialog, Distribution_Dlg::IdEnergyByPosition, wxEVT_CHECKBOX, false);
    postClick(dialog, IdWizardFinish);
  };
  o.yesNoAnswers = {true};

  // OnFileNew starts the wizard, and each page's steps run as its window opens. runSaveAndReopen
  // then saves into the temporary folder and reopens the file, so every check below needs the
  // values to survive a save.
  frame().fileMenuAction().OnFileNew();
  simulation_* reopened = dlgtest::runSaveAndReopen(*app, folder.file("windows.sim"));
  ASSERT_NE(reopened, nullptr);
  const simulation_options& saved = reopened->data().definedOptions();
  EXPECT_EQ(saved.microscope.electronCount, 25);
  EXPECT_EQ(saved.microscope.beamEnergy, 3.0);
  EXPECT_EQ(saved.microscope.generateSecondaryElectrons, 0);
  EXPECT_EQ(saved.distributions.backscatteredAngle.divisions, 45);
  EXPECT_EQ(saved.distributions.maximumRangeMode, RangeFixed);
  EXPECT_EQ(saved.distributions.energyByPositionEnabled, 0);
  // The scan point added on the microscope page is expected back as {5, 0, 0}.
  EXPECT_EQ(reopened->data().definedPositions, (ScanPositions{{5, 0, 0}}));
}
