/*
 * Counts electrons for one annular dark-field detector. record adds each electron to the
 * transmitted count and counts it as detected when its angle lies in the window and a generator
 * draw is at most the efficiency. It also stores the angle, either raw when maxKeptAngles is 0 or
 * in a histogram that sizeHistogram must have sized. update later recounts detectedCount from
 * those stored angles when the window or efficiency differs from the last recount, drawing from a
 * generator made lazily. writeADFBlock and readADFBlock move counts, raw angles and histogram
 * through a stream in that order.
 */
#include "Results/ADFDetector.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "Models/IRandomNumberGenerator.h"
#include "Options/OptionsADFSet.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"

namespace {

// floor(value) clamped to [0, count]; NaN gives 0. A window reaching pi/2 or a
// histogram of another size than the options say must not read past the bins.
size_t clampedBin(double value, size_t count) {
  const double bin = std::floor(value);
  // !(bin > 0) catches NaN as well as negatives, whose conversion to size_t would be undefined.
  if (!(bin > 0)) return 0;
  // Returning count rather than count - 1 lets the result serve as an exclusive upper bound in
  // update, so a window reaching past the last bin still counts that bin.
  if (bin >= static_cast<double>(count)) return count;
  return static_cast<size_t>(bin);
}

}  // namespace

ADFDetector::ADFDetector(const ADFDetector& other)
    : keptAngles(other.keptAngles),
      histogram(other.histogram),
      detectedCount(other.detectedCount),
      transmittedCount(other.transmittedCount),
      countedMaxAngle(other.countedMaxAngle),
      countedMinAngle(other.countedMinAngle),
      countedEfficiency(other.countedEfficiency) {}

// The target keeps its own generator_, if it has one.
ADFDetector& ADFDetector::operator=(const ADFDetector& other) {
  if (this == &other) return *this;
  keptAngles = other.keptAngles;
  histogram = other.histogram;
  detectedCount = other.detectedCount;
  transmittedCount = other.transmittedCount;
  countedMaxAngle = other.countedMaxAngle;
  countedMinAngle = other.countedMinAngle;
  countedEfficiency = other.countedEfficiency;
  return *this;
}

ADFDetector::~ADFDetector() { resetAll(); }

void ADFDetector::reset() {
  std::vector<double>().swap(keptAngles);
  std::vector<int32_t>().swap(histogram);
}

void ADFDetector::resetAll() {
  reset();
  detectedCount = 0;
  transmittedCount = 0;
  // With -1 stored, the next update recounts for any window or efficiency other than exactly these
  // values.
  countedMaxAngle = -1.0;
  countedMinAngle = -1.0;
  countedEfficiency = -1.0;
}

void ADFDetector::sizeHistogram(const OptionsADFSet& options) {
  // Otherwise the histogram is left as it was, and record bins nothing into an empty one.
  if (options.enabled && options.keepAngles && options.maxKeptAngles > 0)
    histogram.assign(static_cast<size_t>(options.maxKeptAngles), 0);
}

ADFDetector::Generator& ADFDetector::generator() {
  if (!generator_) generator_ = std::make_unique<Generator>();
  return *generator_;
}

bool ADFDetector::record(const OptionsADFSet& options, IRandomNumberGenerator& generator, double theta) {
  // Counted before any other check, even when the detector is disabled.
  ++transmittedCount;
  if (!options.enabled) return false;
  bool detected = false;
  if (options.minAngle <= theta && theta <= options.maxAngle) {
    if (generator.next() <= options.quantumEfficiency) {
      ++detectedCount;
      detected = true;
    }
  }
  // Angles are kept whether or not the electron was detected, so update can recount for any
  // window.
  if (options.keepAngles) {
    if (options.maxKeptAngles == 0) {
      keptAngles.push_back(theta);
    } else {
      // Angles outside the histogram (theta not below pi/2, a histogram sized for
      // other options) are not binned.
      const double bin = std::floor(options.maxKeptAngles * theta / kQuarterTurn);
      if (bin >= 0 && bin < static_cast<double>(histogram.size())) ++histogram[static_cast<size_t>(bin)];
    }
  }
  return detected;
}

