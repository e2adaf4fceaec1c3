#include "Script/IntensityProfileAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "Options/OptionsMicroscope.h"
#include "Results/GraphData.h"
#include "Script/PolynomialFit.h"
#include "Base/quivex_error.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

using Stretch = std::tuple<std::size_t, std::size_t, int>;

// A fit that does the real work and remembers which stretches it was given.
struct RecordingFit {
  std::vector<Stretch> calls;
  ProfileFit function() {
    return [this](std::vector<double>& values, std::size_t start, std::size_t end, int degree) {
      calls.emplace_back(start, end, degree);
      return fitPolynomial(values, start, end, degree);
    };
  }
};

// The ten written results plus level and noise, in the record's order.
std::vector<double> results(const IntensityProfileAnalysis& r) {
  return {r.meanLeft, r.meanRight, r.level,    r.noiseLeft, r.noiseRight, r.noise,
          r.max,      r.snr,       r.fwhmLeft, r.fwhmRight, r.radiusLeft, r.radiusRight};
}

const char* const kResultNames[] = {"meanLeft", "meanRight", "level",    "noiseLeft", "noiseRight", "noise",
                                    "max",      "snr",       "fwhmLeft", "fwhmRight", "radiusLeft", "radiusRight"};

void expectSame(double actual, double expected, double tolerance, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual;
  } else {
    EXPECT_NEAR(actual, expected, tolerance) << what;
    // A negative zero is written as "-0": keep it apart from 0.
    if (expected == 0.0) {
      EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << what;
    }
  }
}

// Background, then a Gaussian of the given amplitude and standard deviation (in
// scan points) centred in the profile, plus normal noise from a fixed seed.
std::vector<double> noisyGaussian(std::size_t count, double background, double amplitude, double sigma, double noise,
                                  unsigned seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<double> normal(0.0, noise);
  std::vector<double> values(count);
  const double centre = 0.5 * static_cast<double>(count - 1);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = (static_cast<double>(i) - centre) / sigma;
    values[i] = background + amplitude * std::exp(-0.5 * x * x) + normal(generator);
  }
  return values;
}

}  // namespace

