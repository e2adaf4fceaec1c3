#pragma once
// The camera of a 3-D display: projection, viewing distance, the point the view
// turns about, its rotation, and how the mouse acts on them. No drawing here.

#include <array>
#include <cstdint>

enum MouseAction : int32_t { MousePan = 0, MouseRotate = 1, MouseZoom = 2 };

class ViewTransform {
 public:
  // Stored row by row; OpenGL, which reads it column by column, applies the transpose.
  using Matrix = std::array<std::array<double, 3>, 3>;

  ViewTransform();

  // Centre, eye distance and orientation back to their initial values; projection,
  // orthographic view and mouse settings stay.
  void reset();
  void setMatrix(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21,
                 double m22);
  void setMatrix(const Matrix& m) { rotationMatrix = m; }
  // rotationMatrix times r (r on the right).
  Matrix multiplyMatrix(const Matrix& r) const;
  // Rotation about the axis (any non-zero length) by angle degrees, through a
  // normalised quaternion; the identity for a zero axis.
  static Matrix axisAngleToMatrix(double x, double y, double z, double angle);
  void rotateAboutAxis(double x, double y, double z, double angle);
  // About the third row of the current matrix.
  void rotateAboutViewAxis(double angle);

  int32_t projectionMode = 0;  // 0 perspective, 1 orthographic
  int32_t orthographicView = 0;
  double eyeTranslation[3] = {0.0, 0.0, 0.0};
  double rotationCentre[3] = {0.0, 0.0, 0.0};
  Matrix rotationMatrix{};
  int32_t invertX = 0;
  int32_t invertY = 0;
  double sensitivityX = 0.0;
  double sensitivityY = 0.0;
  double wheelSensitivity = 0.0;
  int32_t leftButtonAction = 0;
  int32_t rightButtonAction = 0;
  int32_t wheelAction = 0;
};
