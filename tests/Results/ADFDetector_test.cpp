/*
 * Tests a detector that sorts transmitted electrons by scattering angle. record() counts every
 * transmitted angle, keeps it exactly or in a histogram, and inside the [minAngle, maxAngle]
 * window draws against the quantum efficiency to decide detection. update() recounts detections
 * from the kept angles or bins when the counted window differs from the options, and makes its own
 * generator only when a draw is needed. Copies carry results but not that generator, and
 * writeADFBlock/readADFBlock store counts, angles and bins as a flat binary block.
 * ScriptedGenerator feeds fixed draws and counts them, so the tests can check exactly when a draw
 * is spent.
 */
#include "Results/ADFDetector.h"

#include <gtest/gtest.h>

#include "support/ErrorCode.h"

#include <cmath>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "Models/BufferedRandomNumberGenerator.h"
#include "Models/IRandomNumberGenerator.h"
#include "Options/OptionsADFSet.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"
#include "support/BlockBuilder.h"

namespace {

// Hands out scripted values and counts the draws.
class ScriptedGenerator : public IRandomNumberGenerator {
 public:
  // Values are served front to back; once the queue is empty every further draw returns 0.0.
  explicit ScriptedGenerator(std::deque<double> values = {}) : values_(std::move(values)) {}
  void seed(int) override {}
  double next() override {
    // The draw is counted before the empty check, so calls made after the script runs out still
    // show up in draws.
    ++draws;
    if (values_.empty()) return 0.0;
    const double v = values_.front();
    values_.pop_front();
    return v;
  }
  int algorithmId() const override { return 0; }
  IRandomNumberGenerator& source() override { return *this; }
  int draws = 0;

