// The settings dialogs' windows, driven with posted events inside their modal loop.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>

#include "Dialogs/DialogFieldText.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"
#include "Wx/Dialogs/WxFileDialogs.h"
#include "SettingsDialogDriver.h"
#include "Options/OptionsADFSet.h"
#include "Options/OptionsDisplay.h"
#include "Options/OptionsGraph.h"
#include "Options/TextExportOptions.h"
#include "Results/GraphData.h"

namespace {

// Ticks or unticks the box and then sends a wxEVT_CHECKBOX through the box's own handlers, since
// SetValue alone raises no event; this way the dialog's handler runs as it would for a click. On a
// missing or non-checkbox id, the ASSERT returns from this function and the id is reported.
void toggle(wxWindow* dialog, int id, bool checked) {
  auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(id));
  ASSERT_NE(box, nullptr) << id;
  box->SetValue(checked);
  wxCommandEvent event(wxEVT_CHECKBOX, id);
  event.SetEventObject(box);
  event.SetInt(checked);
  box->ProcessWindowEvent(event);
}

// ChangeValue replaces the text without raising wxEVT_TEXT. The dialog only sees it where it reads
// the field itself, on OK or on focus loss.
void type(wxWindow* dialog, int id, const char* text) {
  auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
  ASSERT_NE(edit, nullptr) << id;
  edit->ChangeValue(text);
}

// runDriven runs the first lambda inside the modal loop of the dialog that the second lambda
// opens, and returns that dialog's result.
TEST(SettingsDialogs, ExportOptionsCheckThenOkRebuildsTheMasks) {
  TextExportOptions options;
  const int result = runDriven(
      [](wxWindow* d) {
        // The id is streamed into each check so that a failure names the control that was hidden.
        for (int id : {1354, 1526, 1437, 1527, 1528}) EXPECT_TRUE(shown(d, id)) << id;
        click(d, 1527);  // "Check"
        EXPECT_FALSE(dynamic_cast<wxCheckBox*>(d->FindWindow(1367))->GetValue());
        // The box is toggled through its event, so that the dialog's reaction to the toggle runs
        // before the next check reads the other box.
        toggle(d, 1367, true);  // a specific box unchecks "All"
        EXPECT_FALSE(dynamic_cast<wxCheckBox*>(d->FindWindow(1526))->GetValue());
        click(d, wxID_OK);
      },
      [&] { return runExportOptionsDialog(nullptr, options); });
  // OK gives 0; Cancel gives 1 in the next test.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(options.trajectories, 0x1u);
  EXPECT_EQ(options.collisions, 0xFFFFu);
  EXPECT_EQ(options.scanPoint, 0x1FFFu);
}

// Both groups are checked against their state before the dialog: Cancel must discard what was
// clicked or typed.
TEST(SettingsDialogs, CancelKeepsTheGroups) {
  TextExportOptions options;
  OptionsGraph graph;
  EXPECT_EQ(runDriven(
                [](wxWindow* d) {
                  click(d, 1528);
                  click(d, wxID_CANCEL);
                },
                [&] { return runExportOptionsDialog(nullptr, options); }),
            1);
  // The expected value is compared with a freshly constructed TextExportOptions, so the test does
  // not restate the default mask.
  EXPECT_EQ(options.scanPoint, TextExportOptions().scanPoint);
  EXPECT_EQ(runDriven(
                [](wxWindow* d) {
                  type(d, 1112, "3");
                  click(d, wxID_CANCEL);
                },
                [&] { return runGraphOptionsDialog(nullptr, graph); }),
            1);
  EXPECT_EQ(graph.tabsX, 10);
}

TEST(SettingsDialogs, DisplayAndGraphOkChangeTheirGroups) {
  OptionsDisplay display;
  EXPECT_EQ(runDriven(
                [](wxWindow* d) {
                  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(d->FindWindow(1328))->GetValue(), "3.335");
                  type(d, 1328, "10");
                  // The radio button is set without an event; the expected sampleColouring shows
                  // that OK reads the button's state.
                  dynamic_cast<wxRadioButton*>(d->FindWindow(1177))->SetValue(true);
                  click(d, wxID_OK);
                },
                [&] { return runDisplayOptionsDialog(nullptr, display); }),
            0);
  EXPECT_EQ(display.wheelSensitivity, 20.0);
  EXPECT_EQ(display.sampleColouring, SampleWireFrame);

  OptionsGraph graph;
  EXPECT_EQ(runDriven(
                [](wxWindow* d) {
                  for (int id : {1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112, 1113, 1417, 1230, 1231})
                    EXPECT_TRUE(shown(d, id)) << id;
                  type(d, 1113, "8");
                  toggle(d, 1417, true);
                  click(d, wxID_OK);
                },
                [&] { return runGraphOptionsDialog(nullptr, graph); }),
            0);
  EXPECT_EQ(graph.tabsY, 8);
  EXPECT_EQ(graph.normalize, 1);
}

