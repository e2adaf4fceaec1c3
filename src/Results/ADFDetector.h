#pragma once
// The annular dark-field detector under the sample: counts the transmitted
// electrons of a scan point and those whose exit angle falls in its window and
// pass its efficiency draw. With kept angles, the detected count can be made
// again for another window or efficiency after the run.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "Base/Constants.h"
#include "Models/BufferedRandomNumberGenerator.h"

class IRandomNumberGenerator;
class OptionsADFSet;

class ADFDetector {
 public:
  // Bin i of the histogram covers [i, i + 1) times this over the bin count.
  static constexpr double kQuarterTurn = PhysicsConstants::kHalfPi;

  ADFDetector() = default;
  // Copies the results; the copy makes its own generator when it first needs one.
  ADFDetector(const ADFDetector& other);
  ADFDetector& operator=(const ADFDetector& other);
  ~ADFDetector();

  // Empties the kept angles and the histogram and gives their storage back;
  // the counts and the counted window are left to the caller.
  void reset();
  // reset, counts 0, counted window -1.
  void resetAll();
  // b zero bins when the detector is enabled, angles are kept and b > 0.
  void sizeHistogram(const OptionsADFSet& options);

  // One transmitted electron leaving at theta (radians); true when detected.
  bool record(const OptionsADFSet& options, IRandomNumberGenerator& generator, double theta);
  bool settingsChanged(const OptionsADFSet& options) const;
  // Recounts the detected electrons from the kept angles when the window or the
  // efficiency changed since the last recount.
  void update(const OptionsADFSet& options);

  // Whether the recount generator exists yet.
  bool hasGenerator() const { return generator_ != nullptr; }

  std::vector<double> keptAngles;
  std::vector<int32_t> histogram;
  int32_t detectedCount = 0;
  int32_t transmittedCount = 0;
  // Window of the last recount; -1 when none was made since the last reset.
  double countedMaxAngle = -1.0;
  double countedMinAngle = -1.0;
  double countedEfficiency = -1.0;

 private:
  using Generator = BufferedRandomNumberGenerator<RandomBoostLaggedFibonacci607>;
  // Made at the first recount that draws: a scan of many points must not hold a
  // buffer per point that never draws.
  Generator& generator();

  std::unique_ptr<Generator> generator_;
};

void writeADFBlock(std::ostream& out, const ADFDetector& detector);
// Reads the block into the detector; the histogram is the stored one (none for m = 0).
// Throws {10, ...} for a negative or oversized count or a truncated block.
void readADFBlock(std::istream& in, const OptionsADFSet& options, ADFDetector& detector);
