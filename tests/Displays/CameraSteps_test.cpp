// The camera steps of the 3-D displays: the model view's use of the stored rotation,
// panning by projection and axis, dragging and the two wheels.

#include "Displays/CameraSteps.h"

#include <gtest/gtest.h>

#include "Displays/Display.h"

#include <array>
#include <cmath>

namespace {

// A camera with the identity rotation, its eye on the z axis at `distance`, and every other field
// left at its default.
ViewTransform identityCamera(double distance) {
  ViewTransform camera;
  camera.setMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
  camera.eyeTranslation[2] = distance;
  return camera;
}

// Applies a column-major matrix to a point.
std::array<double, 3> transform(const Matrix4& m, double x, double y, double z) {
  // Translation sits in `m[12..14]`, and the point's w is taken as 1.
  return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
          m[2] * x + m[6] * y + m[10] * z + m[14]};
}

void expectPoint(const std::array<double, 3>& actual, const std::array<double, 3>& expected) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "component " << i;
}

TEST(CameraModelView, PerspectiveAppliesTheStoredRotationTransposedAfterThePanCentre) {
  ViewTransform camera = identityCamera(100);
  // Stored row by row; GL gets the transpose, which sends x to y.
  camera.setMatrix(0, 1, 0, -1, 0, 0, 0, 0, 1);
  camera.eyeTranslation[0] = 2;
  camera.eyeTranslation[1] = 3;
  camera.rotationCentre[0] = 5;
  // For example (6, 0, 0) less the centre (5, 0, 0) is (1, 0, 0), which turns to (0, 1, 0) and is
  // then moved by (-2, -3, -100).
  const Matrix4 m = cameraModelViewMatrix(camera);
  // (6, 0, 0) less the centre is x, turned to y, then moved by minus the eye.
  expectPoint(transform(m, 6, 0, 0), {0 - 2, 1 - 3, -100});
}

