/*
 * Keeps a one-dimensional curve of bins whose axis is either uniform (linear or log, bounded by
 * axisMinimum_ and axisMaximum_, with bins mapped through valueToBinIndex and binIndexToValue) or
 * given by an explicit position for each bin. Values come in through add, which asks findBin for a
 * bin, so it works only on a uniform axis; explicit curves are filled through at() and
 * positions(). computeStatistics fills the public statistics fields and must run again after any
 * change, since add only clears statisticsValid. toText and writeFile export a two-column table,
 * while writeBlock and readBlock round-trip the binary block in one fixed field order.
 */
#include "Results/GraphData.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>

#include "Base/SimulationFileRefusal.h"
#include "Base/StreamUtils.h"
#include "Base/Utilities.h"
#include "Base/quivex_error.h"

namespace {

// Blocks older than this carry nothing but their version.
constexpr int32_t kFirstFullGraphVersion = 3010403;
// An explicit position this far or farther from a value never matches it.
constexpr double kNoMatchDistance = 4e34;

}  // namespace

GraphData::GraphData(unsigned n, int logScale, int explicitPositions, const std::string& title,
                     const std::string& xLabel, const std::string& yLabel, double axisMinimum, double axisMaximum)
    : title_(title),
      xLabel_(xLabel),
      yLabel_(yLabel),
      values_(n, 0.0),
      axisMinimum_(axisMinimum),
      axisMaximum_(axisMaximum),
      logScale_(logScale),
      explicitPositions_(explicitPositions) {
  // On a uniform axis positions_ stays empty, which is why getBinPosition reads it only on an
  // explicit axis and writeBlock guards its index.
  if (explicitPositions_) positions_.assign(n, 0.0);
}

// Axis 0 to 0 with explicit positions on, so findBin and add refuse every value; the caller fills
// the values and the positions itself.
GraphData::GraphData(unsigned n, const std::string& title, const std::string& xLabel, const std::string& yLabel)
    : GraphData(n, 0, 1, title, xLabel, yLabel, 0.0, 0.0) {}

// A block older than kFirstFullGraphVersion leaves this graph empty, with the members' default
// values.
GraphData::GraphData(std::istream& in) { readBlock(in); }

void GraphData::setTitles(const std::string& title, const std::string& xLabel, const std::string& yLabel) {
  title_ = title;
  xLabel_ = xLabel;
  yLabel_ = yLabel;
}

double& GraphData::at(unsigned i) {
  if (i >= values_.size()) throw quivex_error(ErrorIndexOutOfRange);
  return values_[i];
}

double GraphData::at(unsigned i) const {
  if (i >= values_.size()) throw quivex_error(ErrorIndexOutOfRange);
  return values_[i];
}

double GraphData::findBin(double x) const {
  if (explicitPositions_ || !std::isfinite(x)) return -1;
  if (logScale_ && x <= 0) return -1;
  const int n = static_cast<int>(values_.size());
  // With one bin, any finite x (and any positive x on a log axis) lands in bin 0.
  if (n == 1) return 0;  // the factor n - 1 is 0, even on an axis of zero length
  const double f = valueToBinIndex(n, logScale_ != 0, axisMaximum_, axisMinimum_, x);
  // The negated test also drops a NaN coming from a degenerate axis.
  if (!(f >= 0 && f < n)) return -1;
  return f;
}

// On an explicit axis i is floored and looked up, so with 5 positions i = 2.7 reads positions_[2];
// an index out of range, or NaN, gives 0.0.
double GraphData::getBinPosition(double i) const {
  if (explicitPositions_) {
    const double k = std::floor(i);
    if (!(k >= 0 && k < static_cast<double>(positions_.size()))) return 0.0;
    return positions_[static_cast<size_t>(k)];
  }
  return binIndexToValue(static_cast<int>(values_.size()), logScale_ != 0, axisMaximum_, axisMinimum_, i);
}

