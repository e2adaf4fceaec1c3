#pragma once
// The camera steps of the 3-D displays and previews as plain maths: the projection and
// model-view matrices the OpenGL layer loads, and what dragging and the wheel do to a
// ViewTransform.

#include <array>
#include <vector>

#include "Displays/Canvas2D.h"
#include "Options/ViewTransform.h"

// Column-major, as OpenGL reads it.
using Matrix4 = std::array<double, 16>;

Matrix4 identityMatrix4();
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
// The matrices of glOrtho, gluPerspective, glTranslate and glRotate.
Matrix4 orthographicMatrix(double left, double right, double bottom, double top, double zNear, double zFar);
Matrix4 perspectiveMatrix(double fovyDegrees, double aspect, double zNear, double zFar);
Matrix4 translationMatrix(double x, double y, double z);
Matrix4 rotationMatrix4(double angleDegrees, double x, double y, double z);

// An empty sample gives a zero distance or depth and GL refuses equal clip planes,
// keeping a stale matrix: both are floored at this.
constexpr double kMinimumViewDepth = 1e-6;

// width / height with a width or height of 0 taken as 1.
double viewAspect(int width, int height);
// The projection of applyProjection: orthographic over |distance| across the height,
// or a 45 degree perspective reaching (|distance| + depth) x 10.
Matrix4 cameraProjectionMatrix(const ViewTransform& camera, int width, int height, double depth);
// The model view of applyModelView: eye translation and the stored rotation (which GL
// receives transposed), or the fixed turn of the orthographic axis; then minus the
// pan centre.
Matrix4 cameraModelViewMatrix(const ViewTransform& camera);

// Rotation by mouse, perspective only: -dx degrees about the view axis, then dy about x.
void rotateByMouse(ViewTransform& camera, double dx, double dy);
// Moves the pan centre; the invert flags and speeds apply to b and c.
void panByMouse(ViewTransform& camera, double a, double b, double c);
// distance += steps x distance / 200.
void zoomByMouse(ViewTransform& camera, double steps);
// One drag step by a button's mode (0 pan, 1 rotate, 2 zoom); dx = last x - x and
// dy = last y - y.
void dragCamera(ViewTransform& camera, int mode, int dx, int dy);
// A mouse move over a 3-D display (flags as MouseFlag): with the left button held,
// else the right one, a drag step by that button's mode from last to (x, y), which
// becomes last. False, nothing changed, without either button.
bool dragCameraByMouse(ViewTransform& camera, unsigned flags, PixelPoint& last, int x, int y);
// The wheel of the 3-D displays: only inside rect; steps of whole notches (120) times
// the wheel step, acting by the wheel mode. True when the point was inside.
bool wheelCamera(ViewTransform& camera, int delta, PixelPoint point, const PixelRect& rect);
// The wheel of the dialog previews: zooms by whole notches, only inside rect; a notch
// forward brings the camera kPreviewWheelStep nearer (with the wheel value as
// constructed, kDefaultWheelValue), a notch back as far out again.
constexpr double kPreviewWheelStep = 0.12;
constexpr double kDefaultWheelValue = 6.67;
bool previewWheel(ViewTransform& camera, int delta, PixelPoint point, const PixelRect& rect);

// Aims the camera at the centre of the box low..high and sets its distance so that the
// box, seen in the camera's current turn (or orthographic axis), fills the given share
// of a width x height view in both projections. The eye offsets are cleared. A box
// without size leaves the distance alone.
void frameCameraOn(ViewTransform& camera, const std::array<double, 3>& low, const std::array<double, 3>& high,
                   int width, int height, double share = 0.9);
// The same for a cloud of points: aimed at the middle of their bounding box, from where
// the points themselves fill the share of the view. No points: nothing changes.
void frameCameraOnPoints(ViewTransform& camera, const std::vector<std::array<double, 3>>& points, int width,
                         int height, double share = 0.9);
// Moves what the camera shows by dx pixels to the right (negative: to the left) in a
// view height pixels high, the turn and distance kept.
void shiftCameraView(ViewTransform& camera, double dx, int height);
