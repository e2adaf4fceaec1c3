// The two small value dialogs of the create-sample dialog: the merge options and the
// translation of the selected objects.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "Dialogs/CMergeRadiusDlg.h"
#include "Dialogs/DialogSampleObjectsTranslate.h"

namespace {

// Default values show as radius 2 and divisions 8.
TEST(CMergeRadiusDlg, ShowsTheValuesAndTakesOnlyValidOnes) {
  MergeRadiusValues values;
  CMergeRadiusDlg dialog(values);
  EXPECT_EQ(dialog.radiusText(), "2");
  EXPECT_EQ(dialog.divisionsText(), "8");

  struct Row {
    const char* radius;
    const char* divisions;
    int focus;  // 0: taken
    const char* text;
  };
  // Letters, a unit suffix or nan refuse the radius; a negative or fractional count refuses the
  // divisions as not a number; 1001 parses but exceeds the cap of 1000. Each row names the control
  // to focus and must leave the values at 2 and 8.
  const Row refused[] = {
      {"two", "8", CMergeRadiusDlg::kRadiusId, "Radius of Blending Zone: Please enter a number."},
      {"2.5nm", "8", CMergeRadiusDlg::kRadiusId, "Radius of Blending Zone: Please enter a number."},
      {"nan", "8", CMergeRadiusDlg::kRadiusId, "Radius of Blending Zone: Please enter a number."},
      {"2", "-1", CMergeRadiusDlg::kDivisionsId, "Number of Divisions: Please enter a number."},
      {"2", "4.5", CMergeRadiusDlg::kDivisionsId, "Number of Divisions: Please enter a number."},
      {"2", "1001", CMergeRadiusDlg::kDivisionsId, "The number of divisions must not exceed 1000."},
  };
  for (const Row& row : refused) {
    SCOPED_TRACE(std::string(row.radius) + " / " + row.divisions);
    // onOK returns a message on refusal and nothing once the values are taken.
    const std::optional<DialogMessage> message = dialog.onOK(row.radius, row.divisions);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text, row.text);
    EXPECT_EQ(message->caption, "Error");
    EXPECT_EQ(message->icon, MessageIcon::Stop);
    EXPECT_EQ(message->focus, row.focus);
    EXPECT_EQ(values.radius, 2.0);
    EXPECT_EQ(values.divisions, 8u);
  }
  // Surrounding spaces are accepted, 1000 is the largest count taken, and the radius text then
  // follows the stored 0.125.
  EXPECT_FALSE(dialog.onOK(" 0.125 ", "1000"));
  EXPECT_EQ(values.radius, 0.125);
  EXPECT_EQ(values.divisions, 1000u);
  EXPECT_EQ(dialog.radiusText(), "0.125");
}

TEST(DialogSampleObjectsTranslate, StartsAtZeroAndTakesThreeFiniteNumbers) {
  Vector3 offset(1, 2, 3);
  // The edits start at 0 whatever the offset holds.
  DialogSampleObjectsTranslate dialog(offset);
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(dialog.editText(axis), "0");

  // One bad entry per axis: a letter, 1e999 overflowing to infinity, and inf itself are all
  // refused as not a number, with focus on that axis's edit.
  const std::array<std::string, 3> bad[] = {{"x", "0", "0"}, {"0", "1e999", "0"}, {"0", "0", "inf"}};
  const char* const named[] = {"X (nm)", "Y (nm)", "Z (nm)"};
  for (int i = 0; i < 3; ++i) {
    const std::optional<DialogMessage> message = dialog.onOK(bad[i]);
    ASSERT_TRUE(message) << i;
    EXPECT_EQ(message->text, std::string(named[i]) + ": Please enter a number.");
    EXPECT_EQ(message->focus, DialogSampleObjectsTranslate::kFirstEditId + i);
    EXPECT_EQ(offset.x, 1.0);
  }
  // Exponent notation is accepted, so 1e3 becomes 1000.
  EXPECT_FALSE(dialog.onOK({"-5", "0.5", "1e3"}));
  EXPECT_EQ(offset.x, -5.0);
  EXPECT_EQ(offset.y, 0.5);
  EXPECT_EQ(offset.z, 1000.0);
}

}  // namespace
