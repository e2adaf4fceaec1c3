#include "Models/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Distance in units of the last place of the library's value.
double ulps(double got, double want) {
  const double ulp = std::fabs(std::nextafter(want, kInfinity) - want);
  return std::fabs(got - want) / ulp;
}

// The library's value exactly, NaN for NaN.
bool sameAsLibrary(double got, double want) {
  return std::isnan(want) ? std::isnan(got) : got == want && std::signbit(got) == std::signbit(want);
}

double fromBits(std::uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// The largest error in ulps of f against the library's g over the arguments.
template <class Fast, class Library>
double worstUlps(const std::vector<double>& arguments, Fast f, Library g, double& worstArgument) {
  double worst = 0;
  for (double x : arguments) {
    const double error = ulps(f(x), g(x));
    if (error > worst) {
      worst = error;
      worstArgument = x;
    }
  }
  return worst;
}

}  // namespace

// Across the whole normal range (every binade, uniform in the bits), densely around 1
// where the result is small, and on the flight's draws in (0, 1): within an ulp of the
// library. The library's very value at 1 and at powers of two (k ln2 alone), and
// outside the plain range.
TEST(FastMath, LogAgreesWithTheLibraryWithinAnUlp) {
  std::vector<double> arguments = {1.0,
                                   std::nextafter(1.0, 0.0),
                                   std::nextafter(1.0, 2.0),
                                   1 - 0x1p-9,
                                   1 + 0x1p-8,
                                   1 - 0x1p-11,
                                   1 + 0x1p-10,
                                   std::nextafter(1 - 0x1p-11, 0.0),
                                   std::nextafter(1 + 0x1p-10, 2.0),
                                   0.6875,
                                   0.6875 - 0x1p-11,
                                   1.375 - 0x1p-10,
                                   1.375,
                                   0.5,
                                   2.0,
                                   std::exp(1.0),
                                   10.0,
                                   1e-300,
                                   1e300,
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::epsilon()};
  // Each interval's edges and the points either side of them, below 1 (intervals of
  // 2^-10) and above (2^-9), where r is largest and cancels log c next to 1.
  for (int i = 0; i <= 320; ++i)
    for (double edge : {0.6875 - 0x1p-11 + i * 0x1p-10, 1 + 0x1p-10 + i * 0x1p-9})
      for (double x : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 2.0), edge + 0x1p-12})
        arguments.push_back(x);
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::uint64_t> normalBits(0x0010000000000000ULL, 0x7fefffffffffffffULL);
  std::uniform_real_distribution<double> nearOne(0.98, 1.02), nextToOne(1 - 0x1p-8, 1 + 0x1p-7), draw(0.0, 1.0),
      energy(50.0, 30000.0);
  for (int i = 0; i < 300000; ++i) {
    arguments.push_back(fromBits(normalBits(random)));
    arguments.push_back(nearOne(random));
    arguments.push_back(nextToOne(random));
    arguments.push_back(1 + (draw(random) - 0.5) * 1e-6);
    arguments.push_back(draw(random));
    arguments.push_back(energy(random));
  }
  double where = 0;
  EXPECT_LE(worstUlps(arguments, fastLog, [](double x) { return std::log(x); }, where), 1.0) << "at " << where;
  for (double x : {1.0, 2.0, 0.5, 1024.0, 0x1p-1000})
    EXPECT_EQ(fastLog(x), std::log(x)) << x;
  for (double x : {0.0, -0.0, -1.0, -kInfinity, 4.9e-324, 1e-310, kInfinity, kNaN})
    EXPECT_TRUE(sameAsLibrary(fastLog(x), std::log(x))) << x;
}

