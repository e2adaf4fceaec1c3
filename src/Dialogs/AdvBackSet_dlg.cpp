/*
 * Backs the backscattered-sensor dialog. It moves the group's fields between the controls and
 * working_, reads a sensor matrix file and an energy-filter file into working_, checks working_ on
 * OK and draws two previews from it. A matrix file is split into numbers by readMatrixFileNumbers
 * and checked for count and range before anything is stored; a file that cannot be opened or fails
 * a check clears the matrix instead. The filter file is built in a local array and copied in only
 * after every pair has read. onOk runs its own checks, then refuseUnusableOption on a trial copy,
 * and assigns the whole group to caller_ only when all of them pass.
 */
#include "Dialogs/AdvBackSet_dlg.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "Displays/Canvas2D.h"
#include "Options/OptionsValidation.h"
#include "Options/simulation_options.h"

const char kFilterFileNotice[] =
    "The energy filter file is a text file holding, separated by blanks or line breaks: the number of points n, "
    "the maximum energy, the minimum energy, then n pairs of an energy and its filter value.";

const char* const kBackMatrixHelpLines[18] = {
    "Backscattered Sensor File Info :",
    "With this option, you can define a more realistic sensor by describing its sensibility.",
    "The loaded matrix cut the sensor in zones where you define its sensibility to detect ",
    "backscattered electrons",
    "The file format must follow these rules :",
    "- The file must be in ASCII format, this mean plain text (notepad).",
    "- The matrix MUST be 101x101",
    "- The number values are between 0 (no detection) and 1 (perfect detection)",
    "- The number are defined by the characters 0 to 9 and a dot ( . )",
    "- Any other characters (or strings) can be used to delimit the numbers :",
    "- Examples : ",
    "1 , 0.4                 --> OK",
    "3.45 56               --> WRONG (56 and 3.45 > 1)",
    "0.003ABCD0.56 --> OK (equals to 0.003 and  0.56)",
    "- If the matrix size is too large, only the first 101*101 numbers will be used",
    "- If the matrix size is too small, an error message will be displayed. No value will",
    "be used",
    "- The numbers are read from left to right and can be on multiple lines"};

namespace {

constexpr int kSide = OptionsAdvBackSet::kSensorMatrixSize;
constexpr std::size_t kMatrixValueCount = static_cast<std::size_t>(kSide) * kSide;

// A drawing coordinate from a stored value, which a defaults file may make huge.
int pixel(double v) {
  // NaN fails every comparison, so the negated test sends it, like anything at or below -1e6, to
  // the low bound; the clamp keeps the cast to int defined for any double.
  if (!(v > -1e6)) return -1000000;
  if (v > 1e6) return 1000000;
  return static_cast<int>(v);
}

bool isNumberChar(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }

}  // namespace

std::optional<std::vector<double>> readMatrixFileNumbers(std::istream& in) {
  std::vector<double> numbers;
  std::string run;
  // Ends the current run. An empty run or one with no digit is dropped. Otherwise strtod must use
  // up the whole run: "1.2.3" stops after "1.2" and fails the whole read, while ".5" and "5." give
  // 0.5 and 5.
  auto flush = [&]() -> bool {
    if (run.empty()) return true;
    const bool hasDigit = run.find_first_of("0123456789") != std::string::npos;
    if (!hasDigit) {  // a lone dot ends a sentence; it is no number
      run.clear();
      return true;
    }
    char* end = nullptr;
    const double value = std::strtod(run.c_str(), &end);
    if (end != run.c_str() + run.size()) return false;
    numbers.push_back(value);
    run.clear();
    return true;
  };
  char c;
  // get runs before the count test, so one more character is used up and dropped after the last
  // needed value. The push that reached the count had cleared the run, so no more than
  // kMatrixValueCount numbers come back.
  while (in.get(c) && numbers.size() < kMatrixValueCount) {
    if (isNumberChar(c)) {
      run.push_back(c);
    } else if (!flush()) {
      return std::nullopt;
    }
  }
  // A number that ends exactly at the end of the stream has no delimiter after it and is pushed
  // only here.
  if (!flush()) return std::nullopt;
  return numbers;
}

AdvBackSet_dlg::AdvBackSet_dlg(int* wizardMode, OptionsAdvBackSet& caller)
    : GroupSettingsDialog(caller, kCaption, kDefaultsFile, wizardMode) {
  controls_.showText(IdPathText, caller.matrixFileName);
}

bool AdvBackSet_dlg::exchange(bool taking) {
  DataExchange dx(controls_, taking, sink(), caption());
  const simulation_options limits;
  const auto runLimit = [&limits](const double& field) -> const OptionLimit& {
    return *findOptionLimit(limits, &field);
  };
  dx.check(IdUseSensor, working_.useSensor);
  dx.limitedNumber(IdWorkingDistance, working_.workingDistance, runLimit(limits.advBackSet.workingDistance));
  dx.limitedNumber(IdDivisionX, working_.matrixDivisionX, runLimit(limits.advBackSet.matrixDivisionX));
  dx.limitedNumber(IdDivisionY, working_.matrixDivisionY, runLimit(limits.advBackSet.matrixDivisionY));
  dx.check(IdFilterByEnergy, working_.filterByEnergy);
  return !dx.failed();
}

