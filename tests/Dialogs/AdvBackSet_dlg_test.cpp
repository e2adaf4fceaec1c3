/*
 * Exercises AdvBackSet_dlg: loading its sensor-matrix and energy-filter files, painting its
 * previews, and its OK and wizard-finish checks. Files are written into a TempDir and loaded into
 * the dialog's working copy. Results are checked through working(), the controls and the message
 * sink. The caller's OptionsAdvBackSet changes only when OK or Finish accepts. Painting goes to a
 * RecordingCanvas, whose recorded calls carry the points drawn.
 */
#include "Dialogs/AdvBackSet_dlg.h"

#include <gtest/gtest.h>

#include <sstream>

#include "SettingsDialogTestSupport.h"
#include "support/RecordingCanvas.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

using namespace dlgtest;

namespace {

const std::string& kProgramDir = useTestProgramDirectory();
using D = AdvBackSet_dlg;

// 10 201 numbers: value k is (k % 7) / 10, one line per 101 values.
std::string matrixText(std::size_t count, const std::string& separator = " ") {
  // No separator follows the last value, so the text ends on a number. For example, k = 100 closes
  // the first line with (100 % 7) / 10 = 0.2.
  std::ostringstream out;
  for (std::size_t k = 0; k < count; ++k) {
    out << (k % 7) / 10.0;
    if (k + 1 < count) out << ((k + 1) % 101 == 0 ? "\n" : separator);
  }
  return out.str();
}

TEST(AdvBackSet_dlg, MatrixNumbersAreRunsOfDigitsAndDots) {
  struct Case {
    const char* text;
    std::vector<double> numbers;
  };
  // Any character other than a digit or a dot separates numbers, so units, commas and letters
  // vanish. A lone dot after a space is dropped. A dot stuck to the end of a number, or two dots
  // in one run, makes the read fail.
  const Case cases[] = {
      {"0.003ABCD0.56", {0.003, 0.56}},
      {"1 , 0.4", {1.0, 0.4}},
      {"values: 0.5; 0.25 .", {0.5, 0.25}},
      {"1e-3", {1.0, 3.0}},  // no exponents: the 3 is then out of range
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    EXPECT_EQ(readMatrixFileNumbers(in), c.numbers) << c.text;
  }
  for (const char* malformed : {"0.5 1.2.3 0.1", "0.5 0.25."}) {
    std::istringstream in(malformed);
    EXPECT_FALSE(readMatrixFileNumbers(in)) << malformed;
  }
}

TEST(AdvBackSet_dlg, MatrixFileFillsColumnsAndSwitchesTheSensorOn) {
  TempDir dir;
  const std::string path = dir.write("m.txt", matrixText(10201) + " 0.9 0.9");  // extras ignored
  OptionsAdvBackSet sensor;
  AdvBackSet_dlg dlg(nullptr, sensor);
  dlg.initDialog();
  EXPECT_TRUE(dlg.loadMatrixFile(path));
  const OptionsAdvBackSet& w = dlg.working();
  ASSERT_TRUE(w.hasFullSensorMatrix());
  EXPECT_EQ(w.matrixLoaded, 1);
  EXPECT_TRUE(dlg.controls().isChecked(D::IdUseSensor));
  EXPECT_EQ(w.matrixFileName, path);
  EXPECT_EQ(dlg.controls().text(D::IdPathText), path);
  // Each file line fills one column, so value k lands at [k % 101][k / 101]. Thus k = 101 starts
  // column 1 at row 0, and k = 10200 sits at [100][100].
  EXPECT_EQ(w.sensorMatrix.values[100][0], (100 % 7) / 10.0);  // first line: column 0
  EXPECT_EQ(w.sensorMatrix.values[0][1], (101 % 7) / 10.0);
  EXPECT_EQ(w.sensorMatrix.values[100][100], (10200 % 7) / 10.0);
  EXPECT_EQ(sensor.matrixLoaded, 0);  // the caller's group waits for OK

  // Column 0 is the preview's top line of cells.
  RecordingCanvas canvas;
  dlg.paintMatrixPreview(canvas, 640);
  const auto& calls = canvas.calls;
  // The canvas records one call for the frame plus one per cell.
  ASSERT_EQ(calls.size(), 1u + 101 * 101);
  EXPECT_EQ(calls[0].points[0].x, 50);  // the white frame
  // w = 520 > 404: 2 x 2 cells, g = trunc((520 + 20 - 202) / 2) = 169.
  EXPECT_EQ(calls[1].points[0].x, 219);
  // The 219 is the frame's left edge, 50, plus g = 169.
  EXPECT_EQ(calls[1].points[0].y, 200);
  EXPECT_EQ(calls[2].points[0].y, 202);  // cell (0, 1): column 1 lies below
}

TEST(AdvBackSet_dlg, BadMatrixFilesLeaveTheSensorOff) {
  struct Case {
    std::string text;
    const char* message;
  };
  // The 1.5 sits between 10 200 good values, so the count is enough and the file fails only on
  // range.
  const std::string withOutOfRange = matrixText(5000) + " 1.5 " + matrixText(5200);
  const Case cases[] = {
      {matrixText(10200), "The matrix in the file is too short"},
      {withOutOfRange, "The matrix values in the file are not between 0 and 1"},
      {matrixText(100) + " word " + matrixText(100), "The matrix in the file is too short"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    OptionsAdvBackSet sensor;
    AdvBackSet_dlg dlg(nullptr, sensor);
    Messages messages;
    dlg.setMessageSink(messages.sink());
    dlg.initDialog();
    // A good matrix is loaded first, so each case shows that a failed load clears it. The row
    // count, the loaded flag, the sensor box and the path all reset.
    ASSERT_TRUE(dlg.loadMatrixFile(dir.write("good.txt", matrixText(10201))));
    ASSERT_FALSE(dlg.loadMatrixFile(dir.write("bad.txt", c.text)));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.message);
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Stop);
    EXPECT_EQ(dlg.working().sensorMatrix.rows, 0);
    EXPECT_EQ(dlg.working().matrixLoaded, 0);
    EXPECT_FALSE(dlg.controls().isChecked(D::IdUseSensor));
    EXPECT_EQ(dlg.working().matrixFileName, "");
  }
  OptionsAdvBackSet sensor;
  AdvBackSet_dlg dlg(nullptr, sensor);
  Messages messages;
  dlg.setMessageSink(messages.sink());
  dlg.initDialog();
  ASSERT_FALSE(dlg.loadMatrixFile(dir.file("none.txt")));
  ASSERT_EQ(messages.shown.size(), 1u);
  // A file that cannot be opened gets the caption "Error!", unlike the "Error" used for bad
  // contents.
  EXPECT_EQ(messages.shown[0].text, "Impossible to open file");
  EXPECT_EQ(messages.shown[0].caption, "Error!");
}