// Short profiles traced by hand through the plateau passes, the quarter points,
// the choice of stretches and the edge formulas.
TEST(IntensityProfileAnalysis, HandTracedProfiles) {
  const double sevenths = 6.0 / 7.0;  // mean of the falling profile's right plateau {3, 2, 1, 0, 0, 0, 0}
  const double fallingNoiseRight = std::sqrt(31.0 / 21.0);
  const double alternatingNoise = 0.5 * (std::sqrt(0.3) + std::sqrt(148.0 / 15));
  const double right = 7.0 / 3;
  const std::vector<double> alternating = {0.5, 0.5,  0.5,   0.5,   0.5,   0.5,   3.95, 8.3,
                                           9.7, 8.05, right, right, right, right, right};
  const double topRight = 9.7 - right;
  // Where the straight line from alternating[i] to alternating[i + 1] meets the level.
  const auto crossing = [&](std::size_t i, double level) {
    return static_cast<double>(i) + (level - alternating[i]) / (alternating[i + 1] - alternating[i]);
  };
  const struct {
    const char* name;
    std::vector<double> profile;
    std::vector<double> smoothed;
    std::vector<Stretch> fits;
    std::vector<double> expected;  // in the order of results()
  } cases[] = {
      // Flat zero: the left plateau shrinks to index 0 (nothing lies strictly
      // below mean + deviation), the right one is the last value; the quarter
      // points are 7 and 8, so one cubic covers everything.
      {"all zero",
       std::vector<double>(9, 0.0),
       std::vector<double>(9, 0.0),
       {Stretch{0, 8, 3}},
       {0, 0, 0, NaN, NaN, NaN, 0, NaN, 0, 0, 0, 0}},
      // Left plateau {1}, right plateau {2, 1} of mean 1.5 written into the last
      // value; one line through {1, 2, 1.5} gives 1.25, 1.5, 1.75.
      {"three values",
       {1, 2, 1},
       {1.25, 1.5, 1.75},
       {Stretch{0, 2, 1}},
       {1.25, 1.75, 1.5, NaN, std::sqrt(0.5), NaN, 1.75, NaN, 1.0, 0.0, 1.6, 0.0}},
      // Maximum at index 0: the left plateau is empty (mean 0, deviation -0) and
      // the left quarter search examines nothing. The right plateau settles at
      // index 2; every fit is exact, so the profile keeps its values.
      {"falling",
       {5, 4, 3, 2, 1, 0, 0, 0, 0},
       {5, 4, 3, sevenths, sevenths, sevenths, sevenths, sevenths, sevenths},
       {Stretch{0, 0, 0}, Stretch{2, 5, 3}, Stretch{0, 2, 1}},
       {5, sevenths, (5 + sevenths) / 2, -0.0, fallingNoiseRight, fallingNoiseRight / 2, 5,
        (5 - (5 + sevenths) / 2) / (fallingNoiseRight / 2),
        // Half level 20.5/7 crosses between indices 2 and 3; the 90 % and 10 %
        // levels 32.1/7 and 8.9/7 between 0-1 and 2-3.
        0.0, 2.0 + 0.5 / 15.0, 0.0, (2.0 + 12.1 / 15.0) - 2.9 / 7.0}},
      // Alternating plateaus: the left one narrows in three passes to [0, 6)
      // (mean 0.5, deviation sqrt(0.3)), the right one keeps the falling value 8
      // with [9, 15) (mean 7/3, deviation sqrt(148/15)). Quarter points 6 and 9;
      // the edge stretches [4, 6] and [9, 12] are fitted exactly, the top {4, 8,
      // 10, 8} by a parabola, which moves it by 0.1 x (-1, 3, -3, 1); the
      // junctions 6 and 9 take half of that move.
      {"peak between alternating plateaus",
       {1, 0, 1, 0, 1, 0, 4, 8, 10, 8, 4, 0, 1, 0, 1},
       alternating,
       {Stretch{4, 6, 2}, Stretch{9, 12, 3}, Stretch{6, 9, 2}},
       {0.5, right, (0.5 + right) / 2, std::sqrt(0.3), std::sqrt(148.0 / 15), alternatingNoise, 9.7,
        (9.7 - (0.5 + right) / 2) / alternatingNoise,
        // Every level is crossed once on each side: at 6..7 and 9..10 for the
        // half levels, 5..6 and 7..8 for the rising edge's 10 % and 90 %, 8..9
        // and 9..10 for the falling edge's 90 % and 10 %.
        crossing(9, 0.5 + 4.6) - crossing(6, 0.5 + 4.6),
        crossing(9, right + 0.5 * topRight) - crossing(6, right + 0.5 * topRight),
        crossing(7, 0.5 + 0.9 * 9.2) - crossing(5, 0.5 + 0.1 * 9.2),
        crossing(9, right + 0.1 * topRight) - crossing(8, right + 0.9 * topRight)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> values = c.profile;
    RecordingFit fit;
    IntensityProfileAnalysis record;
    ASSERT_EQ(analyseIntensityProfile(values, 1.0, record, fit.function()), 0);
    EXPECT_EQ(fit.calls, c.fits);
    ASSERT_EQ(values.size(), c.smoothed.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.smoothed[i], 1e-9) << "value " << i;
    const std::vector<double> actual = results(record);
    for (std::size_t i = 0; i < actual.size(); ++i) expectSame(actual[i], c.expected[i], 1e-9, kResultNames[i]);
  }
}

// Each junction between an edge and the top takes the average of the two fits
// that cover it; with fits that write a constant per stretch this shows directly.
TEST(IntensityProfileAnalysis, JunctionsAverageTheEdgeAndTopFits) {
  std::vector<double> values = {1, 0, 1, 0, 1, 0, 4, 8, 10, 8, 4, 0, 1, 0, 1};
  std::vector<Stretch> calls;
  const ProfileFit constants = [&](std::vector<double>& v, std::size_t start, std::size_t end, int degree) {
    calls.emplace_back(start, end, degree);
    for (std::size_t i = start; i <= end; ++i) v.at(i) = 100.0 * static_cast<double>(calls.size());
    return true;
  };
  IntensityProfileAnalysis record;
  ASSERT_EQ(analyseIntensityProfile(values, 1.0, record, constants), 0);
  ASSERT_EQ(calls, (std::vector<Stretch>{Stretch{4, 6, 2}, Stretch{9, 12, 3}, Stretch{6, 9, 2}}));
  const double r = 7.0 / 3;
  const std::vector<double> expected = {0.5, 0.5, 0.5, 0.5, 100, 100, 200, 300, 300, 250, 200, 200, 200, r, r};
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], expected[i], 1e-12) << i;
  EXPECT_EQ(record.max, 300.0);
}

