#include "Dialogs/ADFSetDlg.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

TEST(ADFSetDlg, ShowsPercentAndMilliradians) {
  OptionsADFSet adf;
  ADFSetDlg dlg(adf, nullptr);
  EXPECT_TRUE(dlg.controls.enabled);
  EXPECT_EQ(dlg.controls.maxKeptAngles, "0");
  EXPECT_EQ(dlg.controls.efficiencyPercent, "100");
  EXPECT_EQ(dlg.controls.minAngleMrad, "200");
  EXPECT_EQ(dlg.controls.maxAngleMrad, "500");
}

TEST(ADFSetDlg, OkClampsTheSemiAnglesInOrder) {
  struct Case {
    const char* minimum;
    const char* maximum;
    double storedMin;
    double storedMax;
  };
  const Case cases[] = {
      {"200", "2000", 0.2, 1.57079632695},
      {"300", "100", 0.3, 0.3},
      {"-5", "100", 0.0, 0.1},
      {"2000", "100", 2.0, 2.0},  // a minimum above the limit is not clamped
  };
  for (const Case& c : cases) {
    OptionsADFSet adf;
    ADFSetDlg dlg(adf, nullptr);
    dlg.controls.minAngleMrad = c.minimum;
    dlg.controls.maxAngleMrad = c.maximum;
    ASSERT_TRUE(dlg.ok().accepted);
    EXPECT_DOUBLE_EQ(adf.minAngle, c.storedMin) << c.minimum << " " << c.maximum;
    EXPECT_DOUBLE_EQ(adf.maxAngle, c.storedMax) << c.minimum << " " << c.maximum;
  }
}

TEST(ADFSetDlg, OkAssignsTheSixFieldsOrRefusesAndKeepsThem) {
  OptionsADFSet adf;
  {
    ADFSetDlg dlg(adf, nullptr);
    dlg.controls.enabled = false;
    dlg.controls.efficiencyPercent = "150";
    const DialogOutcome outcome = dlg.ok();
    ASSERT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.message->focusControl, ADFSetDlg::kEfficiencyId);
    EXPECT_EQ(outcome.message->text, "Please enter a number between 0 and 100.");
    dlg.controls.efficiencyPercent = "80";
    dlg.controls.maxKeptAngles = "-1";
    EXPECT_EQ(dlg.ok().message->focusControl, ADFSetDlg::kMaxKeptAnglesId);
  }
  EXPECT_EQ(adf.enabled, 1);
  EXPECT_EQ(adf.quantumEfficiency, 1.0);

  ADFSetDlg dlg(adf, nullptr);
  dlg.controls.enabled = false;
  dlg.controls.keepAngles = true;
  dlg.controls.maxKeptAngles = "5000";
  dlg.controls.efficiencyPercent = "42.5";
  ASSERT_TRUE(dlg.ok().accepted);
  EXPECT_EQ(adf.enabled, 0);
  EXPECT_EQ(adf.keepAngles, 1);
  EXPECT_EQ(adf.maxKeptAngles, 5000);
  EXPECT_DOUBLE_EQ(adf.quantumEfficiency, 0.425);
}

TEST(ADFSetDlg, DefaultsFileRoundTrip) {
  TempDir settings;
  OptionsADFSet adf;
  ADFSetDlg dlg(adf, nullptr);
  dlg.defaultsFolder = settings.path();
  dlg.controls.maxAngleMrad = "750";
  ASSERT_FALSE(dlg.saveDefaults());
  OptionsADFSet other;
  ADFSetDlg second(other, nullptr);
  second.defaultsFolder = settings.path();
  second.loadDefaults();
  EXPECT_EQ(second.controls.maxAngleMrad, "750");
  EXPECT_EQ(other.maxAngle, 0.5);
}

}  // namespace