SettingsDialog::End AdvBackSet_dlg::onOk() {
  if (!takeData()) return End::Open;
  OptionsAdvBackSet& w = working_;
  // Zero is refused ahead of the range check; the field is reset to 10 and shown again, so the
  // dialog stays open with a usable value.
  if (w.workingDistance == 0.0) {
    w.workingDistance = 10.0;
    exchange(false);
    message("Working distance value of zero is not valid", "Error!", MessageIcon::Stop);
    return End::Open;
  }
  if (w.useSensor && !(w.matrixLoaded && w.hasFullSensorMatrix())) {
    w.useSensor = 0;
    exchange(false);
    message("Matrix is not valid, can't use these settings", "Error!", MessageIcon::Stop);
    return End::Open;
  }
  // What a run refuses: the fields, and a loaded filter whose maximum energy lies below
  // its minimum (named as the run names it: no field shows it).
  simulation_options trial;
  OptionsAdvBackSet& s = trial.advBackSet;
  s = w;
  if (refuseUnusableOption(trial, {{&s.workingDistance, IdWorkingDistance},
                                   {&s.matrixDivisionX, IdDivisionX},
                                   {&s.matrixDivisionY, IdDivisionY},
                                   {&s.filterMaximumEnergy, 0},
                                   {&s.filterValues, 0}}))
    return End::Open;
  w = s;
  caller_ = w;
  return End::Accepted;
}

// Every failed matrix load ends here: the matrix is emptied, marked unloaded and the sensor
// switched off, so onOk's full-matrix test cannot pass on an earlier matrix.
void AdvBackSet_dlg::clearMatrix() {
  OptionsAdvBackSet& w = working_;
  w.sensorMatrix.clear();
  w.matrixLoaded = 0;
  w.useSensor = 0;
  w.matrixFileName.clear();
  exchange(false);
}

bool AdvBackSet_dlg::loadMatrixFile(const std::string& path) {
  controls_.at(IdPathText).text = path;
  if (!takeData()) return false;
  std::ifstream in(path);
  if (!in) {
    clearMatrix();
    message("Impossible to open file", "Error!", MessageIcon::Stop);
    return false;
  }
  const std::optional<std::vector<double>> numbers = readMatrixFileNumbers(in);
  const char* failure = nullptr;
  // A run that is not a number gets the range message too; a short file is tested before the
  // values, and NaN fails the range test.
  if (!numbers) {
    failure = "The matrix values in the file are not between 0 and 1";
  } else if (numbers->size() < kMatrixValueCount) {
    failure = "The matrix in the file is too short";
  } else {
    for (double v : *numbers)
      if (!(v >= 0.0 && v <= 1.0)) failure = "The matrix values in the file are not between 0 and 1";
  }
  if (failure) {
    clearMatrix();
    message(failure, "Error", MessageIcon::Stop);
    return false;
  }
  // Every run of 101 values fills one column.
  Matrix2D matrix(kSide, kSide, 0.0);
  // The first index advances fastest: with kSide 101, k = 205 goes to values[3][2], because 205 %
  // 101 = 3 and 205 / 101 = 2.
  for (std::size_t k = 0; k < kMatrixValueCount; ++k) matrix.values[k % kSide][k / kSide] = (*numbers)[k];
  OptionsAdvBackSet& w = working_;
  w.sensorMatrix = std::move(matrix);
  w.matrixLoaded = 1;
  w.useSensor = 1;
  w.matrixFileName = path;
  exchange(false);
  return true;
}

