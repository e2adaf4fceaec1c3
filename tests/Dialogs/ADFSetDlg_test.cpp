/*
 * Drives ADFSetDlg through its controls without a window. Each test builds an OptionsADFSet, opens
 * the dialog over it, types into fields through the dlgtest helpers, and presses OK or the
 * defaults buttons. initDialog must run before the controls hold values. The options group is
 * written only when OK accepts. The fixture clears the test settings before and after each test,
 * so saved defaults cannot leak from one test to the next.
 */
#include "Dialogs/ADFSetDlg.h"

#include <gtest/gtest.h>

#include "SettingsDialogTestSupport.h"
#include "support/TestProgramDir.h"

using namespace dlgtest;

namespace {

// This is initialised at namespace scope so the test program directory is set before any test
// runs.
const std::string& kProgramDir = useTestProgramDirectory();

class ADFSetDialog : public testing::Test {
 protected:
  void SetUp() override { clearTestSettings(); }
  void TearDown() override { clearTestSettings(); }
  Messages messages;
};

TEST_F(ADFSetDialog, ShowsPercentAndMilliradians) {
  OptionsADFSet adf;
  ADFSetDlg dlg(adf, nullptr);
  dlg.initDialog();
  EXPECT_TRUE(dlg.controls().isChecked(ADFSetDlg::IdEnabled));
  EXPECT_EQ(dlg.controls().text(ADFSetDlg::IdMaxKeptAngles), "0");
  // Efficiency is shown as a percentage and angles in milliradians, so the defaults 1.0, 0.2 rad
  // and 0.5 rad read 100, 200 and 500.
  EXPECT_EQ(dlg.controls().text(ADFSetDlg::IdEfficiency), "100");
  EXPECT_EQ(dlg.controls().text(ADFSetDlg::IdMinAngle), "200");
  EXPECT_EQ(dlg.controls().text(ADFSetDlg::IdMaxAngle), "500");
}

// Semi-angles a run refuses are refused at OK with the run's limits and the field
// focused, not changed into others (a clamped maximum of 1.57079632695 rad was still
// beyond a right angle); the bounds themselves pass. The message names the fields by
// their labels, as the window names them, and speaks in mrad as they do.
TEST_F(ADFSetDialog, OkRefusesSemiAnglesARunCannotUse) {
  struct Case {
    const char* minimum;
    const char* maximum;
    int focus;  // 0: accepted
    const char* message;
  };
  // The minimum is checked first, against 0 to pi/2 (1570.796327 mrad). Once it passes, it becomes
  // the lower bound of the maximum, as the 300 and 100 row shows. Equal bounds are accepted.
  const Case cases[] = {
      {"200", "2000", ADFSetDlg::IdMaxAngle, "Invalid Max Angle (mrad): 2000 mrad (allowed 0 to 1570.796327 mrad)"},
      {"300", "100", ADFSetDlg::IdMaxAngle, "Invalid Max Angle (mrad): 100 mrad (allowed 300 to 1570.796327 mrad)"},
      {"-5", "100", ADFSetDlg::IdMinAngle, "Invalid Min Angle (mrad): -5 mrad (allowed 0 to 1570.796327 mrad)"},
      {"2000", "100", ADFSetDlg::IdMinAngle, "Invalid Min Angle (mrad): 2000 mrad (allowed 0 to 1570.796327 mrad)"},
      {"300", "300", 0, ""},
      {"0", "1570.796", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.minimum) + " " + c.maximum);
    OptionsADFSet adf;
    ADFSetDlg dlg(adf, nullptr);
    Messages shown;
    dlg.setMessageSink(shown.sink());
    dlg.controls().setLabel(ADFSetDlg::IdMinAngle, "Min Angle (mrad)");
    dlg.controls().setLabel(ADFSetDlg::IdMaxAngle, "Max Angle (mrad)");
    dlg.initDialog();
    type(dlg, ADFSetDlg::IdMinAngle, c.minimum);
    type(dlg, ADFSetDlg::IdMaxAngle, c.maximum);
    if (!c.focus) {
      EXPECT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
      EXPECT_TRUE(shown.shown.empty());
      continue;
    }
    EXPECT_EQ(dlg.onOk(), SettingsDialog::End::Open);
    EXPECT_EQ(shown.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dlg.controls().focus, c.focus);
    // A refusal leaves the caller's group at its defaults.
    EXPECT_EQ(adf.minAngle, 0.2);
    EXPECT_EQ(adf.maxAngle, 0.5);
  }
}

TEST_F(ADFSetDialog, OkAssignsTheSixFieldsOrRefusesAndKeepsThem) {
  OptionsADFSet adf;
  {
    ADFSetDlg dlg(adf, nullptr);
    dlg.setMessageSink(messages.sink());
    dlg.initDialog();
    dlg.controls().setChecked(ADFSetDlg::IdEnabled, false);
    type(dlg, ADFSetDlg::IdEfficiency, "150");
    // The 150 percent is converted to 1.5 before the range check, as the message shows.
    ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Open);
    EXPECT_EQ(dlg.controls().focus, ADFSetDlg::IdEfficiency);
    type(dlg, ADFSetDlg::IdEfficiency, "80");
    type(dlg, ADFSetDlg::IdMaxKeptAngles, "-1");
    ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Open);
    EXPECT_EQ(dlg.controls().focus, ADFSetDlg::IdMaxKeptAngles);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Invalid option quantumEfficiency: 1.5 (allowed 0 to 1)",
                                                          "Please enter an integer between 0 and 2147483647."}));
  }
  // Neither refusal assigned anything, not even the cleared Enabled box, because the dialog never
  // accepted.
  EXPECT_EQ(adf.enabled, 1);
  EXPECT_EQ(adf.quantumEfficiency, 1.0);

  ADFSetDlg dlg(adf, nullptr);
  dlg.initDialog();
  dlg.controls().setChecked(ADFSetDlg::IdEnabled, false);
  dlg.controls().setChecked(ADFSetDlg::IdKeepAngles, true);
  type(dlg, ADFSetDlg::IdMaxKeptAngles, "5000");
  type(dlg, ADFSetDlg::IdEfficiency, "42.5");
  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(adf.enabled, 0);
  EXPECT_EQ(adf.keepAngles, 1);
  EXPECT_EQ(adf.maxKeptAngles, 5000);
  // The 42.5 percent is stored as the fraction 0.425.
  EXPECT_DOUBLE_EQ(adf.quantumEfficiency, 0.425);
}

TEST_F(ADFSetDialog, DefaultsFileRoundTrip) {
  OptionsADFSet adf;
  ADFSetDlg dlg(adf, nullptr);
  dlg.initDialog();
  type(dlg, ADFSetDlg::IdMaxAngle, "750");
  dlg.onSaveDefaults();
  OptionsADFSet other;
  ADFSetDlg second(other, nullptr);
  second.initDialog();
  second.onLoadDefaults();
  EXPECT_EQ(second.controls().text(ADFSetDlg::IdMaxAngle), "750");
  // Loading defaults fills only the controls; the second group keeps its 0.5 rad until OK.
  EXPECT_EQ(other.maxAngle, 0.5);
}

}  // namespace
