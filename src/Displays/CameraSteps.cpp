/*
 * Turns a ViewTransform into the column-major projection and model-view matrices the OpenGL layer
 * loads, and applies mouse drags, wheel turns, framing and sideways shifts to it. The small matrix
 * builders are composed with multiply. The camera builders pick orthographic or perspective by
 * projectionMode, where 1 means orthographic. Mouse input goes through dragCamera or wheelCamera
 * to the pan, rotate and zoom steps. Each of those steps scales by the eye distance, which is
 * stored in eyeTranslation[2]. Framing projects points with cameraModelViewMatrix and then sets
 * that same distance.
 */
#include "Displays/CameraSteps.h"

#include <algorithm>
#include <cmath>

#include "Base/Constants.h"
#include "Displays/Display.h"

namespace {
// The eye distance is the z part of eyeTranslation; it is returned by reference so that zoom and
// pan read and write it in place.
double& distanceOf(ViewTransform& camera) { return camera.eyeTranslation[2]; }
}  // namespace

Matrix4 identityMatrix4() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Element (row, column) sits at column*4+row, and each element is the sum over k of
// a(row,k)·b(k,column); so applied to a vector, b acts first and a after.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 product{};
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      product[column * 4 + row] = sum;
    }
  return product;
}

Matrix4 orthographicMatrix(double left, double right, double bottom, double top, double zNear, double zFar) {
  Matrix4 m{};
  // Maps left..right onto -1..1; for example, left -2 and right 2 give m[0] = 0.5 and m[12] = 0.
  m[0] = 2.0 / (right - left);
  m[5] = 2.0 / (top - bottom);
  m[10] = -2.0 / (zFar - zNear);
  m[12] = -(right + left) / (right - left);
  m[13] = -(top + bottom) / (top - bottom);
  m[14] = -(zFar + zNear) / (zFar - zNear);
  m[15] = 1.0;
  return m;
}

Matrix4 perspectiveMatrix(double fovyDegrees, double aspect, double zNear, double zFar) {
  // Multiplying degrees by π/360 gives half the angle in radians, so f is the cotangent of half
  // the field: for 45 degrees, tan 22.5° ≈ 0.4142 and f ≈ 2.414.
  const double f = 1.0 / std::tan(fovyDegrees * MathConstants::kPi / 360.0);
  Matrix4 m{};
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (zFar + zNear) / (zNear - zFar);
  // Puts -z into w for the perspective divide; m[15] stays 0.
  m[11] = -1.0;
  m[14] = 2.0 * zFar * zNear / (zNear - zFar);
  return m;
}

