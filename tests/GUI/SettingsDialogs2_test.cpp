// The detector, intensity, energy-by-position and toolbox windows, driven with
// posted events.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <functional>

#include "Wx/Dialogs/WxDisplayToolDlg.h"
#include "Wx/Dialogs/WxEnergyByPositionDlg.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"
#include "SettingsDialogDriver.h"
#include "Options/OptionsAdvBackSet.h"
#include "Options/OptionsDisplay.h"
#include "Options/OptionsIntensity.h"
#include "Options/ViewTransform.h"
#include "support/FakeEnergyByPositionTarget.h"

namespace {

// The test targets adding regions by number, with a flag the tests set to true.
constexpr auto addRegion = FakeEnergyByPositionSimulation::addRegion;

TEST(SettingsDialogs2, IntensityHidesAdvancedRadiosAndWritesRegionFlags) {
  quivex_sample sample;
  addRegion(sample, 4, true);
  addRegion(sample, 9, true);
  OptionsIntensity intensity;
  intensity.intensityType = 1;  // on a hidden radio
  // runDriven installs the one-shot hook, runs the dialog and clears the hook again even if the
  // dialog never opened.
  EXPECT_EQ(runDriven(
                [](wxWindow* d) {
                  EXPECT_FALSE(shown(d, 1183));
                  EXPECT_FALSE(shown(d, 1186));
                  EXPECT_TRUE(shown(d, 1153));
                  // One row for each region added above; unchecking row 1 clears the flag of the
                  // second one, region 9.
                  auto* list = dynamic_cast<wxCheckListBox*>(d->FindWindow(1227));
                  ASSERT_EQ(list->GetCount(), 2u);
                  list->Check(1, false);
                  // This click is handled at once inside the dialog's own loop, since the steps
                  // run from a CallAfter there.
                  click(d, wxID_OK);
                },
                [&] { return runIntensityOptionsDialog(nullptr, &sample, intensity); }),
            0);
  EXPECT_EQ(sample.findRegion(4)->checkedFlag, 1);
  EXPECT_EQ(sample.findRegion(9)->checkedFlag, 0);
  // The intensity type stays at 1 although its radio is not shown.
  EXPECT_EQ(intensity.intensityType, 1);
}

TEST(SettingsDialogs2, ThemeNameAndAuthorReachTheCaller) {
  OptionsIntensityTheme theme;
  EXPECT_EQ(runDriven(
                [](wxWindow* d) {
                  // ChangeValue sends no text event; OK reads the fields directly, as the check on
                  // theme shows.
                  dynamic_cast<wxTextCtrl*>(d->FindWindow(1314))->ChangeValue("Night");
                  dynamic_cast<wxTextCtrl*>(d->FindWindow(1315))->ChangeValue("QA");
                  click(d, wxID_OK);
                },
                [&] { return runIntensityThemeDialog(nullptr, theme); }),
            0);
  EXPECT_EQ(theme.themeName, "Night");
  EXPECT_EQ(theme.themeAuthor, "QA");
}

TEST(SettingsDialogs2, SensorDialogShowsWizardButtonsOnlyAsAWizardPage) {
  OptionsAdvBackSet sensor;
  int wizardMode = 0;
  // Mode 0: a plain dialog with OK; mode 1 below: a wizard page without OK and Cancel.
  EXPECT_EQ(runDriven(
                [](wxWindow* d) {
                  EXPECT_FALSE(shown(d, 1143));
                  EXPECT_TRUE(shown(d, wxID_OK));
                  for (int id : {1226, 1221, 1227, 1228, 1324, 1233, 1222, 1304, 1235, 1325, 1231, 1230})
                    EXPECT_TRUE(shown(d, id)) << id;
                  dynamic_cast<wxTextCtrl*>(d->FindWindow(1221))->ChangeValue("7.5");
                  click(d, wxID_OK);
                },
                [&] { return runBackscatteredSensorDialog(nullptr, &wizardMode, sensor); }),
            0);
  // The 7.5 typed into field 1221 ends up in workingDistance.
  EXPECT_EQ(sensor.workingDistance, 7.5);

  wizardMode = 1;
  EXPECT_EQ(runDriven(
                [](wxWindow* d) {
                  EXPECT_FALSE(shown(d, wxID_OK));
                  EXPECT_FALSE(shown(d, wxID_CANCEL));
                  for (int id : {1147, 1145, 1144, 1143}) EXPECT_TRUE(shown(d, id)) << id;
                  click(d, 1144);  // "Finish"
                },
                [&] { return runBackscatteredSensorDialog(nullptr, &wizardMode, sensor); }),
            0);
  // Finish leaves the wizard mode at 3.
  EXPECT_EQ(wizardMode, 3);
}

TEST(SettingsDialogs2, EnergyByPositionApplyStaysOpenAndCloseGoesThroughTheOpener) {
  FakeEnergyByPositionSimulation sim;
  FakeEnergyByPositionSimulation::addRegion(sim.definedSample, 1, true);
  int applied = 0, closeRequests = 0;
  // The first callback is called on Apply, the second when Close asks the opener to close the
  // window.
  auto* dialog = new WxEnergyByPositionDlg(nullptr, sim.target(), [&] { ++applied; },
                                           [&] { ++closeRequests; });
  dialog->Show();
  for (int id : {1199, 1417, 1206, 1212, 1208, 1209}) EXPECT_TRUE(shown(dialog, id)) << id;
  for (int id : {1445, 1220, 1222, 1262, 1326, 1522, 1523, 1207}) EXPECT_FALSE(shown(dialog, id)) << id;
  click(dialog, wxID_OK);  // "Apply"
  // Apply keeps the window open and calls the apply callback once.
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(applied, 1);
  // Close only calls the opener's callback; the window closes when the opener calls
  // closeFromOpener.
  click(dialog, wxID_CANCEL);  // "Close": the opener decides
  EXPECT_EQ(closeRequests, 1);
  dialog->closeFromOpener();
  EXPECT_TRUE(dialog->presenter().isClosed());
  // The dialog was made with new and is not deleted here: its destruction waits for idle
  // processing.
  wxTheApp->ProcessIdle();  // the deferred destruction
}

// "Apply" with a diffusion length still being typed in the region list: the cell is
// taken first, written into the sample and shown as stored.
TEST(SettingsDialogs2, EnergyByPositionApplyTakesTheCellBeingEdited) {
  FakeEnergyByPositionSimulation sim;
  FakeEnergyByPositionSimulation::addRegion(sim.definedSample, 1, true);
  FakeEnergyByPositionSimulation::addRegion(sim.definedSample, 4, true);
  int applied = 0;
  auto* dialog = new WxEnergyByPositionDlg(nullptr, sim.target(), [&] { ++applied; }, [] {});
  dialog->Show();
  auto* grid = dynamic_cast<wxGrid*>(dialog->FindWindow(DEpos_Dlg::IdRegionList));
  ASSERT_NE(grid, nullptr);
  // Without this, the grid would be hidden and its cells could not be edited.
  grid->Show();  // an advanced control: shown here so that its cells can be edited
  ASSERT_EQ(grid->GetNumberRows(), 2);
  // Rows follow the order in which regions were added, so region 4 is row 1 and column 0 holds its
  // label.
  EXPECT_EQ(grid->GetCellValue(1, 0), "R4");
  grid->SetGridCursor(1, 1);
  grid->EnableCellEditControl();
  ASSERT_TRUE(grid->IsCellEditControlEnabled());
  wxGridCellEditor* editor = grid->GetCellEditor(1, 1);
  // Typed as "12.50" so that the cell shown afterwards, "12.5", proves the grid was refilled from
  // the stored value and not left as typed.
  static_cast<wxTextCtrl*>(editor->GetControl())->SetValue("12.50");
  editor->DecRef();
  click(dialog, wxID_OK);  // "Apply"
  EXPECT_FALSE(grid->IsCellEditControlEnabled());
  EXPECT_EQ(sim.definedSample.findRegion(4)->diffusionLength, 12.5);
  EXPECT_EQ(grid->GetCellValue(1, 1), "12.5");
  EXPECT_EQ(applied, 1);
  dialog->closeFromOpener();
  wxTheApp->ProcessIdle();
}

// A fake display that hands the toolbox its camera and options and counts redraw requests.
struct ToolTarget : DisplayToolTarget {
  ViewTransform camera;
  OptionsDisplay display;
  int invalidations = 0;
  ViewTransform* currentCamera() override { return &camera; }
  OptionsDisplay& displayOptions() override { return display; }
  void invalidate() override { ++invalidations; }
};

TEST(SettingsDialogs2, ToolboxButtonsActOnTheCurrentDisplay) {
  ToolTarget target;
  auto* toolbox = new WxDisplayToolDlg(nullptr, target);
  // The toolbox is created to stay above other windows.
  EXPECT_TRUE(toolbox->HasFlag(wxSTAY_ON_TOP));
  toolbox->Show();
  // Processed at once through the button's own handler chain, so each press has taken effect
  // before the next line.
  auto press = [&](int id) {
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, id);
    event.SetEventObject(toolbox->FindWindow(id));
    toolbox->FindWindow(id)->ProcessWindowEvent(event);
  };
  press(DisplayTool_dlg::kFlatId);
  press(DisplayTool_dlg::kFlatId);
  // After two presses of Flat the projection mode and orthographic view both read 1.
  EXPECT_EQ(target.camera.projectionMode, 1);
  EXPECT_EQ(target.camera.orthographicView, 1);
  press(DisplayTool_dlg::kZoomId);
  EXPECT_EQ(target.camera.leftButtonAction, 2);
  // Zoom turns its own toggle on and leaves the translation toggle off.
  EXPECT_TRUE(dynamic_cast<wxToggleButton*>(toolbox->FindWindow(DisplayTool_dlg::kZoomId))->GetValue());
  EXPECT_FALSE(dynamic_cast<wxToggleButton*>(toolbox->FindWindow(DisplayTool_dlg::kTranslationId))->GetValue());
  // Across the three presses, the test expects two redraw requests.
  EXPECT_EQ(target.invalidations, 2);
  toolbox->Destroy();
  // Destroy defers the deletion; ProcessIdle lets it happen before the test ends.
  wxTheApp->ProcessIdle();
}

}  // namespace