bool ADFDetector::settingsChanged(const OptionsADFSet& options) const {
  // When disabled or not keeping angles, update leaves detectedCount as record built it.
  if (!options.enabled || !options.keepAngles) return false;
  return options.minAngle != countedMinAngle || options.maxAngle != countedMaxAngle ||
         options.quantumEfficiency != countedEfficiency;
}

void ADFDetector::update(const OptionsADFSet& options) {
  if (!settingsChanged(options)) return;
  detectedCount = 0;
  countedMaxAngle = options.maxAngle;
  countedMinAngle = options.minAngle;
  countedEfficiency = options.quantumEfficiency;
  const double minAngle = options.minAngle;
  const double maxAngle = options.maxAngle;
  const double efficiency = options.quantumEfficiency;
  // For an efficiency of 1 or above, every electron in the window is counted without touching the
  // generator.
  const bool draws = !(efficiency >= 1);

  if (options.maxKeptAngles == 0) {
    for (double angle : keptAngles) {
      if (!(minAngle <= angle && angle <= maxAngle)) continue;
      if (!draws || generator().next() <= efficiency) ++detectedCount;
    }
    return;
  }
  const double b = options.maxKeptAngles;
  // With b 100, minAngle 0.1 and maxAngle pi/4, lo = floor(6.37) = 6 and hi = 50, so bins 6 to 49
  // are counted whole.
  const size_t lo = clampedBin(b * minAngle / kQuarterTurn, histogram.size());
  const size_t hi = clampedBin(b * maxAngle / kQuarterTurn, histogram.size());
  for (size_t i = lo; i < hi; ++i) {
    if (!draws) {
      detectedCount += histogram[i];
      continue;
    }
    // One fresh draw per electron in the bin, so a recount with the efficiency record used need
    // not give the count record gave.
    for (int32_t c = 0; c < histogram[i]; ++c)
      if (generator().next() <= efficiency) ++detectedCount;
  }
}

// Fields go out in the order readADFBlock reads them: transmitted, detected, angle count and
// angles, bin count and bins.
void writeADFBlock(std::ostream& out, const ADFDetector& detector) {
  writeInt32(out, detector.transmittedCount);
  writeInt32(out, detector.detectedCount);
  writeInt32(out, static_cast<int32_t>(detector.keptAngles.size()));
  for (double angle : detector.keptAngles) writeDouble(out, angle);
  writeInt32(out, static_cast<int32_t>(detector.histogram.size()));
  for (int32_t count : detector.histogram) writeInt32(out, count);
}

void readADFBlock(std::istream& in, const OptionsADFSet& /*options*/, ADFDetector& detector) {
  // Clears vectors, counts and counted window first, so nothing of the previous contents survives
  // a throw below.
  detector.resetAll();
  // No sizing from the options: the stored histogram (or none) always replaces it,
  // and a size taken from a damaged file's options could be huge.
  detector.transmittedCount = readInt32(in);
  detector.detectedCount = readInt32(in);
  const int32_t n = readInt32(in);
  // One check after three reads: a failed read leaves the stream failed, so any truncation among
  // them is caught before n is used.
  if (!in) throw quivex_error(ErrorInvalidStream, "detector block: truncated counts");
  checkCountFits(in, n, 8, "detector angles");
  if (n != 0) {
    detector.keptAngles.resize(static_cast<size_t>(n));
    // The doubles are not checked one by one; the !in check after reading m catches a short angle
    // list.
    for (double& angle : detector.keptAngles) angle = readDouble(in);
  }
  const int32_t m = readInt32(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "detector block: truncated angles");
  checkCountFits(in, m, 4, "detector histogram");
  if (m != 0) {
    detector.histogram.assign(static_cast<size_t>(m), 0);
    for (int32_t& count : detector.histogram) count = readInt32(in);
  } else {
    std::vector<int32_t>().swap(detector.histogram);
  }
  if (!in) throw quivex_error(ErrorInvalidStream, "detector block: truncated histogram");
}
