#include "Models/SinCos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Distance in units of the last place of the library's value.
double ulps(double got, double want) {
  const double ulp = std::fabs(std::nextafter(want, std::numeric_limits<double>::infinity()) - want);
  return std::fabs(got - want) / ulp;
}

}  // namespace

// The scattering angles (polar in [0, pi], azimuth in [0, 2 pi)) and a few turns
// either way: within an ulp or two of the library, exact at 0, with the right signs
// at every quarter turn; beyond the reduced range and for non-finite angles the
// library's own values.
TEST(SinCos, AgreesWithTheLibraryToTheLastBits) {
  std::vector<double> angles = {0.0, -0.0, 1e-300, 1e-9, 0.5, 3.1415926539, 6.2831853078, -2.0, 20.0};
  const double quarter = std::acos(-1.0) / 2;
  for (int k = -8; k <= 8; ++k)
    for (double offset : {-1e-12, 0.0, 1e-12, 0.785398, -0.785398}) angles.push_back(k * quarter + offset);
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> turns(-20.0, 20.0);
  for (int i = 0; i < 100000; ++i) angles.push_back(turns(random));
  for (double angle : angles) {
    double s = 0, c = 0;
    sinCos(angle, s, c);
    const double sine = std::sin(angle), cosine = std::cos(angle);
    // Where the value is tiny (near a multiple of pi), its last place is tiny too: the
    // absolute error is what a direction sees.
    EXPECT_TRUE(ulps(s, sine) <= 2 || std::fabs(s - sine) < 1e-22) << angle << ": " << s << " vs " << sine;
    EXPECT_TRUE(ulps(c, cosine) <= 2 || std::fabs(c - cosine) < 1e-22) << angle << ": " << c << " vs " << cosine;
  }
  double s = 1, c = 0;
  sinCos(0.0, s, c);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(c, 1.0);
  for (double angle : {1e6, -3e7, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    sinCos(angle, s, c);
    const double sine = std::sin(angle), cosine = std::cos(angle);
    EXPECT_TRUE(s == sine || (std::isnan(s) && std::isnan(sine))) << angle;
    EXPECT_TRUE(c == cosine || (std::isnan(c) && std::isnan(cosine))) << angle;
  }
}