// When nothing before the maximum rises a quarter of the way up, the rising
// edge's quarter point is the value just before the maximum, not the maximum.
TEST(IntensityProfileAnalysis, AQuarterPointNeverFoundStopsBeforeTheMaximum) {
  // Left plateau [0, 6) (the shoulder 2 stands above mean + deviation, but
  // below a quarter of the way to 10); the right plateau swallows the 2 after
  // the peak, so its quarter search finds nothing either: e = 6, g = 8.
  std::vector<double> values = {0, 1, 0, 1, 0, 1, 2, 10, 2, 1, 0, 1, 0, 1, 0};
  RecordingFit fit;
  IntensityProfileAnalysis record;
  ASSERT_EQ(analyseIntensityProfile(values, 1.0, record, fit.function()), 0);
  EXPECT_EQ(fit.calls, (std::vector<Stretch>{Stretch{4, 6, 2}, Stretch{8, 10, 2}, Stretch{6, 8, 1}}));
}

TEST(IntensityProfileAnalysis, ProfilesWithoutRoomForTheAnalysisRaiseCode12) {
  const struct {
    const char* name;
    std::vector<double> profile;
  } cases[] = {
      {"empty", {}},
      {"all negative", {-1, -3, -2}},  // no maximum index to measure from
      {"only not-a-number", {NaN, NaN, NaN}},
      {"one value", {4}},
      {"two values", {0, 3}},
      {"two values, maximum first", {3, 0}},
  };
  for (const auto& c : cases) {
    std::vector<double> values = c.profile;
    IntensityProfileAnalysis record;
    record.max = 7.0;  // a stale result must not survive
    try {
      analyseIntensityProfile(values, 1.0, record);
      ADD_FAILURE() << c.name << " did not raise";
    } catch (const quivex_error& error) {
      EXPECT_EQ(error.code, ErrorIndexOutOfRange) << c.name;
    }
    EXPECT_TRUE(std::isnan(record.max)) << c.name;
  }
}

// Any profile of three or more non-negative values is analysed without reading
// outside it (the profile access raises code 12 if it tried), and the results
// describe the smoothed profile: its end values, its maximum, widths that are
// finite and not negative.
TEST(IntensityProfileAnalysis, ArbitraryProfilesStayInsideAndGiveSaneWidths) {
  std::mt19937 generator(31337);
  std::uniform_int_distribution<int> lengths(3, 40);
  std::uniform_int_distribution<int> levels(0, 3);  // small integers: many ties and flat runs
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (int trial = 0; trial < 2000; ++trial) {
    const int shape = trial % 5;
    const std::size_t count = static_cast<std::size_t>(lengths(generator));
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) {
      const double x = static_cast<double>(i);
      switch (shape) {
        case 0:
          values[i] = uniform(generator);
          break;
        case 1:
          values[i] = levels(generator);
          break;
        case 2:
          values[i] = x + 0.1 * levels(generator);
          break;  // rising to the end
        case 3:
          values[i] = (count - x) + 0.1 * levels(generator);
          break;  // falling from the start
        default:
          values[i] = 1.0;
          break;  // constant
      }
    }
    const std::vector<double> original = values;
    IntensityProfileAnalysis record;
    int result = 0;
    try {
      result = analyseIntensityProfile(values, 1.0, record);
    } catch (const quivex_error& error) {
      ADD_FAILURE() << "trial " << trial << ": error " << error.code << " " << error.detail;
      continue;
    }
    ASSERT_EQ(result, 0) << "trial " << trial;
    EXPECT_EQ(record.meanLeft, values.front()) << "trial " << trial;
    EXPECT_EQ(record.meanRight, values.back()) << "trial " << trial;
    double top = 0.0;
    for (double v : values) top = std::max(top, v);
    EXPECT_EQ(record.max, top) << "trial " << trial;
    for (double width : {record.fwhmLeft, record.fwhmRight, record.radiusLeft, record.radiusRight}) {
      EXPECT_TRUE(std::isfinite(width) && width >= 0.0) << "trial " << trial << " width " << width;
    }
  }
}