TEST(CameraModelView, OrthographicAxesTurnTheSceneAsFixed) {
  struct Case {
    int axis;
    std::array<double, 3> x, y, z;  // images of the unit axes
  };
  // Per the table, axis 0 keeps x and flips y and z, axis 1 sends y to z and z to -y, and axis 2
  // sends x to -z, y to x and z to -y.
  const Case cases[] = {
      {0, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
      {1, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {2, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    ViewTransform camera = identityCamera(100);
    // Mode 1 is the orthographic projection, which uses the fixed axis views instead of the stored
    // rotation.
    camera.projectionMode = 1;
    camera.orthographicView = c.axis;
    const Matrix4 m = cameraModelViewMatrix(camera);
    expectPoint(transform(m, 1, 0, 0), c.x);
    expectPoint(transform(m, 0, 1, 0), c.y);
    expectPoint(transform(m, 0, 0, 1), c.z);
  }
}

TEST(CameraProjection, DegenerateSizesAndDepthsStayInvertible) {
  // Zero distance, zero view sizes and a zero last argument must still give finite entries in both
  // projection modes.
  ViewTransform camera = identityCamera(0);
  camera.projectionMode = 1;
  for (const Matrix4& m : {cameraProjectionMatrix(camera, 0, 0, 0), cameraProjectionMatrix(camera, 0, 10, 5)})
    for (const double v : m) EXPECT_TRUE(std::isfinite(v));
  camera.projectionMode = 0;
  for (const double v : cameraProjectionMatrix(camera, 0, 0, 0)) EXPECT_TRUE(std::isfinite(v));
}

TEST(PanByMouse, MovesThePanCentreByProjectionAxisAndInvertFlags) {
  struct Case {
    const char* name;
    int projection;
    int axis;
    bool invertX;
    int dx, dy;
    std::array<double, 3> moved;
  };
  // A 10-pixel step moves the centre 10 units; in perspective a downward step lowers y, and the
  // invert flag reverses x.
  const Case cases[] = {
      {"perspective x", 0, 0, false, 10, 0, {10, 0, 0}},
      {"perspective x inverted", 0, 0, true, 10, 0, {-10, 0, 0}},
      {"perspective y", 0, 0, false, 0, 10, {0, -10, 0}},
      {"orthographic axis 0", 1, 0, false, 0, 10, {0, 10, 0}},
      {"orthographic axis 1", 1, 1, false, 0, 10, {0, 0, 10}},
      {"orthographic axis 2", 1, 2, false, 0, 10, {0, 0, 10}},
      {"orthographic axis 2 x", 1, 2, false, 10, 0, {0, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform camera = identityCamera(200);
    camera.projectionMode = c.projection;
    camera.orthographicView = c.axis;
    camera.invertX = c.invertX;
    dragCamera(camera, MousePan, c.dx, c.dy);
    expectPoint({camera.rotationCentre[0], camera.rotationCentre[1], camera.rotationCentre[2]}, c.moved);
  }
}

TEST(DragCamera, RotatesOnlyInPerspectiveAndZoomsByTheVerticalStep) {
  ViewTransform camera = identityCamera(100);
  camera.projectionMode = 1;
  const ViewTransform::Matrix before = camera.rotationMatrix;
  dragCamera(camera, MouseRotate, 30, 10);
  // In orthographic mode a rotate drag leaves the rotation unchanged.
  EXPECT_EQ(camera.rotationMatrix, before);

  camera.projectionMode = 0;
  dragCamera(camera, MouseRotate, 0, 90);  // 90 degrees about x
  // A 90-pixel vertical drag turns 90 degrees about x, putting -1 at row 1, column 2.
  EXPECT_NEAR(camera.rotationMatrix[1][2], -1.0, 1e-6);

  dragCamera(camera, MouseZoom, 50, 20);
  // Only the vertical step zooms: 20 lengthens the distance from 100 to 110, and the horizontal 50
  // has no effect.
  EXPECT_DOUBLE_EQ(camera.eyeTranslation[2], 110.0);
}

// The left button's mode wins when both are held; the step runs from the last position,
// which follows the pointer only while a button is held.
TEST(DragCamera, MouseMoveUsesTheHeldButtonsModeFromTheLastPosition) {
  struct Case {
    unsigned flags;
    bool moved;
    double distance;
  };
  // No button, or Shift alone, moves nothing; the left button zooms; the right button pans and
  // leaves the distance alone; with both held the left button's zoom applies.
  const Case cases[] = {{0, false, 100}, {MouseShift, false, 100}, {MouseLeftButton, true, 110},
                        {MouseRightButton, true, 100}, {MouseLeftButton | MouseRightButton, true, 110}};
  for (const Case& c : cases) {
    ViewTransform camera = identityCamera(100);
    camera.leftButtonAction = MouseZoom;
    camera.rightButtonAction = MousePan;
    PixelPoint last{40, 50};
    // `last` is passed by reference and is updated to the pointer only when a move happens.
    EXPECT_EQ(dragCameraByMouse(camera, c.flags, last, 35, 30), c.moved) << c.flags;
    EXPECT_DOUBLE_EQ(camera.eyeTranslation[2], c.distance) << c.flags;
    EXPECT_EQ(last.x, c.moved ? 35 : 40) << c.flags;
    EXPECT_EQ(last.y, c.moved ? 30 : 50) << c.flags;
  }
}

TEST(Wheels, ZoomByWholeNotchesOnlyInsideTheRectangle) {
  const PixelRect rect{0, 0, 100, 100};
  struct Case {
    const char* name;
    bool preview;
    int delta;
    PixelPoint at;
    double distance;
  };
  // A display notch of 120 moves the distance by 3.335 here, and two notches back add 6.67. A 60
  // step is below a notch and does nothing. x = 100 is the rectangle's excluded right edge.
  const Case cases[] = {
      {"display notch", false, 120, {50, 50}, 96.665},
      {"display half notch", false, 60, {50, 50}, 100.0},
      {"display outside", false, 120, {100, 50}, 100.0},
      {"display notch back", false, -240, {50, 50}, 106.67},
      // The previews step about a tenth a notch, out undoing in.
      {"preview notch", true, 120, {50, 50}, 88.0},
      {"preview notch back", true, -120, {50, 50}, 100.0 / 0.88},
      {"preview two notches", true, 240, {50, 50}, 100.0 * 0.88 * 0.88},
      {"preview half notch", true, 60, {50, 50}, 100.0},
      {"preview outside", true, 120, {-1, 50}, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform camera = identityCamera(100);
    camera.wheelAction = MouseZoom;
    if (c.preview)
      previewWheel(camera, c.delta, c.at, rect);
    else
      wheelCamera(camera, c.delta, c.at, rect);
    // Previews multiply the distance by 0.88 per notch in and divide by it per notch out.
    EXPECT_NEAR(camera.eyeTranslation[2], c.distance, 1e-9);
  }
}

TEST(Wheels, DisplayWheelPansOrRotatesByItsMode) {
  ViewTransform camera = identityCamera(200);
  camera.wheelAction = MousePan;
  wheelCamera(camera, 120, {1, 1}, {0, 0, 10, 10});
  EXPECT_NEAR(camera.rotationCentre[1], 6.67, 1e-9);  // f = -6.67, moved by -f
  camera.wheelAction = MouseRotate;
  wheelCamera(camera, 120, {1, 1}, {0, 0, 10, 10});
  // In rotate mode one notch turns the rotation, so the diagonal entry no longer stays 1.
  EXPECT_NE(camera.rotationMatrix[1][1], 1.0);
}

}  // namespace

// Framing a box: from the default turn, the eye's side and end, and the three
// orthographic axes, in a wide and a tall view, every corner lands inside the view and
// one reaches the share of its width or height asked for.
TEST(FrameCamera, TheBoxFillsTheViewInEveryProjection) {
  struct Case {
    int projection, axis;
    int width, height;
  };
  const Case cases[] = {{0, 0, 640, 480}, {0, 0, 300, 600}, {1, 0, 640, 480},
                        {1, 1, 640, 480}, {1, 2, 300, 600}, {1, 2, 640, 480}};
  // The box's middle is (20, 20, -50), which framing must make the pan centre.
  const std::array<double, 3> low{-40, 10, -100}, high{80, 30, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.projection << " " << c.axis << " " << c.width << "x" << c.height);
    ViewTransform camera;
    camera.projectionMode = c.projection;
    camera.orthographicView = c.axis;
    // A nonzero sideways eye offset shows that framing resets it to 0.
    camera.eyeTranslation[0] = 7;
    frameCameraOn(camera, low, high, c.width, c.height, 0.9);
    EXPECT_EQ(camera.rotationCentre[0], 20);
    EXPECT_EQ(camera.rotationCentre[1], 20);
    EXPECT_EQ(camera.rotationCentre[2], -50);
    EXPECT_EQ(camera.eyeTranslation[0], 0);
    // Projection times model view maps each corner to clip space, with the last argument 1000.
    const Matrix4 toClip = multiply(cameraProjectionMatrix(camera, c.width, c.height, 1000), cameraModelViewMatrix(camera));
    double reach = 0;
    for (int corner = 0; corner < 8; ++corner) {
      // Bits 0, 1 and 2 of the corner index choose the high or low bound for x, y and z, giving
      // all eight corners.
      const double p[3] = {corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1], corner & 4 ? high[2] : low[2]};
      double clip[4];
      for (int row = 0; row < 4; ++row)
        clip[row] = toClip[row] * p[0] + toClip[4 + row] * p[1] + toClip[8 + row] * p[2] + toClip[12 + row];
      // A positive w puts the corner in front of the eye, so dividing by it is meaningful.
      ASSERT_GT(clip[3], 0);
      // `reach` is the largest normalized x or y over the corners; 0.9 means the box fills 90% in
      // whichever direction binds.
      reach = std::max({reach, std::fabs(clip[0] / clip[3]), std::fabs(clip[1] / clip[3])});
    }
    EXPECT_NEAR(reach, 0.9, 1e-6);

    // Shifted 50 pixels left, the box's middle follows.
    shiftCameraView(camera, -50, c.height);
    const Matrix4 shifted = multiply(cameraProjectionMatrix(camera, c.width, c.height, 1000), cameraModelViewMatrix(camera));
    const double m[3] = {20, 20, -50};
    double clip[4];
    for (int row = 0; row < 4; ++row)
      clip[row] = shifted[row] * m[0] + shifted[4 + row] * m[1] + shifted[8 + row] * m[2] + shifted[12 + row];
    // Normalized x maps to pixels as (x + 1) / 2 * width, so e.g. in a 640-wide view the middle
    // lands at pixel 270.
    EXPECT_NEAR((clip[0] / clip[3] + 1) / 2 * c.width, c.width / 2.0 - 50, 1e-6);
    EXPECT_NEAR(clip[1] / clip[3], 0, 1e-9);
  }
}