 private:
  std::deque<double> values_;
};

// Returns an enabled set; keepAngles non-zero keeps angles, and points is the bin count, where 0
// keeps every angle exactly and a positive count bins them, as the tests below show.
OptionsADFSet adf(double minAngle, double maxAngle, double efficiency, int keepAngles = 0, int points = 0) {
  OptionsADFSet o;
  o.enabled = 1;
  o.minAngle = minAngle;
  o.maxAngle = maxAngle;
  o.quantumEfficiency = efficiency;
  o.keepAngles = keepAngles;
  o.maxKeptAngles = points;
  return o;
}


// keepAngles is 1 here, yet a disabled detector still keeps nothing, detects nothing and never
// draws; only transmittedCount grows.
TEST(ADFDetector, DisabledDetectorOnlyCountsTransmitted) {
  auto options = adf(0, 1.5, 1, 1, 0);
  options.enabled = 0;
  ADFDetector d;
  ScriptedGenerator g;
  for (double theta : {0.1, 0.5, 1.0}) EXPECT_FALSE(d.record(options, g, theta));
  EXPECT_EQ(d.transmittedCount, 3);
  EXPECT_EQ(d.detectedCount, 0);
  EXPECT_TRUE(d.keptAngles.empty());
  EXPECT_EQ(g.draws, 0);
}

TEST(ADFDetector, RecordDrawsOnlyInsideTheWindow) {
  struct Case {
    const char* name;
    double theta;
    double draw;
    bool detected;
    int draws;
  };
  // Both window ends are inclusive, and a draw of 0.99 passes at efficiency 1.0. Angles just
  // outside the window spend no draw, so the generator advances only for in-window angles.
  const Case cases[] = {
      {"at the minimum", 0.2, 0.99, true, 1},
      {"at the maximum", 0.8, 0.99, true, 1},
      {"below the window", 0.19999, 0.0, false, 0},
      {"above the window", 0.80001, 0.0, false, 0},
  };
  for (const Case& c : cases) {
    ADFDetector d;
    ScriptedGenerator g({c.draw});
    EXPECT_EQ(d.record(adf(0.2, 0.8, 1.0), g, c.theta), c.detected) << c.name;
    EXPECT_EQ(d.detectedCount, c.detected ? 1 : 0) << c.name;
    EXPECT_EQ(g.draws, c.draws) << c.name;
  }

  // Efficiency: detected when the draw is at most the efficiency.
  ADFDetector d;
  // Against efficiency 0.5, a draw of exactly 0.5 passes, 0.50001 fails and 0.1 passes, which
  // gives 2 detected out of 3 transmitted.
  ScriptedGenerator g({0.5, 0.50001, 0.1});
  const auto half = adf(0, 1, 0.5);
  EXPECT_TRUE(d.record(half, g, 0.3));
  EXPECT_FALSE(d.record(half, g, 0.3));
  EXPECT_TRUE(d.record(half, g, 0.3));
  EXPECT_EQ(d.detectedCount, 2);
  EXPECT_EQ(d.transmittedCount, 3);
}

TEST(ADFDetector, KeepsAnglesExactlyOrBinned) {
  ADFDetector exact;
  ScriptedGenerator g;
  // Exact mode with points 0: angles are kept whether or not they fall in the 0.5..1.0 window.
  const auto keepAll = adf(0.5, 1.0, 1.0, 1, 0);
  for (double theta : {0.1, 0.7, 1.3}) exact.record(keepAll, g, theta);
  EXPECT_EQ(exact.keptAngles, (std::vector<double>{0.1, 0.7, 1.3}));  // all, not only the detected

  ADFDetector binned;
  // Ten bins cover 0 up to 1.57079632695. 0.0 and 0.1570796 land in bin 0 and 0.15707963270 just
  // passes into bin 1. 1.5707963 lands in bin 9, while the top value 1.57079632695, 2.0 and -0.1
  // are not binned. All seven angles are still counted as transmitted.
  const auto ten = adf(0.5, 1.0, 1.0, 1, 10);
  binned.sizeHistogram(ten);
  ASSERT_EQ(binned.histogram.size(), 10u);
  // Bin width 0.157079632695.
  for (double theta : {0.0, 0.1570796, 0.15707963270, 1.5707963, 1.57079632695, 2.0, -0.1})
    binned.record(ten, g, theta);
  EXPECT_EQ(binned.histogram, (std::vector<int32_t>{2, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(binned.transmittedCount, 7);

  // No histogram sized: nothing is binned, nothing breaks.
  ADFDetector unsized;
  // Without sizeHistogram() the record finds an empty histogram and skips binning instead of
  // writing out of range.
  unsized.record(ten, g, 0.3);
  EXPECT_TRUE(unsized.histogram.empty());
}

TEST(ADFDetector, HistogramSizing) {
  struct Case {
    int enabled, keep, points;
    size_t bins;
  };
  // Bins are sized only when enabled, keepAngles and a positive point count are all set; a zero or
  // negative count leaves the histogram empty.
  const Case cases[] = {{1, 1, 8, 8}, {0, 1, 8, 0}, {1, 0, 8, 0}, {1, 1, 0, 0}, {1, 1, -4, 0}};
  for (const Case& c : cases) {
    auto options = adf(0, 1, 1, c.keep, c.points);
    options.enabled = c.enabled;
    ADFDetector d;
    d.sizeHistogram(options);
    EXPECT_EQ(d.histogram.size(), c.bins) << c.enabled << c.keep << c.points;
  }
}

// The recount sums the bins from the one holding minAngle up to, but not including, the one
// holding maxAngle. Both ends are clamped to the histogram. Traces: 0..1.57079632695 gives index
// 10, so all bins sum to 55. M_PI/2 is slightly smaller and falls in bin 9, giving 45. 0.55 is bin
// 3, giving 1+2+3 = 6. 0.4 is bin 2, giving 55-1-2 = 52. A window with min above max gives 0.
TEST(ADFDetector, HistogramRecountExcludesTheBinOfTheMaximum) {
  struct Case {
    const char* name;
    double minAngle, maxAngle;
    int detected;
  };
  const Case cases[] = {
      {"whole quarter turn", 0, 1.57079632695, 55},
      {"library pi/2 stops below the last bin", 0, M_PI / 2, 45},
      {"maximum inside bin 3", 0, 0.55, 6},
      {"minimum inside bin 2", 0.4, 1.57079632695, 52},
      {"maximum past the histogram", 0.4, 3.0, 52},
      {"negative minimum", -1.0, 0.55, 6},
      {"empty window", 0.9, 0.3, 0},
  };
  for (const Case& c : cases) {
    ADFDetector d;
    d.histogram = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    d.transmittedCount = 55;
    d.update(adf(c.minAngle, c.maxAngle, 1.0, 1, 10));
    EXPECT_EQ(d.detectedCount, c.detected) << c.name;
    EXPECT_EQ(d.transmittedCount, 55) << c.name;
    EXPECT_FALSE(d.hasGenerator()) << c.name;  // full efficiency never draws
  }

  // A damaged file can hold fewer bins than the options say.
  ADFDetector shortHistogram;
  // Only the three bins that exist are summed (1+2+3), even though the options ask for ten.
  shortHistogram.histogram = {1, 2, 3};
  shortHistogram.update(adf(0, 1.57079632695, 1.0, 1, 10));
  EXPECT_EQ(shortHistogram.detectedCount, 6);
}

TEST(ADFDetector, ExactRecountAndWhenItHappens) {
  ADFDetector d;
  d.keptAngles = {0.1, 0.2, 0.3, 0.4, 0.5};
  d.detectedCount = 99;
  auto options = adf(0.2, 0.4, 1.0, 1, 0);

  // The recount keeps the angles 0.2, 0.3 and 0.4, so both window ends count and the stale 99 is
  // replaced by 3. The window and efficiency used are stored, so the next settingsChanged()
  // returns false.
  EXPECT_TRUE(d.settingsChanged(options));  // a fresh window is -1
  d.update(options);
  EXPECT_EQ(d.detectedCount, 3);
  EXPECT_EQ(d.countedMinAngle, 0.2);
  EXPECT_EQ(d.countedMaxAngle, 0.4);
  EXPECT_EQ(d.countedEfficiency, 1.0);
  EXPECT_FALSE(d.settingsChanged(options));
  d.detectedCount = 42;
  // With unchanged settings, update() skips the recount, so a hand-set count survives.
  d.update(options);  // nothing changed: untouched
  EXPECT_EQ(d.detectedCount, 42);

  // A change to any one of minAngle, maxAngle or quantumEfficiency is enough to ask for a recount.
  for (auto change : {+[](OptionsADFSet& o) { o.minAngle = 0.1; }, +[](OptionsADFSet& o) { o.maxAngle = 0.5; },
                      +[](OptionsADFSet& o) { o.quantumEfficiency = 0.99; }}) {
    auto changed = options;
    change(changed);
    EXPECT_TRUE(d.settingsChanged(changed));
  }
  // When keepAngles or enabled is 0, a changed window does not ask for a recount, since there is
  // nothing kept to recount from.
  auto off = options;
  off.keepAngles = 0;
  off.minAngle = 0;
  EXPECT_FALSE(d.settingsChanged(off));
  off = options;
  off.enabled = 0;
  off.minAngle = 0;
  EXPECT_FALSE(d.settingsChanged(off));
}

TEST(ADFDetector, RecountWithLowEfficiencyDrawsFromItsOwnGenerator) {
  BufferedRandomNumberGenerator<RandomBoostLaggedFibonacci607> seeder;
  seeder.seed(20261213);  // a fixed state for the process-wide source
  ADFDetector d;
  EXPECT_FALSE(d.hasGenerator());  // not made with the detector
  // 4000 angles inside the window each take one draw at efficiency 0.5; the 1.2 angle is skipped
  // without a draw.
  d.keptAngles.assign(4000, 0.3);
  d.keptAngles.push_back(1.2);  // outside the window: no draw, never counted
  d.update(adf(0.0, 1.0, 0.5, 1, 0));
  EXPECT_TRUE(d.hasGenerator());
  // Binomial(4000, 0.5): mean 2000, standard deviation 31.6.
  EXPECT_NEAR(d.detectedCount, 2000, 200);

  ADFDetector binned;
  // With two bins both inside the window, the 4000 entries are thinned at 0.25. The mean is 1000
  // and the standard deviation sqrt(4000 x 0.25 x 0.75), about 27.4.
  binned.histogram = {3000, 1000};
  binned.update(adf(0.0, 1.57079632695, 0.25, 1, 2));
  EXPECT_NEAR(binned.detectedCount, 1000, 150);

  auto none = adf(0.0, 1.0, 0.0, 1, 0);
  // Reusing d at efficiency 0 counts as a changed setting, so the same 4000 angles are recounted
  // and almost none survive.
  d.update(none);
  EXPECT_LT(d.detectedCount, 5);
}

TEST(ADFDetector, CopiesCarryResultsNotTheGenerator) {
  ADFDetector d;
  d.keptAngles = {0.1, 0.2};
  d.histogram = {4};
  d.detectedCount = 1;
  d.transmittedCount = 2;
  d.update(adf(0, 1, 0.5, 1, 0));
  ASSERT_TRUE(d.hasGenerator());
  // Copy construction and assignment keep the counts, stored angles, bins and counted efficiency,
  // but hasGenerator() is false on the copy.
  const ADFDetector copy(d);
  EXPECT_EQ(copy.keptAngles, d.keptAngles);
  EXPECT_EQ(copy.histogram, d.histogram);
  EXPECT_EQ(copy.detectedCount, d.detectedCount);
  EXPECT_EQ(copy.countedEfficiency, 0.5);
  EXPECT_FALSE(copy.hasGenerator());
  ADFDetector assigned;
  assigned = d;
  EXPECT_EQ(assigned.transmittedCount, 2);

  // resetAll() also releases the angle storage (capacity 0), zeroes both counts and puts the
  // counted window back to -1.
  d.resetAll();
  EXPECT_TRUE(d.keptAngles.empty());
  EXPECT_EQ(d.keptAngles.capacity(), 0u);
  EXPECT_EQ(d.detectedCount + d.transmittedCount, 0);
  EXPECT_EQ(d.countedMinAngle, -1.0);
}

TEST(ADFDetector, BlockRoundTripAndLayout) {
  ADFDetector fresh;
  std::ostringstream empty;
  writeADFBlock(empty, fresh);
  // The layout is: i32 transmitted, i32 detected, i32 angle count, that many f64 angles, i32 bin
  // count, that many i32 bins. An empty detector is four zero ints.
  EXPECT_EQ(empty.str(), BlockBuilder().i32(0).i32(0).i32(0).i32(0).bytes());  // 16 bytes

  ADFDetector d;
  d.transmittedCount = 7;
  d.detectedCount = 3;
  d.keptAngles = {0.25, 1.5};
  d.histogram = {5, 0, 2};
  std::ostringstream out;
  writeADFBlock(out, d);
  EXPECT_EQ(out.str(), BlockBuilder().i32(7).i32(3).i32(2).f64(0.25).f64(1.5).i32(3).i32(5).i32(0).i32(2).bytes());

  ADFDetector back;
  back.countedEfficiency = 0.3;
  std::istringstream in(out.str());
  // The bin count comes from the block, not from the options. The counted window is reset, so the
  // next update() recounts what was read.
  readADFBlock(in, adf(0, 1, 1, 1, 3), back);
  EXPECT_EQ(back.transmittedCount, 7);
  EXPECT_EQ(back.detectedCount, 3);
  EXPECT_EQ(back.keptAngles, d.keptAngles);
  EXPECT_EQ(back.histogram, d.histogram);
  EXPECT_EQ(back.countedEfficiency, -1.0);  // a read resets the counted window
  std::ostringstream again;
  writeADFBlock(again, back);
  // Writing what was read gives the same bytes back.
  EXPECT_EQ(again.str(), out.str());
}

TEST(ADFDetector, BlockReadSizingAndDamage) {
  // m = 0 leaves no histogram even when the options size one.
  ADFDetector d;
  // A stored bin count of zero leaves no histogram and allocates nothing, even though these
  // options would size ten bins.
  std::istringstream noBins(BlockBuilder().i32(4).i32(1).i32(0).i32(0).bytes());
  readADFBlock(noBins, adf(0, 1, 1, 1, 10), d);
  EXPECT_TRUE(d.histogram.empty());
  EXPECT_EQ(d.histogram.capacity(), 0u);

  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each block is cut short or holds a negative count, or a count larger than the remaining bytes;
  // every one must fail as ErrorInvalidStream.
  const Case damaged[] = {
      {"empty", ""},
      {"counts only", BlockBuilder().i32(1).i32(1).bytes()},
      {"negative angle count", BlockBuilder().i32(1).i32(1).i32(-2).i32(0).bytes()},
      {"angle count beyond the bytes", BlockBuilder().i32(1).i32(1).i32(100000000).f64(1).i32(0).bytes()},
      {"negative bin count", BlockBuilder().i32(1).i32(1).i32(0).i32(-1).bytes()},
      {"bins cut short", BlockBuilder().i32(1).i32(1).i32(0).i32(3).i32(1).i32(2).bytes()},
      {"no bin count", BlockBuilder().i32(1).i32(1).i32(1).f64(0.5).bytes()},
  };
  for (const Case& c : damaged) {
    ADFDetector target;
    std::istringstream in(c.bytes);
    EXPECT_EQ(errorCode([&] { readADFBlock(in, adf(0, 1, 1), target); }), ErrorInvalidStream) << c.name;
  }
}

}  // namespace
