/*
 * Checks three functions that turn a direction in place by a polar angle theta and an azimuth phi,
 * run over a shared table of start directions and turns. It also checks that the model selector
 * reaches the same function and result, and that normalizeVector keeps a zero vector at zero.
 */
#include "Models/DirectionCosine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Models/NormalizeVector.h"

namespace {

using Update = void (*)(double, double, double[3]);

// Pairs a label for the failure trace with an update taking theta, phi and the direction.
struct Model {
  const char* name;
  Update update;
};

const Model kModels[] = {{"Soum", directionSoum}, {"Lowney", directionLowney}, {"VarletBug", directionVarletBug}};

// Both signs of the z axis, the x axis and a direction 0.0005 off the z axis reach the near-axis
// branches; the rest are general unit vectors, normalised again before use.
const double kDirections[][3] = {
    {0.0, 0.0, 1.0},    {0.0, 0.0, -1.0},          {1.0, 0.0, 0.0}, {0.6, 0.0, 0.8},   {0.36, 0.48, -0.8},
    {-0.48, 0.6, 0.64}, {0.0005, 0.0, 0.99999987}, {0.0, 0.8, 0.6}, {0.0, -0.6, -0.8},
};

// Holds a zero turn, a theta just under pi and a theta of exactly pi/2.
const double kTurns[][2] = {{0.0, 0.0}, {0.3, 0.0}, {1.0, 2.0}, {2.5, 4.0}, {3.1, 5.9}, {1.5707963267948966, 1.0}};

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

TEST(DirectionCosine, EveryModelTurnsAUnitDirectionByTheta) {
  for (const Model& model : kModels) {
    for (const auto& start : kDirections) {
      double unit[3] = {start[0], start[1], start[2]};
      normalizeVector(unit);
      for (const auto& turn : kTurns) {
        SCOPED_TRACE(testing::Message() << model.name << " (" << unit[0] << ", " << unit[1] << ", " << unit[2]
                                        << ") theta " << turn[0] << " phi " << turn[1]);
        double d[3] = {unit[0], unit[1], unit[2]};
        model.update(turn[0], turn[1], d);
        // The new direction must stay of unit length, and its dot product with the start must be
        // the cosine of theta.
        EXPECT_NEAR(std::sqrt(dot(d, d)), 1.0, 1e-5);
        // The near-axis branches turn the axis itself, within their 1e-3 threshold.
        EXPECT_NEAR(dot(d, unit), std::cos(turn[0]), 2e-3);
      }
    }
  }
}

TEST(DirectionCosine, AlongTheAxisTheTurnIsTheNewDirection) {
  const double theta = 0.7, phi = 2.2;
  // These are the spherical components of the turn about +z, expected as the new direction when
  // the start lies on the axis.
  const double a = std::sin(theta) * std::cos(phi), b = std::sin(theta) * std::sin(phi), c = std::cos(theta);
  for (double sign : {1.0, -1.0}) {
    for (Update update : {directionLowney, directionSoum}) {
      double d[3] = {0.0, 0.0, sign};
      update(theta, phi, d);
      EXPECT_NEAR(d[0], a, 1e-15);
      EXPECT_NEAR(d[1], b, 1e-15);
      EXPECT_NEAR(d[2], sign * c, 1e-15);
    }
    // VarletBug takes y as its axis and does not mirror c.
    double d[3] = {0.0, sign, 0.0};
    directionVarletBug(theta, phi, d);
    // Compared exactly, not within a tolerance.
    EXPECT_EQ(d[0], a);
    EXPECT_EQ(d[1], b);
    EXPECT_EQ(d[2], c);
  }
}

TEST(DirectionCosine, ZeroThetaKeepsTheDirection) {
  for (Update update : {directionSoum, directionLowney}) {
    for (const auto& start : kDirections) {
      double unit[3] = {start[0], start[1], start[2]};
      normalizeVector(unit);
      double d[3] = {unit[0], unit[1], unit[2]};
      update(0.0, 1.3, d);
      // The 1e-3 tolerance leaves room for the near-axis branches.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], unit[i], 1e-3);
    }
  }
}

TEST(DirectionCosine, LowneyToleratesALengthJustAboveOne) {
  // Lowney renormalises only beyond 1e-5, so |w| can exceed 1 a little.
  double d[3] = {0.0, 0.0, 1.0 + 5e-6};
  directionLowney(0.5, 0.0, d);
  // With phi zero the turn lies in the x-z plane, and the answer is as if the length were exactly
  // 1.
  EXPECT_NEAR(d[0], std::sin(0.5), 1e-12);
  EXPECT_NEAR(d[2], std::cos(0.5), 1e-12);
}

TEST(DirectionCosine, SelectorPicksTheModelAndFallsBackOnLowney) {
  const double start[3] = {0.36, 0.48, -0.8};
  const struct {
    int model;
    Update update;
  } cases[] = {
      {0, directionSoum}, {1, directionLowney}, {2, directionVarletBug}, {3, directionLowney}, {-1, directionLowney}};
  for (const auto& c : cases) {
    // The expected direction comes from calling the model directly on a copy, so the selector must
    // match it bit for bit; numbers 3 and -1 name no model and must give Lowney.
    double expected[3] = {start[0], start[1], start[2]}, d[3] = {start[0], start[1], start[2]};
    c.update(1.1, 0.4, expected);
    changeDirection(directionModelOf(c.model), 1.1, 0.4, d);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d[i], expected[i]) << c.model;
  }
}

TEST(NormalizeVector, UnitLengthAndZeroStaysZero) {
  double v[3] = {3.0, 0.0, -4.0};
  normalizeVector(v);
  EXPECT_DOUBLE_EQ(v[0], 0.6);
  EXPECT_DOUBLE_EQ(v[2], -0.8);
  // The zero vector, with a negative zero in it, must come back as all zeros and not as NaN from
  // dividing by a zero length.
  double zero[3] = {0.0, -0.0, 0.0};
  normalizeVector(zero);
  for (double x : zero) EXPECT_EQ(x, 0.0);
}