Matrix4 translationMatrix(double x, double y, double z) {
  Matrix4 m = identityMatrix4();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

Matrix4 rotationMatrix4(double angleDegrees, double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  // A zero-length axis gives the identity; the negated test also catches a NaN length.
  if (!(length > 0.0)) return identityMatrix4();
  x /= length;
  y /= length;
  z /= length;
  const double a = angleDegrees * MathConstants::kPi / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  const double t = 1.0 - c;
  // Axis-angle rotation laid out column by column: the first column is where the x axis goes.
  // About z (0, 0, 1) it becomes (c, s, 0), a counter-clockwise turn.
  return {x * x * t + c,     y * x * t + z * s, x * z * t - y * s, 0,  //
          x * y * t - z * s, y * y * t + c,     y * z * t + x * s, 0,  //
          x * z * t + y * s, y * z * t - x * s, z * z * t + c,     0,  //
          0,                 0,                 0,                 1};
}

double viewAspect(int width, int height) {
  // For example, 800 x 0 gives 800 / 1 = 800.
  return static_cast<double>(std::max(width, 1)) / static_cast<double>(std::max(height, 1));
}

Matrix4 cameraProjectionMatrix(const ViewTransform& camera, int width, int height, double depth) {
  // The orthographic height equals d and its width is d × aspect, clipped at ±depth; for example,
  // d = 10 and aspect 2 give x from -10 to 10 and y from -5 to 5.
  const double d = std::max(std::fabs(camera.eyeTranslation[2]), kMinimumViewDepth);
  depth = std::max(depth, kMinimumViewDepth);
  const double aspect = viewAspect(width, height);
  if (camera.projectionMode == 1)
    return orthographicMatrix(-d / 2 * aspect, d / 2 * aspect, -d / 2, d / 2, -depth, depth);
  // The near plane is at 1 and the far plane at (d + depth) × 10; for example, d = 10 and depth 5
  // give 150.
  return perspectiveMatrix(45.0, aspect, 1.0, (d + depth) * 10.0);
}

Matrix4 cameraModelViewMatrix(const ViewTransform& camera) {
  Matrix4 m = identityMatrix4();
  if (camera.projectionMode != 1) {
    // With multiply(m, rotation), points are turned first and then moved by minus the eye.
    m = translationMatrix(-camera.eyeTranslation[0], -camera.eyeTranslation[1], -camera.eyeTranslation[2]);
    // The stored rows are handed over as GL columns: GL applies the transpose.
    const ViewTransform::Matrix& r = camera.rotationMatrix;
    const Matrix4 rotation = {r[0][0], r[0][1], r[0][2], 0, r[1][0], r[1][1], r[1][2], 0,
                              r[2][0], r[2][1], r[2][2], 0, 0,       0,       0,       1};
    m = multiply(m, rotation);
  } else if (camera.orthographicView == 0) {
    m = rotationMatrix4(180, 1, 0, 0);
  } else if (camera.orthographicView == 1) {
    m = multiply(multiply(rotationMatrix4(90, 0, 1, 0), rotationMatrix4(90, 1, 0, 0)), rotationMatrix4(90, 0, 0, 1));
  } else if (camera.orthographicView == 2) {
    m = multiply(rotationMatrix4(90, 0, 1, 0), rotationMatrix4(90, 1, 0, 0));
  }
  const double* c = camera.rotationCentre;
  // The pan centre is subtracted before anything else, so the turn happens about it.
  return multiply(m, translationMatrix(-c[0], -c[1], -c[2]));
}

void rotateByMouse(ViewTransform& camera, double dx, double dy) {
  // Only projectionMode 0 rotates; every other mode leaves the camera unchanged.
  if (camera.projectionMode != 0) return;
  camera.rotateAboutViewAxis(-dx);
  camera.rotateAboutAxis(1.0, 0.0, 0.0, dy);
}

void panByMouse(ViewTransform& camera, double a, double b, double c) {
  // e comes from c and f from b, each with its invert flag and speed; g is taken from a unscaled.
  const double e = (camera.invertX ? -c : c) * camera.sensitivityX;
  const double f = camera.sensitivityY * (camera.invertY ? -b : b);
  const double g = a;
  // Movement grows with distance: at distance 200 one unit of input moves the centre one unit, and
  // at distance 20 a tenth of a unit.
  const double k = distanceOf(camera) / 200.0;
  double move[3] = {0.0, 0.0, 0.0};
  if (camera.projectionMode == 0) {
    const ViewTransform::Matrix& m = camera.rotationMatrix;
    // Sums the rotation matrix's first three columns, weighted by e, -f and g, giving the screen
    // step in world axes.
    for (int i = 0; i < 3; ++i) move[i] = e * m[i][0] - f * m[i][1] + g * m[i][2];
  } else if (camera.orthographicView == 0) {
    // Each orthographic view maps the screen axes to fixed world axes; any other value leaves move
    // at zero.
    move[0] = e, move[1] = f, move[2] = g;
  } else if (camera.orthographicView == 1) {
    move[0] = e, move[1] = g, move[2] = f;
  } else if (camera.orthographicView == 2) {
    move[0] = g, move[1] = e, move[2] = f;
  }
  for (int i = 0; i < 3; ++i) camera.rotationCentre[i] += move[i] * k;
}

// Multiplies the distance by 1 + steps/200: for example, 10 with steps 20 becomes 11.
void zoomByMouse(ViewTransform& camera, double steps) { distanceOf(camera) += steps * distanceOf(camera) / 200.0; }

void dragCamera(ViewTransform& camera, int mode, int dx, int dy) {
  // Pan gets a = 0, b = dy and c = dx; zoom uses dy only; an unknown mode does nothing.
  if (mode == MousePan)
    panByMouse(camera, 0, dy, dx);
  else if (mode == MouseRotate)
    rotateByMouse(camera, dx, dy);
  else if (mode == MouseZoom)
    zoomByMouse(camera, dy);
}

bool dragCameraByMouse(ViewTransform& camera, unsigned flags, PixelPoint& last, int x, int y) {
  int mode;
  // When both buttons are held, the left one wins.
  if (flags & MouseLeftButton)
    mode = camera.leftButtonAction;
  else if (flags & MouseRightButton)
    mode = camera.rightButtonAction;
  else
    return false;
  // The differences are last minus current, so moving the pointer 5 pixels right gives dx = -5.
  dragCamera(camera, mode, last.x - x, last.y - y);
  // Stored after each step, so the next move is relative to this point.
  last = {x, y};
  return true;
}

bool wheelCamera(ViewTransform& camera, int delta, PixelPoint point, const PixelRect& rect) {
  if (!rect.contains(point)) return false;
  // Whole notches only: a high-resolution wheel's partial turn does nothing.
  const double s = -(delta / 120) * camera.wheelSensitivity;
  // For example, delta 240 with wheelSensitivity 6.67 gives s = -13.34, and zoom then adds -13.34
  // × distance / 200; a delta of 100 gives s = 0.
  if (camera.wheelAction == MousePan)
    panByMouse(camera, 0, s, 0);
  else if (camera.wheelAction == MouseRotate)
    rotateByMouse(camera, 0, s);
  else if (camera.wheelAction == MouseZoom)
    zoomByMouse(camera, s);
  // True even when s is 0 or wheelAction matches none of the three actions.
  return true;
}

bool previewWheel(ViewTransform& camera, int delta, PixelPoint point, const PixelRect& rect) {
  if (!rect.contains(point)) return false;
  // A step of a tenth or so a notch, in proportion to the camera's wheel value; out is
  // the inverse of in, so that a notch each way comes back.
  const double fraction = std::clamp(kPreviewWheelStep * camera.wheelSensitivity / kDefaultWheelValue, 0.01, 0.5);
  // With the default value, a forward notch multiplies by 0.88; a back notch (delta -120) gives
  // 0.88⁻¹ ≈ 1.136, undoing it exactly; a partial notch raises to the power 0.
  camera.eyeTranslation[2] *= std::pow(1.0 - fraction, delta / 120);
  return true;
}

void frameCameraOnPoints(ViewTransform& camera, const std::vector<std::array<double, 3>>& points, int width,
                         int height, double share) {
  if (points.empty()) return;
  std::array<double, 3> low = points.front(), high = points.front();
  for (const auto& p : points)
    for (int i = 0; i < 3; ++i) low[i] = std::min(low[i], p[i]), high[i] = std::max(high[i], p[i]);
  for (int i = 0; i < 3; ++i) camera.rotationCentre[i] = (low[i] + high[i]) / 2;
  // Clearing the x and y offsets centres the view on the new rotation centre.
  camera.eyeTranslation[0] = camera.eyeTranslation[1] = 0.0;
  // The points in view space with the eye at the centre: the turn alone.
  ViewTransform turn = camera;
  turn.eyeTranslation[2] = 0.0;
  const Matrix4 view = cameraModelViewMatrix(turn);
  const double aspect = viewAspect(width, height);
  // Half of the 45 degree field, narrowed by share: with share 0.9, 0.4142 × 0.9 ≈ 0.373.
  const double tanHalfHeight = std::tan(22.5 * MathConstants::kPi / 180.0) * share;
  const double tanHalfWidth = tanHalfHeight * aspect;
  double perspective = 0.0, orthographic = 0.0;
  for (const auto& p : points) {
    double v[3];
    for (int row = 0; row < 3; ++row)
      v[row] = view[row] * p[0] + view[4 + row] * p[1] + view[8 + row] * p[2] + view[12 + row];
    // The eye sits at distance on +z and looks down -z: a point at v[2] is that much
    // nearer.
    perspective = std::max({perspective, v[2] + std::fabs(v[0]) / tanHalfWidth, v[2] + std::fabs(v[1]) / tanHalfHeight});
    // The orthographic height equals the distance, so share × D must cover 2|v[1]|: with v[1] = 3
    // and share 0.9, D is about 6.67.
    orthographic = std::max({orthographic, 2 * std::fabs(v[1]) / share, 2 * std::fabs(v[0]) / (aspect * share)});
  }
  // Both distances are computed, but only the one for the current mode is used.
  const double distance = camera.projectionMode == 1 ? orthographic : perspective;
  // When every point sits at the centre, the distance stays zero and the old distance is kept.
  if (distance > 0.0) camera.eyeTranslation[2] = distance;
}

void frameCameraOn(ViewTransform& camera, const std::array<double, 3>& low, const std::array<double, 3>& high,
                   int width, int height, double share) {
  std::vector<std::array<double, 3>> corners;
  // Bit 0 picks x, bit 1 picks y and bit 2 picks z: corner 5 (binary 101) is (high x, low y, high
  // z).
  for (int corner = 0; corner < 8; ++corner)
    corners.push_back({corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1], corner & 4 ? high[2] : low[2]});
  frameCameraOnPoints(camera, corners, width, height, share);
}

void shiftCameraView(ViewTransform& camera, double dx, int height) {
  const double d = std::fabs(distanceOf(camera));
  if (camera.projectionMode != 1) {
    // Pixels at the pan centre's depth.
    camera.eyeTranslation[0] -= dx * 2 * d * std::tan(22.5 * MathConstants::kPi / 180.0) / std::max(height, 1);
    return;
  }
  // The world direction of the screen's x axis is the first row of the turn.
  ViewTransform turn = camera;
  // With the centre at zero, the view matrix holds no translation, only the turn.
  for (double& c : turn.rotationCentre) c = 0.0;
  const Matrix4 view = cameraModelViewMatrix(turn);
  // In orthographic, d spans the height, so each pixel is d / height.
  const double step = dx * d / std::max(height, 1);
  for (int i = 0; i < 3; ++i) camera.rotationCentre[i] -= view[4 * i] * step;
}
