#include "Dialogs/Display_Option_Dlg.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

TEST(Display_Option_Dlg, WheelStepIsShownHalvedAndStoredDoubled) {
  OptionsDisplay display;
  Display_Option_Dlg dlg(display);
  EXPECT_EQ(dlg.controls.wheel, "3.335");
  EXPECT_EQ(dlg.controls.sampleOpacity, "0.66");
  dlg.controls.wheel = "10";
  ASSERT_TRUE(dlg.ok().accepted);
  EXPECT_EQ(display.wheelSensitivity, 20.0);
}

TEST(Display_Option_Dlg, OutOfRangeFieldsAreRefusedAndNothingChanges) {
  struct Case {
    std::string Display_Option_Dlg::Controls::*field;
    const char* text;
    int focus;
    const char* message;
  };
  using C = Display_Option_Dlg::Controls;
  const Case cases[] = {
      {&C::trajectoryOpacity, "1.5", 1233, "Please enter a number between 0 and 1."},
      {&C::sampleOpacity, "-0.1", 1235, "Please enter a number between 0 and 1."},
      {&C::sensitivityX, "10.5", 1326, "Please enter a number between 0 and 10."},
      {&C::sensitivityY, "nan", 1327, "Please enter a number between 0 and 10."},
      {&C::wheel, "150", 1328, "Please enter a number between 0 and 100."},
      {&C::wheel, "5 5", 1328, "Please enter a number between 0 and 100."},
  };
  for (const Case& c : cases) {
    OptionsDisplay display;
    Display_Option_Dlg dlg(display);
    dlg.controls.trajectoryColouring = TrajectoryByEnergy;
    dlg.controls.*c.field = c.text;
    const DialogOutcome outcome = dlg.ok();
    ASSERT_FALSE(outcome.accepted) << c.text;
    EXPECT_EQ(outcome.message->focusControl, c.focus);
    EXPECT_EQ(outcome.message->text, c.message);
    EXPECT_EQ(display.trajectoryColouring, TrajectorySolidBlue);
  }
}

TEST(Display_Option_Dlg, OkAssignsTheDialogFieldsCancelKeepsThem) {
  OptionsDisplay display;
  display.displayValue1 = 0;  // scale and legend flags belong to the toolbox
  display.displayValue2 = 1;
  {
    Display_Option_Dlg cancelled(display);
    cancelled.controls.collisionDisplay = CollisionsInelastic;
  }
  EXPECT_EQ(display.collisionDisplay, CollisionsNone);

  Display_Option_Dlg dlg(display);
  dlg.controls.highlightBackscattered = true;
  dlg.controls.collisionDisplay = CollisionsInelastic;
  dlg.controls.sampleColouring = SampleWireFrame;
  dlg.controls.trajectoryOpacity = "0.25";
  dlg.controls.invertX = true;
  dlg.controls.invertY = true;
  dlg.controls.sensitivityX = "0";
  dlg.controls.sensitivityY = "10";
  ASSERT_TRUE(dlg.ok().accepted);
  EXPECT_EQ(display.highlightBackscattered, 1);
  EXPECT_EQ(display.collisionDisplay, CollisionsInelastic);
  EXPECT_EQ(display.sampleColouring, SampleWireFrame);
  EXPECT_FLOAT_EQ(display.trajectoryOpacity, 0.25f);
  EXPECT_EQ(display.invertX + display.invertY, 2);
  EXPECT_EQ(display.sensitivityX, 0.0);
  EXPECT_EQ(display.sensitivityY, 10.0);
  EXPECT_DOUBLE_EQ(display.wheelSensitivity, 6.67);
  EXPECT_EQ(display.displayValue1, 0);
  EXPECT_EQ(display.displayValue2, 1);
}

TEST(Display_Option_Dlg, DefaultsFileRoundTrip) {
  TempDir settings;
  const std::string path = settings.file(DisplayDefaultsFiles::kDisplay);
  OptionsDisplay display;
  Display_Option_Dlg dlg(display);
  dlg.defaultsFolder = settings.path();
  dlg.controls.wheel = "7";
  dlg.controls.sampleColouring = SampleInvisible;
  ASSERT_FALSE(dlg.saveDefaults());

  OptionsDisplay other;
  Display_Option_Dlg second(other);
  second.defaultsFolder = settings.path();
  second.loadDefaults();
  EXPECT_EQ(second.controls.wheel, "7");
  EXPECT_EQ(second.controls.sampleColouring, SampleInvisible);
  EXPECT_EQ(other.wheelSensitivity, 6.67);

  // A refused field writes nothing.
  second.controls.wheel = "500";
  EXPECT_TRUE(second.saveDefaults());
  OptionsDisplay reread;
  ASSERT_EQ(reread.readFile(path).code, 0);
  EXPECT_EQ(reread.wheelSensitivity, 14.0);
}

}  // namespace