TEST(AdvBackSet_dlg, OkChecksDistanceThenMatrix) {
  OptionsAdvBackSet sensor;
  int wizardMode = 0;
  // A wizard mode of 0 leaves the dialog outside a wizard, with the Finish button hidden.
  AdvBackSet_dlg dlg(&wizardMode, sensor);
  Messages messages;
  dlg.setMessageSink(messages.sink());
  dlg.initDialog();
  EXPECT_FALSE(dlg.inWizard());
  EXPECT_FALSE(dlg.controls().isVisible(IdWizardFinish));
  type(dlg, D::IdWorkingDistance, "0");
  dlg.controls().setChecked(D::IdUseSensor, true);
  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Open);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Working distance value of zero is not valid");
  EXPECT_EQ(messages.shown[0].caption, "Error!");
  // A zero distance is refused and the field is put back to the value it held, 10.
  EXPECT_EQ(dlg.controls().text(D::IdWorkingDistance), "10");

  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Open);
  ASSERT_EQ(messages.shown.size(), 2u);
  // With the distance fixed, the sensor box is refused because no matrix is loaded, and the box is
  // cleared.
  EXPECT_EQ(messages.shown[1].text, "Matrix is not valid, can't use these settings");
  EXPECT_FALSE(dlg.controls().isChecked(D::IdUseSensor));
  EXPECT_EQ(sensor.workingDistance, 10.0);

  type(dlg, D::IdWorkingDistance, "-4");  // what a run refuses
  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Open);
  ASSERT_EQ(messages.shown.size(), 3u);
  EXPECT_EQ(messages.shown[2].text, "Invalid option workingDistance: -4 mm (allowed 0 mm or more)");
  EXPECT_EQ(dlg.controls().focus, D::IdWorkingDistance);
  EXPECT_EQ(sensor.workingDistance, 10.0);
  type(dlg, D::IdWorkingDistance, "4");
  type(dlg, D::IdDivisionX, "0.5");
  dlg.controls().setChecked(D::IdFilterByEnergy, true);
  // Finish runs the same checks as OK and, when it accepts, writes 3 into the wizard mode.
  EXPECT_EQ(dlg.onWizardButton(IdWizardFinish), SettingsDialog::End::Accepted);
  EXPECT_EQ(wizardMode, 3);
  EXPECT_EQ(sensor.workingDistance, 4.0);
  EXPECT_EQ(sensor.matrixDivisionX, 0.5);
  EXPECT_EQ(sensor.filterByEnergy, 1);
}

