// Numbers in dialog fields: one format and one parse for every dialog.
#include "Dialogs/DialogFieldText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "Dialogs/Display_Option_Dlg.h"
#include "SettingsDialogTestSupport.h"

namespace {

TEST(DialogFieldText, ParsesTheWholeTextAsOneFiniteNumber) {
  struct Case {
    const char* text;
    bool taken;
    double value;
  };
  const Case cases[] = {
      {"2.5", true, 2.5},
      {" \t2.5 \r\n", true, 2.5},  // blanks around, a pasted line end
      {"-1e3", true, -1000.0},
      {"1e308", true, 1e308},
      {"", false, 0},
      {"   ", false, 0},
      {"1e", false, 0},
      {"2.5nm", false, 0},
      {"5 5", false, 0},
      {"inf", false, 0},
      {"-infinity", false, 0},
      {"nan", false, 0},
      {"1e999", false, 0},   // overflow
      {"1e-999", false, 0},  // underflow: not silently 0
  };
  for (const Case& c : cases) {
    double value = 7.0;
    EXPECT_EQ(parseFieldNumber(c.text, value), c.taken) << c.text;
    EXPECT_EQ(value, c.taken ? c.value : 7.0) << c.text;  // a refusal leaves the value
  }
}

TEST(DialogFieldText, IntegersAndFloatsRefuseWhatDoesNotFitTheirType) {
  struct Case {
    const char* text;
    bool longTaken;
    bool intTaken;
  };
  const Case integers[] = {
      {" 42 ", true, true},       {"-2147483648", true, true}, {"2147483648", true, false},
      {"99999999999999999999", false, false}, {"4.5", false, false},        {"4x", false, false},
  };
  for (const Case& c : integers) {
    long long wide = 0;
    int narrow = 0;
    EXPECT_EQ(parseFieldInteger(c.text, wide), c.longTaken) << c.text;
    EXPECT_EQ(parseFieldInt(c.text, narrow), c.intTaken) << c.text;
  }
  float f = 1.0f;
  EXPECT_FALSE(parseFieldFloat("1e39", f));
  EXPECT_EQ(f, 1.0f);
  EXPECT_TRUE(parseFieldFloat("-3.4e38", f));
  EXPECT_FALSE(parseFieldFloat("nan", f));
}

TEST(DialogFieldText, ShownNumbersReadBackToTheSameValue) {
  for (double v : {0.1, 1.0 / 3.0, -2.0 / 3.0, 1e-300, 123456789.123}) {
    double back = 0.0;
    ASSERT_TRUE(parseFieldNumber(formatFieldNumber(v), back));
    EXPECT_NEAR(back, v, std::abs(v) * 1e-14) << v;
  }
  // A float shows seven digits: every float typed with up to seven digits shows as
  // typed, and reads back to the same float.
  for (const char* typed : {"0.66", "0.3335", "1234567", "1.000001", "3.402823e+38", "2.5e-30"}) {
    float value = 0.0f;
    ASSERT_TRUE(parseFieldFloat(typed, value)) << typed;
    EXPECT_EQ(formatFieldFloat(value), typed);
    float back = 0.0f;
    ASSERT_TRUE(parseFieldFloat(formatFieldFloat(value), back));
    EXPECT_EQ(back, value) << typed;
  }
  EXPECT_EQ(leadingNumber("0.5abc"), 0.5);
  EXPECT_EQ(leadingNumber("x"), 0.0);
}

TEST(DialogFieldText, AnUntouchedFloatFieldKeepsTheStoredFloatExactly) {
  OptionsDisplay display;
  display.trajectoryOpacity = std::nextafter(0.3f, 1.0f);  // more digits than seven show
  Display_Option_Dlg dialog(display);
  dialog.initDialog();
  EXPECT_EQ(dialog.controls().text(Display_Option_Dlg::IdTrajectoryOpacity), "0.3");
  ASSERT_EQ(dialog.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(display.trajectoryOpacity, std::nextafter(0.3f, 1.0f));
  // Typed anew, the entry is the float it names.
  Display_Option_Dlg typed(display);
  typed.initDialog();
  dlgtest::type(typed, Display_Option_Dlg::IdTrajectoryOpacity, "0.30");
  ASSERT_EQ(typed.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(display.trajectoryOpacity, 0.3f);
}

}  // namespace

// A field is named by its label without the colon that ends it; a field without a
// label leaves the message as it is.
TEST(DialogFieldText, AMessageNamesItsFieldByTheLabel) {
  const struct {
    const char* label;
    const char* message;
  } cases[] = {
      {"Energy:", "Energy: Please enter a number."},
      {"Z (Focal Point) at :", "Z (Focal Point) at: Please enter a number."},
      {"Min Angle (mrad)", "Min Angle (mrad): Please enter a number."},
      {"", "Please enter a number."},
      {" : ", "Please enter a number."},
  };
  for (const auto& c : cases) EXPECT_EQ(namedFieldMessage(c.label, kEnterNumberMessage), c.message) << c.label;
}