// On an explicit axis it returns the index of the nearest position. With positions {1, 3, 5} and x
// = 4, the distances are 3, 1 and 1, so the result is 1. It returns -1 when there are no
// positions, or when none lies within kNoMatchDistance (a NaN distance never compares smaller).
double GraphData::getBinIndex(double x) const {
  if (!explicitPositions_) {
    return valueToBinIndex(static_cast<int>(values_.size()), logScale_ != 0, axisMaximum_, axisMinimum_, x);
  }
  double best = kNoMatchDistance;
  int index = -1;
  for (size_t k = 0; k < positions_.size(); ++k) {
    const double distance = std::fabs(positions_[k] - x);
    if (distance < best) {  // strict: on a tie the lowest index stays
      best = distance;
      index = static_cast<int>(k);
    }
  }
  return index;
}

// Only a logScale_ of exactly 1 selects the log branch here. For example, low 1, high 100, extent
// 200 and x 10 give 200 * (1 - 0) / (2 - 0) = 100.
double GraphData::scaleToDisplay(double x, double low, double high, double extent) const {
  if (high < low || extent <= 0) return 0.0;
  if (logScale_ != 1) return extent * (x - low) / (high - low);
  if (x <= 0 || low <= 0 || high <= 0) return 0.0;
  return extent * (std::log10(x) - std::log10(low)) / (std::log10(high) - std::log10(low));
}

double GraphData::getDisplayValue(double i, double low, double high, double extent) const {
  if (!(i >= 0 && i < static_cast<double>(values_.size()))) return 0.0;
  return scaleToDisplay(getBinPosition(i), low, high, extent);
}

int GraphData::add(double x, double w) {
  if (explicitPositions_) return -1;
  const double f = findBin(x);
  // The fractional bin is floored, so f = 3.8 adds to bin 3.
  const int k = f < 0 ? -1 : static_cast<int>(std::floor(f));
  if (k != -1) {
    values_[static_cast<size_t>(k)] += w;
    ++addCount;
  }
  // This is cleared even for a dropped value, so computeStatistics must run before the statistics
  // are read again.
  statisticsValid = 0;
  return k;
}

void GraphData::normalise() {
  // Divides by the number of accepted adds, not by the sum of their weights; with no adds the
  // values stay as they are.
  if (addCount == 0) return;
  for (double& v : values_) v /= addCount;
}

void GraphData::clear() {
  for (double& v : values_) v = 0.0;
  if (explicitPositions_)
    for (double& p : positions_) p = 0.0;
  addCount = 0;
  maximumValue = 0.0;
  minimumValue = 0.0;
  maximumBin = 0;
  minimumBin = 0;
  usedBins = 0;
  firstNonZeroBin = 0;
  statisticsValid = 0;
}

void GraphData::release() {
  clear();
  // Swapping with an empty temporary frees the capacity, which clear(), keeping the size, does
  // not.
  std::vector<double>().swap(values_);
  std::vector<double>().swap(positions_);
}

// Maximum starts at 0, so an all-negative curve leaves maximumBin at -1. Ties on maximum or
// minimum keep the later bin. On an explicit axis the bounds only widen to take in every position,
// and binWidth takes the minimum with its previous value rather than being reset.
void GraphData::computeStatistics() {
  const int n = static_cast<int>(values_.size());
  if (n >= 1) {
    maximumValue = 0.0;
    maximumBin = -1;
    minimumValue = 1e200;
    minimumBin = -1;
    int lastNonZero = 0;
    firstNonZeroBin = n - 1;
    if (!explicitPositions_) binWidth = (axisMaximum_ - axisMinimum_) / n;
    const bool explicitAxis = explicitPositions_ && positions_.size() == values_.size();
    for (int i = 0; i < n; ++i) {
      const double v = values_[static_cast<size_t>(i)];
      if (v >= maximumValue) {
        maximumValue = v;
        maximumBin = i;
      }
      if (v <= minimumValue) {
        minimumValue = v;
        minimumBin = i;
      }
      if (v != 0) {
        lastNonZero = i;
        if (i < firstNonZeroBin) firstNonZeroBin = i;
      }
      if (explicitAxis) {
        const double p = positions_[static_cast<size_t>(i)];
        if (axisMaximum_ < p) axisMaximum_ = p;
        if (axisMinimum_ > p) axisMinimum_ = p;
      }
    }
    // The smallest gap between two positions lies between neighbours in sorted order
    // (positions that are no finite number have no gap to any other).
    if (explicitAxis) {
      std::vector<double> sorted;
      for (double p : positions_)
        if (std::isfinite(p)) sorted.push_back(p);
      std::sort(sorted.begin(), sorted.end());
      for (size_t k = 1; k < sorted.size(); ++k) binWidth = std::min(binWidth, sorted[k] - sorted[k - 1]);
    }
    usedBins = lastNonZero + 1;
    // With values {0, 2, 0, 0}, usedBins is 2 and firstNonZeroBin is 1. An all-zero curve counts
    // all n bins as used and leaves firstNonZeroBin at n - 1.
    if (lastNonZero == 0 && values_[0] == 0) usedBins = n;
  }
  statisticsValid = 1;
}