TEST(AdvBackSet_dlg, FilterFileInterpolatesBetweenPairs) {
  TempDir dir;
  OptionsAdvBackSet sensor;
  AdvBackSet_dlg dlg(nullptr, sensor);
  // Three pairs over energies 0 to 10 fill the 101 values linearly. Energy 5 lands on index 50
  // with value 1, and index 25, halfway there, gets 0.5.
  EXPECT_TRUE(dlg.loadFilterFile(dir.write("f.dat", "3 10 0\n0 0\n5 1\n10 0\n")));
  const OptionsAdvBackSet& w = dlg.working();
  EXPECT_EQ(w.filterValues[0], 0.0);
  EXPECT_DOUBLE_EQ(w.filterValues[25], 0.5);
  EXPECT_EQ(w.filterValues[50], 1.0);
  EXPECT_DOUBLE_EQ(w.filterValues[75], 0.5);
  EXPECT_EQ(w.filterValues[100], 0.0);
  EXPECT_EQ(w.filterMaximumEnergy, 10.0);

  // Reversed: the first pair maps to 100 and the later ones fall below it.
  OptionsAdvBackSet reversed;
  AdvBackSet_dlg second(nullptr, reversed);
  EXPECT_TRUE(second.loadFilterFile(dir.write("r.dat", "3 0 10\n0 0\n5 1\n10 0\n")));
  EXPECT_EQ(second.working().filterValues[100], 0.0);
  EXPECT_EQ(second.working().filterValues[50], 0.0);  // ramp from f = 0 up to index 100
  EXPECT_EQ(second.working().filterValues[0], 1.0);   // never set: kept

  RecordingCanvas canvas;
  dlg.paintFilterGraph(canvas);
  const auto& calls = canvas.calls;
  ASSERT_FALSE(calls.empty());
  const auto& curve = calls.back();
  ASSERT_EQ(curve.points.size(), 102u);
  EXPECT_EQ(curve.points[0].y, 550);
  EXPECT_EQ(curve.points[51].x, 225);
  EXPECT_EQ(curve.points[51].y, 493);
}

TEST(AdvBackSet_dlg, BadFilterFilesChangeNothing) {
  TempDir dir;
  // The files hold, in turn: fewer pairs than the count, a header whose two energies are equal, a
  // negative count, an infinite value, and text with no numbers.
  const char* files[] = {"3 10 0\n0 0\n5 1\n", "2 5 5\n0 0\n5 1\n", "-1 10 0\n", "1 10 0\n0 inf\n", "x"};
  for (const char* text : files) {
    OptionsAdvBackSet sensor;
    AdvBackSet_dlg dlg(nullptr, sensor);
    Messages messages;
    dlg.setMessageSink(messages.sink());
    ASSERT_FALSE(dlg.loadFilterFile(dir.write("f.dat", text))) << text;
    ASSERT_EQ(messages.shown.size(), 1u) << text;
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Stop);
    EXPECT_EQ(dlg.working().filterMaximumEnergy, 0.0) << text;
    // Every value must still be the initial 1.0, so a failed load writes nothing partway.
    for (double v : dlg.working().filterValues) ASSERT_EQ(v, 1.0) << text;
  }
  OptionsAdvBackSet sensor;
  AdvBackSet_dlg dlg(nullptr, sensor);
  Messages messages;
  dlg.setMessageSink(messages.sink());
  EXPECT_FALSE(dlg.loadFilterFile(dir.file("missing.dat")));
  EXPECT_TRUE(messages.shown.empty());  // silent
}

TEST(AdvBackSet_dlg, DefaultsKeepTheMatrixAndItsPath) {
  // The settings are cleared by hand at both ends because this test has no fixture and writes the
  // defaults file.
  clearTestSettings();
  TempDir dir;
  OptionsAdvBackSet sensor;
  AdvBackSet_dlg dlg(nullptr, sensor);
  dlg.initDialog();
  const std::string matrix = dir.write("m.txt", matrixText(10201));
  ASSERT_TRUE(dlg.loadMatrixFile(matrix));
  type(dlg, D::IdWorkingDistance, "12");
  dlg.onSaveDefaults();

  OptionsAdvBackSet other;
  AdvBackSet_dlg second(nullptr, other);
  second.initDialog();
  second.onLoadDefaults();
  EXPECT_EQ(second.controls().text(D::IdWorkingDistance), "12");
  EXPECT_TRUE(second.controls().isChecked(D::IdUseSensor));
  EXPECT_TRUE(second.working().hasFullSensorMatrix());
  EXPECT_EQ(second.controls().text(D::IdPathText), second.working().matrixFileName);
  // The loaded matrix lets the sensor box pass OK's matrix check.
  EXPECT_EQ(second.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(other.useSensor, 1);
  clearTestSettings();
}

}  // namespace
