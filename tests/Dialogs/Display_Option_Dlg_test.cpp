/*
 * Drives the display options dialog through its controls with the dlgtest helpers. initDialog
 * fills the fields from an OptionsDisplay, type and click change them, and onOk either assigns all
 * fields back or stays Open. When it stays Open, the focus is on the refused field and exactly one
 * message is shown. Settings are cleared before and after each test, so defaults saved by one test
 * never reach the next.
 */
#include "Dialogs/Display_Option_Dlg.h"

#include <gtest/gtest.h>

#include "SettingsDialogTestSupport.h"
#include "support/TestProgramDir.h"

using namespace dlgtest;

namespace {

// A namespace-scope reference, so useTestProgramDirectory runs during static initialisation,
// before any test in this file.
const std::string& kProgramDir = useTestProgramDirectory();
using D = Display_Option_Dlg;

class DisplayOptionDialog : public testing::Test {
 protected:
  void SetUp() override { clearTestSettings(); }
  void TearDown() override { clearTestSettings(); }
  Messages messages;
};

TEST_F(DisplayOptionDialog, WheelStepIsShownHalvedAndStoredDoubled) {
  OptionsDisplay display;
  D dlg(display);
  dlg.initDialog();
  // The default wheel sensitivity 6.67 is shown halved as 3.335. Typing 10 stores 20.
  EXPECT_EQ(dlg.controls().text(D::IdWheel), "3.335");
  EXPECT_EQ(dlg.controls().text(D::IdSampleOpacity), "0.66");
  type(dlg, D::IdWheel, "10");
  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(display.wheelSensitivity, 20.0);
}

TEST_F(DisplayOptionDialog, OutOfRangeFieldsAreRefusedAndNothingChanges) {
  struct Case {
    int id;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {D::IdTrajectoryOpacity, "1.5", "Please enter a number between 0 and 1."},
      {D::IdSampleOpacity, "-0.1", "Please enter a number between 0 and 1."},
      {D::IdSensitivityX, "10.5", "Please enter a number between 0 and 10."},
      {D::IdSensitivityY, "nan", "Please enter a number between 0 and 10."},
      {D::IdWheel, "150", "Please enter a number between 0 and 100."},
      {D::IdWheel, "5 5", "Please enter a number between 0 and 100."},
  };
  for (const Case& c : cases) {
    OptionsDisplay display;
    D dlg(display);
    Messages shown;
    dlg.setMessageSink(shown.sink());
    dlg.initDialog();
    // A valid change made before the bad field shows that a refusal stores nothing: the colouring
    // stays solid blue.
    click(dlg, D::kTrajectoryGroup, D::kTrajectoryGroup[TrajectoryByEnergy]);
    type(dlg, c.id, c.text);
    ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Open) << c.text;
    EXPECT_EQ(dlg.controls().focus, c.id);
    EXPECT_EQ(shown.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(display.trajectoryColouring, TrajectorySolidBlue);
  }
}

TEST_F(DisplayOptionDialog, OkAssignsTheDialogFieldsCancelKeepsThem) {
  OptionsDisplay display;
  display.displayValue1 = 0;  // scale and legend flags belong to the toolbox
  display.displayValue2 = 1;
  {
    D cancelled(display);
    cancelled.initDialog();
    click(cancelled, D::kCollisionGroup, D::kCollisionGroup[CollisionsInelastic]);
    // Cancel discards the clicked collision choice.
    EXPECT_EQ(cancelled.onCancel(), SettingsDialog::End::Cancelled);
  }
  EXPECT_EQ(display.collisionDisplay, CollisionsNone);

  D dlg(display);
  dlg.initDialog();
  dlg.controls().setChecked(D::IdHighlight, true);
  click(dlg, D::kCollisionGroup, D::kCollisionGroup[CollisionsInelastic]);
  click(dlg, D::kSampleGroup, D::kSampleGroup[SampleWireFrame]);
  type(dlg, D::IdTrajectoryOpacity, "0.25");
  dlg.controls().setChecked(D::IdInvertX, true);
  dlg.controls().setChecked(D::IdInvertY, true);
  type(dlg, D::IdSensitivityX, "0");
  type(dlg, D::IdSensitivityY, "10");
  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(display.highlightBackscattered, 1);
  EXPECT_EQ(display.collisionDisplay, CollisionsInelastic);
  EXPECT_EQ(display.sampleColouring, SampleWireFrame);
  EXPECT_FLOAT_EQ(display.trajectoryOpacity, 0.25f);
  EXPECT_EQ(display.invertX + display.invertY, 2);
  EXPECT_EQ(display.sensitivityX, 0.0);
  EXPECT_EQ(display.sensitivityY, 10.0);
  // The wheel field was left as shown, 3.335, and doubling it gives back the default 6.67.
  EXPECT_DOUBLE_EQ(display.wheelSensitivity, 6.67);
  // The toolbox's flags pass through OK unchanged.
  EXPECT_EQ(display.displayValue1, 0);
  EXPECT_EQ(display.displayValue2, 1);
}

TEST_F(DisplayOptionDialog, DefaultsFileRoundTrip) {
  const std::string path = testSettingsDirectory() + "/" + D::kDefaultsFile;
  OptionsDisplay display;
  D dlg(display);
  dlg.initDialog();
  type(dlg, D::IdWheel, "7");
  click(dlg, D::kSampleGroup, D::kSampleGroup[SampleInvisible]);
  // Saves what the fields show without pressing OK, so display itself is not changed.
  dlg.onSaveDefaults();

  OptionsDisplay other;
  D second(other);
  second.setMessageSink(messages.sink());
  second.initDialog();
  second.onLoadDefaults();
  EXPECT_EQ(second.controls().text(D::IdWheel), "7");
  EXPECT_TRUE(second.controls().isChecked(D::kSampleGroup[SampleInvisible]));
  // Loading fills the controls only. The options object stays at its default until OK.
  EXPECT_EQ(other.wheelSensitivity, 6.67);

  // A refused field writes nothing.
  type(second, D::IdWheel, "500");
  // The refused 500 writes nothing and shows one message, so the file still holds the wheel value
  // saved from the typed 7.
  second.onSaveDefaults();
  EXPECT_EQ(messages.texts(), std::vector<std::string>{"Please enter a number between 0 and 100."});
  OptionsDisplay reread;
  ASSERT_EQ(reread.readFile(path).code, 0);
  // The 7 typed into the first dialog was written doubled, as 14.
  EXPECT_EQ(reread.wheelSensitivity, 14.0);
}

}  // namespace