bool AdvBackSet_dlg::loadFilterFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  auto refuse = [this] {
    message("The energy filter data in the file are not valid", "Error", MessageIcon::Stop);
    return false;
  };
  int n = 0;
  double maximum = 0.0, minimum = 0.0;
  // A failed read, a negative count, a non-finite bound or equal bounds (the divisor below) refuse
  // the file before anything changes.
  if (!(in >> n >> maximum >> minimum) || n < 0 || !std::isfinite(maximum) || !std::isfinite(minimum) ||
      maximum == minimum)
    return refuse();
  double values[OptionsAdvBackSet::kFilterValueCount];
  // The copy starts from the current filter, so slots no pair reaches keep their old values, and a
  // refusal partway through leaves working_ as it was.
  std::copy(std::begin(working_.filterValues), std::end(working_.filterValues), values);
  int p = 0;
  double f = 0.0;
  // Each pair maps its energy to a slot of the minimum-to-maximum span, truncated. Slots below the
  // last kept one or above 100 are skipped. The slots between the last kept point (p, f) and this
  // one lie on a straight line, and the first ramp starts from 0: with minimum 0, maximum 10 and a
  // first pair (2, 0.5), k = 20, values[1..19] run from 0.025 to 0.475, and values[20] = 0.5.
  for (int pair = 0; pair < n; ++pair) {
    double energy = 0.0, value = 0.0;
    if (!(in >> energy >> value) || !std::isfinite(energy) || !std::isfinite(value)) return refuse();
    const double index = std::trunc((energy - minimum) * 100.0 / (maximum - minimum));
    // A pair that lands in the last kept slot just overwrites it, because k - p is 0 and no ramp
    // is drawn.
    if (!std::isfinite(index) || index < p || index > 100) continue;
    const int k = static_cast<int>(index);
    for (int m = 1; m < k - p; ++m) values[p + m] = f + (value - f) * m / (k - p);
    values[k] = value;
    p = k;
    f = value;
  }
  OptionsAdvBackSet& w = working_;
  w.filterMaximumEnergy = maximum;
  w.filterMinimumEnergy = minimum;
  std::copy(std::begin(values), std::end(values), w.filterValues);
  return true;
}

void AdvBackSet_dlg::updateView() {
  if (working_.matrixLoaded) takeData();
}

void AdvBackSet_dlg::onLoadDefaults() {
  GroupSettingsDialog::onLoadDefaults();
  controls_.showText(IdPathText, working_.matrixFileName);
}

void AdvBackSet_dlg::paintMatrixPreview(Canvas2D& canvas, int clientWidth) const {
  const double w = clientWidth - 120;
  canvas.setPen(kCanvasBlack, 1);
  canvas.setBrush(kCanvasWhite);
  canvas.drawRectangle({50, 190, static_cast<int>(w + 70), 412});
  const OptionsAdvBackSet& set = working_;
  if (!set.matrixLoaded || !set.hasFullSensorMatrix()) return;
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      const double value = set.sensorMatrix.values[i][j];
      // Values in 0..1 map to grey 0..255, values above 1 to white, and values below 0 or NaN to
      // black.
      const auto grey = static_cast<uint8_t>(value >= 0.0 && value <= 1.0 ? value * 255 : value > 1.0 ? 255 : 0);
      canvas.setPen({grey, grey, grey}, 1);
      canvas.setBrush({grey, grey, grey});
      PixelRect cell;
      // When w exceeds 202, each cell is 2 px and the square is centred: clientWidth 500 gives w =
      // 380 and g = trunc(198 / 2) = 99, so cell 0 spans x 149 to 151. Otherwise cells are w / 101
      // px and centred both ways: clientWidth 300 gives c ≈ 1.78, h = 10, t = 21.
      if (1 < w / 202) {
        const double g = std::trunc((w + 20 - 202) / 2);
        cell = {static_cast<int>(g + 2 * i + 50), static_cast<int>(2 * j + 200),
                static_cast<int>(2 * (i + 1) + 50 + g), static_cast<int>(2 * (j + 1) + 200)};
      } else {
        const double c = w / 101;
        const double h = std::trunc((w + 20 - 101 * c) / 2);
        const double t = std::trunc((222 - 101 * c) / 2);
        cell = {static_cast<int>(h + i * c + 50), static_cast<int>(t + j * c + 190),
                static_cast<int>(h + (i + 1) * c + 50), static_cast<int>(t + (j + 1) * c + 190)};
      }
      canvas.drawRectangle(cell);
    }
  }
}

void AdvBackSet_dlg::paintFilterGraph(Canvas2D& canvas) const {
  const OptionsAdvBackSet& set = working_;
  canvas.setPen({255, 0, 0}, 1);
  // A filter value of 1 is drawn at y 493, the top of the vertical axis; 0 is drawn at 543, on the
  // horizontal axis.
  canvas.drawLine({125, 543}, {326, 543});
  canvas.drawLine({125, 543}, {125, 493});
  CanvasFont font;
  font.face = "";
  font.pixelHeight = 8;
  canvas.setFont(font);
  canvas.setTextAlign(TextHAlign::Left, TextVAlign::Top);
  auto streamed = [](double v) {
    std::ostringstream out;
    out << v;
    return out.str();
  };
  canvas.drawText({115, 550}, streamed(set.filterMinimumEnergy));
  canvas.drawText({310, 550}, streamed(set.filterMaximumEnergy));
  canvas.setPen(kCanvasBlack, 1);
  std::vector<PixelPoint> points;
  // An extra point 7 px lower opens the line at x 125; after it comes one point per value, 2 px
  // apart, and pixel() clamps values a defaults file made huge.
  points.push_back({125, pixel(550 - 50 * set.filterValues[0])});
  for (int i = 0; i < OptionsAdvBackSet::kFilterValueCount; ++i)
    points.push_back({125 + 2 * i, pixel(543 - 50 * set.filterValues[i])});
  canvas.drawPolyline(points);
}