void GraphData::toText(std::string& text) const {
  std::ostringstream out;
  out.imbue(std::locale::classic());  // a GUI locale must not change the decimal separator
  out << title_ << "\n" << xLabel_ << "\t" << yLabel_ << "\n";
  for (size_t i = 0; i < values_.size(); ++i)
    out << getBinPosition(static_cast<double>(i)) << "\t" << values_[i] << "\n";
  // Appends to text rather than replacing it.
  text += out.str();
}

void GraphData::writeFile(const std::string& path, char format) const {
  saveExportedFile(path, std::ios::out | std::ios::trunc, [&](std::ostream& out) {
    if (format != '\n') return;
    std::string text;
    toText(text);
    out << text;
  });
}

// Each bin writes its value and then, on an explicit axis, its position, so a record is 8 or 16
// bytes; readBlock reads it back in this exact order.
void GraphData::writeBlock(std::ostream& out) const {
  writeInt32(out, kCurrentFileVersion);
  writeInt32(out, static_cast<int32_t>(values_.size()));
  writeDouble(out, axisMinimum_);
  writeDouble(out, axisMaximum_);
  writeInt32(out, logScale_);
  writeInt32(out, explicitPositions_);
  writeString(out, title_);
  writeString(out, xLabel_);
  writeString(out, yLabel_);
  for (size_t i = 0; i < values_.size(); ++i) {
    writeDouble(out, values_[i]);
    if (explicitPositions_) writeDouble(out, i < positions_.size() ? positions_[i] : 0.0);
  }
}

void GraphData::readBlock(std::istream& in) {
  const int32_t version = readInt32(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "graph block: truncated version");
  // An older block is skipped without touching this graph's current contents.
  if (version < kFirstFullGraphVersion) return;
  // From here on the old contents are gone, so a throw below leaves a cleared graph with whatever
  // header fields were already read.
  values_.clear();
  positions_.clear();
  clear();
  const int32_t n = readInt32(in);
  axisMinimum_ = readDouble(in);
  axisMaximum_ = readDouble(in);
  logScale_ = readInt32(in);
  explicitPositions_ = readInt32(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "graph block: truncated header");
  title_ = readString(in);
  xLabel_ = readString(in);
  yLabel_ = readString(in);
  // A failed stream cannot tell how much is left, so the bin count below would go
  // unchecked.
  if (!in) throw quivex_error(ErrorInvalidStream, "graph block: truncated labels");
  // Each bin is 8 bytes, or 16 with a position; checkCountFits checks n against the bytes left
  // before reserve can allocate for a damaged count.
  const int64_t recordBytes = explicitPositions_ ? 16 : 8;
  checkCountFits(in, n, recordBytes, "graph bins");
  values_.reserve(static_cast<size_t>(n));
  if (explicitPositions_) positions_.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    values_.push_back(readDouble(in));
    if (explicitPositions_) positions_.push_back(readDouble(in));
  }
  if (!in) throw quivex_error(ErrorInvalidStream, "graph block: truncated bins");
}

GraphData* manageGraphData(const GraphData* graph, int operation) {
  if (!graph) return nullptr;
  if (operation) return new GraphData(*graph);
  delete graph;
  return nullptr;
}
