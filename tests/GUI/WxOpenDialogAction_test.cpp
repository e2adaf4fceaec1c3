// The program's dialog opener with its real windows: each settings command of the
// menus opens its dialog, OK applies and Cancel keeps.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "Application/ApplicationTestSupport.h"
#include "Dialogs/ADFSetDlg.h"
#include "Dialogs/AdvBackSet_dlg.h"
#include "Dialogs/CGraphOptionsDlg.h"
#include "Dialogs/CIntensityOptionDlg.h"
#include "Dialogs/Distribution_Dlg.h"
#include "Dialogs/Micro_Dlg.h"
#include "Dialogs/Options_Dlg.h"
#include "Dialogs/Physic_Model_Select_Dlg.h"
#include "Wx/Dialogs/WxChangesNoticeDlg.h"
#include "Wx/Dialogs/WxFileDialogs.h"
#include "Wx/Dialogs/WxOpenDialogAction.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"
#include "Displays/QuivexSectionView.h"
#include "Application/QuivexCommands.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/simulation_.h"

using namespace apptest;

namespace {

const std::string& kProgramDir = programDir();

// The modal dialog, or null.
wxDialog* modalDialog() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) return dialog;
  return nullptr;
}

// What a person does in the next modal dialog: optionally types into one field, then
// presses a button. The title of the dialog goes to title.
struct DialogSteps {
  int field = 0;
  std::string text;
  int button = wxID_CANCEL;
};

// Waits for a modal dialog (titled waitFor, when given) before the steps.
// Gives up after many idle turns, so a dialog that never comes fails the test instead
// of hanging it.
void whenDialogShown(const DialogSteps& steps, std::string& title, const std::string& waitFor = "",
                     int turnsLeft = 20000) {
  wxTheApp->CallAfter([steps, &title, waitFor, turnsLeft] {
    wxDialog* dialog = modalDialog();
    if (!dialog || (!waitFor.empty() && dialog->GetTitle().utf8_string() != waitFor)) {
      if (turnsLeft > 0) whenDialogShown(steps, title, waitFor, turnsLeft - 1);
      return;
    }
    title = dialog->GetTitle().utf8_string();
    if (steps.field)
      if (auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(steps.field)))
        field->SetValue(wxString::FromUTF8(steps.text.c_str()));
    wxWindow* button = dialog->FindWindow(steps.button);
    if (!button) return;
    wxCommandEvent click(wxEVT_BUTTON, steps.button);
    click.SetEventObject(button);
    button->GetEventHandler()->QueueEvent(click.Clone());
  });
}

// The real opener's dialogs; the views are the recording ones (the tree needs its
// window to select), and the sample page, whose window is not part of the opener
// yet, answers with a carbon substrate.
class SampleStubOpener : public WxOpenDialogAction {
 public:
  QuivexView* createMainView(QuivexMainFrame*) override { return new FakeMainView; }
  QuivexSectionView* createSectionView(QuivexMainFrame* frame) override { return new FakeSectionView(frame); }
  int showLayers(int* mode, quivex_simulator*, quivex_sample& sample, simulation_options& options, ViewTransform&,
                 Region_Library&) override {
    sample.hasSubstrate = 1;
    sample.generateRegions();
    sample.findRegion(1)->setComposition("C");
    options.physicModel.totalCrossSectionModel = CrossSectionRutherford;
    options.physicModel.partialCrossSectionModel = CrossSectionRutherford;
    options.physicModel.randomNumberGenerator = RandomBoostMt19937;
    if (mode) *mode = 1;
    return 0;
  }
};

class RealOpenerApp : public FakeApp {
 public:
  QuivexMainFrame* createMainFrame() override {
    frameAction = new FakeFrameAction;
    return new QuivexMainFrame(new SampleStubOpener, this, frameAction);
  }
};

class OpenerWindows : public Application {
 protected:
  void SetUp() override {
    Application::SetUp();
    scriptedAnswers() = ScriptedAnswers();
    scriptedAnswers().active = true;
    app = std::make_unique<RealOpenerApp>();
    ASSERT_TRUE(app->createFrameAndSimulator());
  }
  void TearDown() override {
    Application::TearDown();
    scriptedAnswers() = ScriptedAnswers();
  }

  simulation_* addDisplayedSimulation(const std::string& name) {
    simulation_* simulation = simulator().newSimulation();
    simulation->setFileName(name);
    simulator().simulations.push_back(simulation);
    frame().sectionView()->buildTree(&simulator());
    frame().sectionView()->selectSimulationItem(simulation);
    return simulation;
  }
};