// A Gaussian beam profile on a flat background: the plateaus give the background
// and the noise, the peak its height and widths. The cubic that smooths the top
// (everything above a quarter of the peak) lowers it by about 4 % and widens the
// half-maximum width by up to about 9 %; the tolerances allow for that and for
// the noise, and still catch a width off by a factor, a missing spacing or a
// wrong level.
TEST(IntensityProfileAnalysis, NoisyGaussianPeakOnABackground) {
  const double background = 0.2, amplitude = 1.0, sigma = 10.0, noise = 0.01, spacing = 2.5;
  const std::size_t count = 201;
  std::vector<double> values = noisyGaussian(count, background, amplitude, sigma, noise, 20261213);
  IntensityProfileAnalysis record;
  ASSERT_EQ(analyseIntensityProfile(values, spacing, record), 0);

  // Roughly 60 plateau values on each side: the mean within a few standard errors.
  EXPECT_NEAR(record.meanLeft, background, 4 * noise / std::sqrt(60.0));
  EXPECT_NEAR(record.meanRight, background, 4 * noise / std::sqrt(60.0));
  EXPECT_NEAR(record.level, background, 4 * noise / std::sqrt(60.0));
  EXPECT_NEAR(record.noiseLeft, noise, 0.3 * noise);
  EXPECT_NEAR(record.noiseRight, noise, 0.3 * noise);
  EXPECT_DOUBLE_EQ(record.noise, 0.5 * (record.noiseLeft + record.noiseRight));
  EXPECT_NEAR(record.max, background + amplitude, 0.06 * amplitude);
  EXPECT_DOUBLE_EQ(record.snr, (record.max - record.level) / record.noise);
  EXPECT_NEAR(record.snr, amplitude / noise, 0.3 * amplitude / noise);

  const double fwhm = 2.0 * std::sqrt(2.0 * std::log(2.0)) * sigma * spacing;
  EXPECT_NEAR(record.fwhmLeft, fwhm, 0.1 * fwhm);
  EXPECT_NEAR(record.fwhmRight, fwhm, 0.1 * fwhm);
  // A Gaussian's flank falls from 90 % to 10 % between sqrt(2 ln(1/0.9)) and
  // sqrt(2 ln 10) standard deviations from the centre.
  const double flank = (std::sqrt(2.0 * std::log(10.0)) - std::sqrt(2.0 * std::log(1.0 / 0.9))) * sigma * spacing;
  EXPECT_NEAR(record.radiusLeft, flank, 0.1 * flank);
  EXPECT_NEAR(record.radiusRight, flank, 0.1 * flank);

  // The plateaus now hold their means, the first and last values are those means.
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(values[i], record.meanLeft) << i;
    EXPECT_EQ(values[count - 1 - i], record.meanRight) << count - 1 - i;
  }
}

// An edge across which the signal steps up, blurred by a Gaussian beam: an
// error-function edge, whose 10 %-90 % width is 2 x 1.2816 standard deviations.
// The profile ends a few standard deviations after the edge, as a line scan
// across a boundary does; the top's cubic then follows the edge closely.
TEST(IntensityProfileAnalysis, NoisyErrorFunctionEdge) {
  const double background = 0.2, height = 1.0, sigma = 4.0, noise = 0.01, spacing = 1.5;
  const std::size_t centre = 100, count = centre + 13;
  std::mt19937 generator(4242);
  std::normal_distribution<double> normal(0.0, noise);
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = (static_cast<double>(i) - static_cast<double>(centre)) / (std::sqrt(2.0) * sigma);
    values[i] = background + 0.5 * height * (1.0 + std::erf(x)) + normal(generator);
  }
  IntensityProfileAnalysis record;
  ASSERT_EQ(analyseIntensityProfile(values, spacing, record), 0);

  EXPECT_NEAR(record.meanLeft, background, 4 * noise / std::sqrt(80.0));
  EXPECT_NEAR(record.noiseLeft, noise, 0.3 * noise);
  EXPECT_NEAR(record.meanRight, background + height, 0.03 * height);
  EXPECT_NEAR(record.max, background + height, 0.03 * height);
  const double edge = 2.0 * 1.2815516 * sigma * spacing;
  EXPECT_NEAR(record.radiusLeft, edge, 0.1 * edge);
  // The half-maximum point lies at the edge's centre, about 4 sigma before the top.
  EXPECT_GT(record.fwhmLeft, 0.0);
}

TEST(IntensityProfileAnalysis, AStepWithItsMaximumAtTheEndHasNoRightNoise) {
  // Rising to the very last value: the right plateau is that one value, whose
  // deviation is 0/0, and the noise and snr inherit it.
  std::vector<double> values = {1, 1.1, 0.9, 1, 1.05, 0.95, 1, 2, 3, 4, 5, 5.5};
  IntensityProfileAnalysis record;
  ASSERT_EQ(analyseIntensityProfile(values, 1.0, record), 0);
  EXPECT_TRUE(std::isnan(record.noiseRight));
  EXPECT_TRUE(std::isnan(record.noise));
  EXPECT_TRUE(std::isnan(record.snr));
  EXPECT_FALSE(std::isnan(record.noiseLeft));
  EXPECT_EQ(record.max, values.back());
  EXPECT_EQ(record.meanRight, values.back());
  EXPECT_GT(record.radiusLeft, 0.0);
  EXPECT_EQ(record.radiusRight, 0.0);  // nothing below the top on its right
}