TEST(SettingsDialogs, UserScalesFollowEachEditOnFocusLoss) {
  const GraphData data(10, 0, 0, "t", "x", "y", 0.0, 100.0);
  OptionsGraph graph;
  EXPECT_EQ(runDriven(
                [&](wxWindow* d) {
                  type(d, 1174, "-3.7");
                  // The kill-focus event is processed by the edit itself, because ChangeValue
                  // raised nothing. The rewrite of the field happens only in that handler: "-3.7"
                  // is expected back as "-4", and the other field as the bin position of -4
                  // formatted by formatFieldNumber.
                  wxFocusEvent lost(wxEVT_KILL_FOCUS, 1174);
                  lost.SetEventObject(d->FindWindow(1174));
                  d->FindWindow(1174)->ProcessWindowEvent(lost);
                  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(d->FindWindow(1174))->GetValue(), "-4");
                  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(d->FindWindow(1172))->GetValue().ToStdString(),
                            formatFieldNumber(data.getBinPosition(-4)));
                  click(d, wxID_OK);
                },
                [&] { return runUserScalesDialog(nullptr, graph, data); }),
            0);
  // After OK, the group holds the same bin and its position, so the focus-loss values are the ones
  // assigned.
  EXPECT_EQ(graph.userFirstBin, -4);
  EXPECT_EQ(graph.userMinimumX, data.getBinPosition(-4));
}

// The scales' fields are under the graph's own axis titles, which give their units (a
// count axis is no length), and the window is wide enough for its caption in the title
// bar ("User D... cales" was cut) beside the window manager's icon and buttons.
TEST(SettingsDialogs, UserScalesShowTheAxesTitlesAndTheirWholeCaption) {
  const GraphData data(10, 0, 0, "t", "x", "y", 0.0, 100.0);
  OptionsGraph graph;
  std::vector<std::string> texts, boxes;
  int width = 0, captionWidth = 0, captionHeight = 0;
  EXPECT_EQ(runDriven(
                [&](wxWindow* d) {
                  // Only direct children that are static boxes are visited, and only their
                  // static-text children are collected. Labels placed elsewhere are not seen.
                  for (wxWindow* box : d->GetChildren()) {
                    if (!dynamic_cast<wxStaticBox*>(box)) continue;
                    boxes.push_back(box->GetLabel().utf8_string());
                    for (wxWindow* child : box->GetChildren())
                      if (dynamic_cast<wxStaticText*>(child)) texts.push_back(child->GetLabel().utf8_string());
                  }
                  width = d->GetSize().x;
                  // The caption is measured in the bold form of the dialog's font, as a title bar
                  // commonly draws it.
                  wxFont bold = d->GetFont();
                  bold.MakeBold();
                  d->GetTextExtent(d->GetLabel(), &captionWidth, &captionHeight, nullptr, nullptr, &bold);
                  click(d, wxID_CANCEL);
                },
                [&] { return runUserScalesDialog(nullptr, graph, data, "Depth (nm)", "Hits (count)"); }),
            1);
  for (const char* title : {"Depth (nm)", "Hits (count)"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), title), texts.end()) << title;
  EXPECT_EQ(boxes, (std::vector<std::string>{"Horizontal:", "Vertical:"}));
  // The icon and three buttons take about a title bar's height each.
  EXPECT_GE(width, captionWidth + 4 * captionHeight);
}

// A maximum below the minimum is refused in one box and the dialog stays open; put
// right, OK assigns.
TEST(SettingsDialogs, ADFOkRefusesAMaximumBelowTheMinimumThenAssigns) {
  OptionsADFSet adf;
  // While this is active, the refusal's message box answers at once instead of blocking the
  // dialog's modal loop.
  scriptedAnswers().active = true;  // the refusal's box answers at once
  EXPECT_EQ(runDriven(
                [](wxWindow* d) {
                  type(d, 1326, "300");
                  type(d, 1327, "100");
                  click(d, wxID_OK);
                  // After the refused OK, the dialog must still be shown, so that the second value
                  // can be typed into it.
                  EXPECT_TRUE(d->IsShown());
                  type(d, 1327, "400");
                  click(d, wxID_OK);
                },
                [&] { return runADFSettingsDialog(nullptr, adf, nullptr); }),
            0);
  // This is switched off again so that later tests in the process get ordinary boxes.
  scriptedAnswers().active = false;
  // The typed values come back divided by 1000: 300 is stored as 0.3 and 400 as 0.4.
  EXPECT_DOUBLE_EQ(adf.minAngle, 0.3);
  EXPECT_DOUBLE_EQ(adf.maxAngle, 0.4);
}

}  // namespace