// The notice after a change: OK and "Restart Now" take the box, Cancel does not.
TEST_F(OpenerWindows, ChangesNoticeAnswersAndItsBox) {
  struct Row {
    int button;
    bool tick;
    int answer;
    bool doNotTellAgain;
  };
  for (const Row& row : {Row{wxID_OK, true, ChangesNoticeResult::Ok, true},
                         Row{1428, true, ChangesNoticeResult::RestartNow, true},
                         Row{1428, false, ChangesNoticeResult::RestartNow, false},
                         Row{wxID_CANCEL, true, ChangesNoticeResult::Cancelled, false}}) {
    SCOPED_TRACE(row.button);
    wxTheApp->CallAfter([row] {
      wxDialog* dialog = modalDialog();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->GetTitle(), "Help Popup");
      if (row.tick) static_cast<wxCheckBox*>(dialog->FindWindow(1429))->SetValue(true);
      // The notice has no Cancel button: a cancel (Escape, the close box) reaches the
      // dialog itself.
      wxWindow* target = dialog->FindWindow(row.button);
      if (!target) target = dialog;
      wxCommandEvent click(wxEVT_BUTTON, row.button);
      click.SetEventObject(target);
      target->GetEventHandler()->QueueEvent(click.Clone());
    });
    const ChangesNoticeResult result = runChangesNotice(nullptr);
    EXPECT_EQ(result.answer, row.answer);
    EXPECT_EQ(result.doNotTellAgain, row.doNotTellAgain);
  }
}

TEST_F(OpenerWindows, EachSettingsCommandOpensItsDialogAndOkAppliesWhatCancelKeeps) {
  simulation_* simulation = addDisplayedSimulation("a");
  simulation->data().definedSample().hasSubstrate = 1;
  simulation->data().definedSample().generateRegions();
  simulation_options& options = simulation->data().definedOptions();
  struct Row {
    int command;
    std::string title;
    int field;  // 0: no field checked
    std::function<int()> value;
  };
  const std::vector<Row> rows = {
      {CommandId::SetUpMicroscope, "Microscope and Simulation Properties", Micro_Dlg::IdElectrons,
       [&] { return options.microscope.electronCount; }},
      {CommandId::SelectDistributions, "Distributions", Distribution_Dlg::rows()[4].divisions,
       [&] { return options.distributions.backscatteredAngle.divisions; }},
      {CommandId::RuntimeOption, "Options", Options_Dlg::IdMaxThreads,
       [&] { return simulator().runtimeOptions().maxThreads; }},
      {CommandId::ChangePhysicalModels, "Select Physics Model", Physic_Model_Select_Dlg::IdMaxSecondaryOrder,
       [&] { return options.physicModel.maxSecondaryOrder; }},
      {CommandId::AdfSensorSettings, "ADF Sensor Settings", ADFSetDlg::IdMaxKeptAngles,
       [&] { return options.adf.maxKeptAngles; }},
      {CommandId::BackscatteredSensorSettings, "Backscattered Electron Sensor Settings", AdvBackSet_dlg::IdWorkingDistance,
       [&] { return static_cast<int>(options.advBackSet.workingDistance); }},
      {CommandId::DistributionDisplayOptions, "Graph Options", CGraphOptionsDlg::IdTabsX,
       [&] { return frame().mainView()->displaySettings().graph.tabsX; }},
      {CommandId::IntensityDistributionDisplayOptions, "Intensity Graph Properties", CIntensityOptionDlg::IdMax,
       [&] { return static_cast<int>(frame().mainView()->displaySettings().intensity.scaleMaximum); }},
  };
  // A change taken by OK may be followed by the changes notice: OK it as it shows.
  settingsDialogOpenedHook = [](wxWindow* dialog) {
    if (dialog->GetLabel() != "Help Popup") return;
    dialog->CallAfter([dialog] {
      wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
      click.SetEventObject(dialog->FindWindow(wxID_OK));
      dialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
    });
  };
  struct HookReset {
    ~HookReset() { settingsDialogOpenedHook = nullptr; }
  } hookReset;
  for (const Row& row : rows) {
    for (const int button : {wxID_CANCEL, wxID_OK}) {
      SCOPED_TRACE(row.command);
      const int before = row.value ? row.value() : 0;
      const std::string typed = std::to_string(before + (button == wxID_OK ? 3 : 2));
      std::string title;
      scriptedAnswers().questions = {"no", "no"};  // a Monsel question: keep the models
      whenDialogShown({row.field, typed, button}, title);
      ASSERT_TRUE(executeCommand(frame(), row.command));
      EXPECT_EQ(title, row.title);
      if (row.value) {
        EXPECT_EQ(row.value(), button == wxID_OK ? std::stoi(typed) : before);
      }
    }
  }
}

}  // namespace