// Across exp's whole normal range and densely where the models use it (interpolated
// logarithms of cross sections and angles): within an ulp of the library, exactly 1 at
// 0; beyond the range (overflow, subnormal results) and for non-finite arguments the
// library's own value.
TEST(FastMath, ExpAgreesWithTheLibraryWithinAnUlp) {
  std::vector<double> arguments = {0.0, -0.0, 1e-300, -1e-300, 1e-17, 1.0, -1.0, std::log(2.0), 0.5 * std::log(2.0),
                                   -707.99, 707.99, 700.0, -700.0, 0x1p-9, -0x1p-9};
  // Each table point and the midpoints between them, and either side of where the
  // library takes over (1020 ln2).
  const double step = std::log(2.0) / 256;
  for (int n = -600; n <= 600; ++n)
    for (double offset : {0.0, 0.4999 * step, -0.4999 * step, 0.5 * step}) arguments.push_back(n * step + offset);
  for (int n = 1020 * 256 - 2; n <= 1020 * 256 + 2; ++n)
    for (double offset : {0.0, 0.4999 * step, -0.4999 * step, 0.5 * step}) {
      arguments.push_back(n * step + offset);
      arguments.push_back(-(n * step + offset));
    }
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> wide(-708.0, 708.0), unit(-1.0, 1.0), logs(-40.0, 10.0);
  for (int i = 0; i < 400000; ++i) {
    arguments.push_back(wide(random));
    arguments.push_back(unit(random));
    arguments.push_back(unit(random) * 1e-4);
    arguments.push_back(logs(random));
  }
  double where = 0;
  EXPECT_LE(worstUlps(arguments, fastExp, [](double x) { return std::exp(x); }, where), 1.0) << "at " << where;
  EXPECT_EQ(fastExp(0.0), 1.0);
  EXPECT_EQ(fastExp(-0.0), 1.0);
  for (double x : {708.0, -708.0, 709.7, 710.0, -720.0, -745.2, -1000.0, 1e6, -1e6, 0x1p51, 1e300, -1e300,
                   kInfinity, -kInfinity, kNaN})
    EXPECT_TRUE(sameAsLibrary(fastExp(x), std::exp(x))) << x;
}

// The scattering angles (polar in [0, pi], azimuth in [0, 2 pi)) densely, and a few
// turns either way, one at a time and in pairs: within an ulp of the library, exact at 0, with the right signs at
// every quarter turn (near a multiple of pi the value is tiny, and so is its last
// place: the absolute error is what a direction sees); beyond the reduced range and
// for non-finite angles the library's own values.
TEST(FastMath, SinCosAgreesWithTheLibraryWithinAnUlp) {
  std::vector<double> angles = {0.0, -0.0, 1e-300, 1e-9, 0.5, 3.1415926539, 6.2831853078, -2.0, 20.0, 1000.0, -1023.9};
  const double quarter = std::acos(-1.0) / 2;
  for (int k = -8; k <= 8; ++k)
    for (double offset : {-1e-12, 0.0, 1e-12, 0.785398, -0.785398}) angles.push_back(k * quarter + offset);
  // Each table point and the midpoints between them.
  for (int j = -256; j <= 256; ++j)
    for (double offset : {0.0, 0.5, -0.5, 0.4999, -0.4999}) angles.push_back((j + offset) * quarter / 32);
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> turns(-20.0, 20.0), azimuth(0.0, 4 * quarter), polar(0.0, 2 * quarter);
  for (int i = 0; i < 300000; ++i) {
    angles.push_back(turns(random));
    angles.push_back(azimuth(random));
    angles.push_back(polar(random));
  }
  // The pair form on neighbouring angles, as the event takes its polar angle and azimuth.
  double worstSine = 0, worstCosine = 0;
  auto check = [&](double angle, double s, double c) {
    const double sine = std::sin(angle), cosine = std::cos(angle);
    if (std::fabs(s - sine) >= 1e-22) worstSine = std::max(worstSine, ulps(s, sine));
    if (std::fabs(c - cosine) >= 1e-22) worstCosine = std::max(worstCosine, ulps(c, cosine));
  };
  for (std::size_t i = 0; i < angles.size(); ++i) {
    double s = 0, c = 0;
    sinCos(angles[i], s, c);
    check(angles[i], s, c);
    const double other = angles[(i + 1) % angles.size()];
    double s0 = 0, c0 = 0, s1 = 0, c1 = 0;
    sinCosPair(angles[i], other, s0, c0, s1, c1);
    check(angles[i], s0, c0);
    check(other, s1, c1);
  }
  EXPECT_LE(worstSine, 1.0);
  EXPECT_LE(worstCosine, 1.0);
  double s = 1, c = 0;
  sinCos(0.0, s, c);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(c, 1.0);
  for (double angle : {1024.5, 1e6, -3e7, kInfinity, kNaN}) {
    sinCos(angle, s, c);
    EXPECT_TRUE(sameAsLibrary(s, std::sin(angle))) << angle;
    EXPECT_TRUE(sameAsLibrary(c, std::cos(angle))) << angle;
    // Either angle of a pair out of range: each still gets its own values.
    double s0 = 0, c0 = 0, s1 = 0, c1 = 0;
    sinCosPair(angle, 0.5, s0, c0, s1, c1);
    EXPECT_TRUE(sameAsLibrary(s0, std::sin(angle)) && sameAsLibrary(c0, std::cos(angle))) << angle;
    EXPECT_TRUE(ulps(s1, std::sin(0.5)) <= 1 && ulps(c1, std::cos(0.5)) <= 1);
    sinCosPair(2.0, angle, s0, c0, s1, c1);
    EXPECT_TRUE(sameAsLibrary(s1, std::sin(angle)) && sameAsLibrary(c1, std::cos(angle))) << angle;
    EXPECT_TRUE(ulps(s0, std::sin(2.0)) <= 1 && ulps(c0, std::cos(2.0)) <= 1);
  }
}

