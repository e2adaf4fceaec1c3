#include "Dialogs/ADFSetDlg.h"

#include <gtest/gtest.h>

#include "SettingsDialogTestSupport.h"
#include "support/TestProgramDir.h"

using namespace dlgtest;

namespace {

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
  EXPECT_EQ(dlg.controls().text(ADFSetDlg::IdEfficiency), "100");
  EXPECT_EQ(dlg.controls().text(ADFSetDlg::IdMinAngle), "200");
  EXPECT_EQ(dlg.controls().text(ADFSetDlg::IdMaxAngle), "500");
}

TEST_F(ADFSetDialog, OkClampsTheSemiAnglesInOrder) {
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
    dlg.initDialog();
    type(dlg, ADFSetDlg::IdMinAngle, c.minimum);
    type(dlg, ADFSetDlg::IdMaxAngle, c.maximum);
    ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
    EXPECT_DOUBLE_EQ(adf.minAngle, c.storedMin) << c.minimum << " " << c.maximum;
    EXPECT_DOUBLE_EQ(adf.maxAngle, c.storedMax) << c.minimum << " " << c.maximum;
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
    ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Open);
    EXPECT_EQ(dlg.controls().focus, ADFSetDlg::IdEfficiency);
    type(dlg, ADFSetDlg::IdEfficiency, "80");
    type(dlg, ADFSetDlg::IdMaxKeptAngles, "-1");
    ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Open);
    EXPECT_EQ(dlg.controls().focus, ADFSetDlg::IdMaxKeptAngles);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Please enter a number between 0 and 100.",
                                                          "Please enter a positive integer."}));
  }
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
  EXPECT_EQ(other.maxAngle, 0.5);
}

}  // namespace
