/*
 * Tests ViewTransform's starting state, its axis-angle conversion, the order in which rotations
 * compose, and which fields reset() restores and which it keeps. Each test builds a transform,
 * changes it through its public fields or methods, and compares whole 3x3 matrices through one
 * shared helper. The helper uses a small tolerance because the expected entries come from sines
 * and cosines and are not exact.
 */
#include "Options/ViewTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kTolerance = 1e-9;

// Streams the row and column with each mismatch, so a failure names the exact entry that differs.
void expectMatrixNear(const ViewTransform::Matrix& actual, const ViewTransform::Matrix& expected) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(actual[i][j], expected[i][j], kTolerance) << "row " << i << " column " << j;
}

const ViewTransform::Matrix kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

}  // namespace

TEST(ViewTransform, InitialOrientation) {
  const ViewTransform view;
  const double h = std::sqrt(0.5);
  const double c = std::cos(35.0 * M_PI / 180.0);
  const double s = std::sin(35.0 * M_PI / 180.0);
  // The expected start combines a 45 degree turn, where h = sqrt(0.5) is both its cosine and its
  // sine, with a 35 degree tilt; for example, the first row is h, -h*cos35, h*sin35.
  expectMatrixNear(view.rotationMatrix, {{{h, -h * c, h * s}, {-h, -h * c, h * s}, {0.0, -s, -c}}});
  EXPECT_EQ(view.eyeTranslation[0], 0.0);
  EXPECT_EQ(view.eyeTranslation[2], 100.0);
  EXPECT_EQ(view.rotationCentre[1], 0.0);
  EXPECT_EQ(view.projectionMode, 0);
  EXPECT_EQ(view.leftButtonAction, MouseRotate);
  EXPECT_EQ(view.rightButtonAction, MousePan);
  EXPECT_EQ(view.wheelAction, MouseZoom);
  EXPECT_EQ(view.wheelSensitivity, 6.67);
}

TEST(ViewTransform, AxisAngleCases) {
  const struct {
    double x, y, z, angle;
    ViewTransform::Matrix expected;
  } cases[] = {
      {0, 0, 1, 90, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
      {0, 0, 2, 90, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},  // the axis need not be a unit vector
      {1, 0, 0, 90, {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}},
      {3, -4, 5, 0, kIdentity},
      {0, 0, 0, 180, kIdentity},  // nothing to rotate about
      {0, 0, 0, 540, kIdentity},
  };
  // Every entry must also be finite, so a zero-length axis, even with 540 degrees, has to give the
  // identity rather than divide by a zero norm.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z << " by " << c.angle);
    const ViewTransform::Matrix m = ViewTransform::axisAngleToMatrix(c.x, c.y, c.z, c.angle);
    for (const auto& row : m)
      for (double v : row) EXPECT_TRUE(std::isfinite(v));
    expectMatrixNear(m, c.expected);
  }
}

TEST(ViewTransform, RotationsMultiplyOnTheRight) {
  ViewTransform view;
  view.setMatrix(1, 0, 0, 0, 0, -1, 0, 1, 0);  // 90 degrees about x
  // The stored Rx(90) is multiplied on the left and the new Rz(90) on the right, so swapping the
  // order of the operands in rotateAboutAxis changes the expected rows.
  view.rotateAboutAxis(0, 0, 1, 90);
  // stored x Rz(90): the product of the two, in that order.
  expectMatrixNear(view.rotationMatrix, {{{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}});
  // The view axis is the third row: rotating about it turns within the view.
  view.setMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
  // From the identity the view axis is (0,0,1), so this turn must match the Rz(90) result of the
  // axis-angle cases.
  view.rotateAboutViewAxis(90);
  expectMatrixNear(view.rotationMatrix, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}});
}

TEST(ViewTransform, ResetKeepsProjectionAndMouseSettings) {
  ViewTransform view;
  const ViewTransform::Matrix initial = view.rotationMatrix;
  view.projectionMode = 1;
  view.orthographicView = 2;
  view.sensitivityX = 4.0;
  view.invertY = 1;
  view.wheelAction = MousePan;
  view.eyeTranslation[2] = 20.0;
  view.rotationCentre[0] = 5.0;
  view.rotateAboutAxis(0, 1, 0, 33);
  // reset must restore the rotation, the eye distance of 100 and the rotation centre, while the
  // projection, orthographic view, sensitivity, Y inversion and wheel action all survive it.
  view.reset();
  expectMatrixNear(view.rotationMatrix, initial);
  EXPECT_EQ(view.eyeTranslation[2], 100.0);
  EXPECT_EQ(view.rotationCentre[0], 0.0);
  EXPECT_EQ(view.projectionMode, 1);
  EXPECT_EQ(view.orthographicView, 2);
  EXPECT_EQ(view.sensitivityX, 4.0);
  EXPECT_EQ(view.invertY, 1);
  EXPECT_EQ(view.wheelAction, MousePan);
}