// The pair forms are each lane the single function's arithmetic: exactly its values,
// bit for bit, on neighbouring arguments across the whole range, and where either
// argument leaves the plain range (each lane then still gets its own value).
TEST(FastMath, PairsGiveExactlyTheValuesOfSingleCalls) {
  std::vector<double> logArguments = {0.0, -0.0, -1.0, 4.9e-324, 1e-310, kInfinity, kNaN, 1.0, 0.5, 1e-8, 20.0};
  std::vector<double> expArguments = {0.0, -0.0, 708.0, -745.2, 1e6, -kInfinity, kNaN, -1e-300, 1.0, -37.5, 0.3};
  std::mt19937_64 random(5);
  std::uniform_int_distribution<std::uint64_t> normalBits(0x0010000000000000ULL, 0x7fefffffffffffffULL);
  std::uniform_real_distribution<double> draw(0.0, 1.0), wide(-708.0, 708.0), logs(-40.0, 10.0);
  for (int i = 0; i < 100000; ++i) {
    logArguments.push_back(fromBits(normalBits(random)));
    logArguments.push_back(draw(random));
    expArguments.push_back(wide(random));
    expArguments.push_back(logs(random));
  }
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); };
  for (std::size_t i = 0; i < logArguments.size(); ++i) {
    const double x0 = logArguments[i], x1 = logArguments[(i + 1) % logArguments.size()];
    double log0 = 0, log1 = 0;
    logPair(x0, x1, log0, log1);
    ASSERT_TRUE(same(log0, fastLog(x0)) && same(log1, fastLog(x1))) << x0 << " " << x1;
  }
  for (std::size_t i = 0; i < expArguments.size(); ++i) {
    const double x0 = expArguments[i], x1 = expArguments[(i + 1) % expArguments.size()];
    double exp0 = 0, exp1 = 0;
    expPair(x0, x1, exp0, exp1);
    ASSERT_TRUE(same(exp0, fastExp(x0)) && same(exp1, fastExp(x1))) << x0 << " " << x1;
  }
}
