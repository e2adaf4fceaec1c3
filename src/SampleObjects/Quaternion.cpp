/*
 * Builds rotations for the sample objects: an axis-angle turn becomes a quaternion from its half
 * angle, Euler angles are composed as x, then y, then z, and quaternionToMatrix turns the result
 * into a 3x3 matrix. Each quaternion returned is renormalised, so rounding from chained products
 * does not build up into scaling.
 */
#include "SampleObjects/Quaternion.h"

#include <cmath>

#include "Base/Constants.h"
#include "Base/Utilities.h"

namespace {

Quaternion normalised(const Quaternion& q) {
  const double norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // A zero quaternion is returned unchanged rather than divided by zero.
  if (norm == 0.0) return q;
  return {q.x / norm, q.y / norm, q.z / norm, q.w / norm};
}

}  // namespace

Quaternion axisAngleToQuaternion(const Vector3& axis, double angleDegrees) {
  // The angle is folded into one turn first. Example: 180 degrees gives h = pi/2, so s = 1 and w =
  // 0.
  const double h = withinOneTurn(angleDegrees) * PhysicsConstants::kDegree * 0.5;
  const double s = std::sin(h);
  return normalised({axis.x * s, axis.y * s, axis.z * s, std::cos(h)});
}

Quaternion multiplyQuaternions(const Quaternion& q1, const Quaternion& q2) {
  const Vector3 a(q1.x, q1.y, q1.z);
  const Vector3 b(q2.x, q2.y, q2.z);
  // Vector part w1*b + w2*a + a x b, scalar part w1*w2 - a.b.
  const Vector3 v = b * q1.w + a * q2.w + cross(a, b);
  return normalised({v.x, v.y, v.z, q1.w * q2.w - dot(a, b)});
}

Quaternion eulerToQuaternion(double rx, double ry, double rz) {
  const Quaternion qx = axisAngleToQuaternion({1.0, 0.0, 0.0}, rx);
  const Quaternion qy = axisAngleToQuaternion({0.0, 1.0, 0.0}, ry);
  const Quaternion qz = axisAngleToQuaternion({0.0, 0.0, 1.0}, rz);
  return multiplyQuaternions(multiplyQuaternions(qx, qy), qz);
}

RotationMatrix quaternionToMatrix(const Quaternion& q) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  RotationMatrix r{};
  // Unit-quaternion rotation matrix; applyToRow uses it with the point as a row vector.
  r.m[0][0] = 1.0 - 2.0 * (y * y + z * z);
  r.m[0][1] = 2.0 * (x * y - z * w);
  r.m[0][2] = 2.0 * (x * z + y * w);
  r.m[1][0] = 2.0 * (x * y + z * w);
  r.m[1][1] = 1.0 - 2.0 * (x * x + z * z);
  r.m[1][2] = 2.0 * (y * z - x * w);
  r.m[2][0] = 2.0 * (x * z - y * w);
  r.m[2][1] = 2.0 * (y * z + x * w);
  r.m[2][2] = 1.0 - 2.0 * (x * x + y * y);
  return r;
}
