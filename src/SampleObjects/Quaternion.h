#pragma once
// Unit quaternions for the objects' rotations: each result is normalised, and the
// angles in degrees turn into radians as in the rest of the sample.
#include "Geometry/Vector3.h"

struct Quaternion {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 1.0;
};

Quaternion axisAngleToQuaternion(const Vector3& axis, double angleDegrees);
// Hamilton product q1 * q2, normalised.
Quaternion multiplyQuaternions(const Quaternion& q1, const Quaternion& q2);
// (qx * qy) * qz: the x turn is applied first.
Quaternion eulerToQuaternion(double rx, double ry, double rz);

// Upper 3x3 block of the rotation matrix; the point is multiplied as a row vector.
struct RotationMatrix {
  double m[3][3];
  Vector3 applyToRow(const Vector3& p) const {
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0], p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2]};
  }
};
RotationMatrix quaternionToMatrix(const Quaternion& q);