TEST(IntensityProfileAnalysis, WidthsScaleWithTheScanPointSpacing) {
  const std::vector<double> profile = noisyGaussian(81, 0.5, 2.0, 4.0, 0.02, 99);
  std::vector<double> unit = profile, doubled = profile;
  IntensityProfileAnalysis atUnit, atDoubled;
  ASSERT_EQ(analyseIntensityProfile(unit, 1.0, atUnit), 0);
  ASSERT_EQ(analyseIntensityProfile(doubled, 2.0, atDoubled), 0);
  EXPECT_EQ(unit, doubled);
  EXPECT_GT(atUnit.fwhmLeft, 0.0);
  EXPECT_GT(atUnit.radiusRight, 0.0);
  EXPECT_DOUBLE_EQ(atDoubled.fwhmLeft, 2 * atUnit.fwhmLeft);
  EXPECT_DOUBLE_EQ(atDoubled.fwhmRight, 2 * atUnit.fwhmRight);
  EXPECT_DOUBLE_EQ(atDoubled.radiusLeft, 2 * atUnit.radiusLeft);
  EXPECT_DOUBLE_EQ(atDoubled.radiusRight, 2 * atUnit.radiusRight);
  EXPECT_EQ(atDoubled.max, atUnit.max);
  EXPECT_EQ(atDoubled.snr, atUnit.snr);
}

// A fit that fails makes the analysis stop with -2: the fits after it do not run
// and only the two plateau noises are set, even in a record used before.
TEST(IntensityProfileAnalysis, AFailedFitLeavesOnlyTheNoisesSet) {
  const std::vector<double> peak = noisyGaussian(101, 0.1, 1.0, 5.0, 0.01, 7);
  const struct {
    const char* name;
    std::vector<double> profile;
    std::size_t failingCall;  // 1-based
    std::size_t expectedCalls;
  } cases[] = {
      {"rising edge", peak, 1, 1},
      {"falling edge", peak, 2, 2},
      {"top", peak, 3, 3},
      {"single stretch", std::vector<double>(9, 0.0), 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IntensityProfileAnalysis record;
    std::vector<double> first = c.profile;
    ASSERT_EQ(analyseIntensityProfile(first, 1.0, record), 0);

    std::size_t calls = 0;
    const ProfileFit failing = [&](std::vector<double>& values, std::size_t start, std::size_t end, int degree) {
      return ++calls != c.failingCall && fitPolynomial(values, start, end, degree);
    };
    std::vector<double> values = c.profile;
    EXPECT_EQ(analyseIntensityProfile(values, 1.0, record, failing), -2);
    EXPECT_EQ(calls, c.expectedCalls);
    const std::vector<double> fields = results(record);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string name = kResultNames[i];
      if (name == "noiseLeft" || name == "noiseRight")
        EXPECT_EQ(std::isnan(fields[i]), c.profile != peak) << name;  // the flat profile's noises are 0/0
      else
        EXPECT_TRUE(std::isnan(fields[i])) << name << " = " << fields[i];
    }
  }
}

// On a graph: the smoothed values replace the graph's and its statistics follow
// them; the microscope's spacing gives the widths their unit.
TEST(IntensityProfileAnalysis, AnalysesAGraphInPlace) {
  GraphData graph(3, "profile", "x", "BE");
  const double profile[] = {1, 2, 1};
  for (unsigned i = 0; i < 3; ++i) graph.at(i) = profile[i];
  graph.computeStatistics();
  OptionsMicroscope microscope;
  microscope.scanPointSpacing = 2.0f;

  IntensityProfileAnalysis record;
  record.graph = &graph;
  record.microscope = &microscope;
  ASSERT_EQ(analyseIntensityProfile(record), 0);
  const std::vector<double> smoothed = {1.25, 1.5, 1.75};
  for (unsigned i = 0; i < 3; ++i) EXPECT_NEAR(graph.at(i), smoothed[i], 1e-12) << i;
  EXPECT_NEAR(graph.maximumValue, 1.75, 1e-12);
  EXPECT_EQ(graph.maximumBin, 2);
  EXPECT_NEAR(record.fwhmLeft, 2.0, 1e-9);
  EXPECT_NEAR(record.radiusLeft, 3.2, 1e-9);

  GraphData tooShort(2, "profile", "x", "BE");
  record.graph = &tooShort;
  try {
    analyseIntensityProfile(record);
    ADD_FAILURE() << "two values did not raise";
  } catch (const quivex_error& error) {
    EXPECT_EQ(error.code, ErrorIndexOutOfRange);
  }

  record.graph = nullptr;
  EXPECT_THROW(analyseIntensityProfile(record), std::invalid_argument);
}
