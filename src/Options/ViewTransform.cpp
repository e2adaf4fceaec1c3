/*
 * Keeps the display's rotation as a row-major matrix. The constructor sets the projection and
 * mouse settings once. reset restores the centre, the eye distance and a fixed starting
 * orientation. Each rotation turns an axis and an angle into a matrix through a unit quaternion
 * and multiplies it onto the right of the current matrix.
 */
#include "Options/ViewTransform.h"

#include <cmath>

#include "Base/Constants.h"

namespace {
ViewTransform::Matrix identity() { return {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}}; }
}  // namespace

ViewTransform::ViewTransform() {
  projectionMode = 0;
  orthographicView = 0;
  invertX = 0;
  invertY = 0;
  sensitivityX = 1.0;
  sensitivityY = 1.0;
  wheelSensitivity = 6.67;
  leftButtonAction = MouseRotate;
  rightButtonAction = MousePan;
  wheelAction = MouseZoom;
  reset();
}

void ViewTransform::reset() {
  for (double& c : rotationCentre) c = 0.0;
  eyeTranslation[0] = 0.0;
  eyeTranslation[1] = 0.0;
  // The eye starts 100 units along z from the centre.
  eyeTranslation[2] = 100.0;
  rotationMatrix = identity();
  // The starting orientation is -45 degrees about the third row, which is still the identity's z
  // axis here, and then 215 degrees about x. The order matters because the second turn multiplies
  // onto the result of the first.
  rotateAboutViewAxis(-45.0);
  rotateAboutAxis(1.0, 0.0, 0.0, 215.0);
}

void ViewTransform::setMatrix(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
                              double m21, double m22) {
  rotationMatrix = {{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}};
}

ViewTransform::Matrix ViewTransform::multiplyMatrix(const Matrix& r) const {
  Matrix product{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum += rotationMatrix[i][k] * r[k][j];
      product[i][j] = sum;
    }
  return product;
}

ViewTransform::Matrix ViewTransform::axisAngleToMatrix(double x, double y, double z, double angle) {
  // The axis is normalised first, so its length never changes the angle turned.
  const double axisLength = std::sqrt(x * x + y * y + z * z);
  if (axisLength > 0.0 && std::isfinite(axisLength)) {
    x /= axisLength;
    y /= axisLength;
    z /= axisLength;
  }
  // Half the angle, as a unit quaternion (cos h, sin h times the axis) needs: 90 degrees gives h
  // of 45 degrees, so w and s are both about 0.7071.
  const double h = angle * PhysicsConstants::kDegree * 0.5;
  const double s = std::sin(h);
  double w = std::cos(h);
  x *= s;
  y *= s;
  z *= s;
  // With a unit axis this is already 1. With a zero axis only w is left, so the matrix below
  // becomes the identity.
  const double length = std::sqrt(w * w + x * x + y * y + z * z);
  // A zero axis at an odd multiple of 180 degrees leaves nothing to normalise.
  if (!(length > 0.0) || !std::isfinite(length)) return identity();
  w /= length;
  x /= length;
  y /= length;
  z /= length;
  return {{{1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y - z * w), 2.0 * (x * z + y * w)},
           {2.0 * (x * y + z * w), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z - x * w)},
           {2.0 * (x * z - y * w), 2.0 * (y * z + x * w), 1.0 - 2.0 * (x * x + y * y)}}};
}

void ViewTransform::rotateAboutAxis(double x, double y, double z, double angle) {
  setMatrix(multiplyMatrix(axisAngleToMatrix(x, y, z, angle)));
}

void ViewTransform::rotateAboutViewAxis(double angle) {
  // The row is copied, not referenced, because rotateAboutAxis replaces the matrix it was read
  // from.
  const std::array<double, 3> axis = rotationMatrix[2];
  rotateAboutAxis(axis[0], axis[1], axis[2], angle);
}
