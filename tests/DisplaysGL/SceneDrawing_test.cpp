// The shared drawing pieces in a real (off-screen) GL: the camera matrices against
// GL's own, the energy legend's bands and the centred outline text.

#include "GL/Displays/SceneDrawing.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Displays/CameraSteps.h"
#include "GL/Displays/Display_Trajectories.h"
#include "GL/Displays/OutlineFont.h"
#include "DisplaysGL/OffscreenGL.h"
#include "Options/DisplaySettings.h"
#include "Options/OptionsRuntime.h"
#include "Simulation/scan_point.h"

namespace {

Matrix4 currentMatrix(GLenum which) {
  Matrix4 m{};
  glGetDoublev(which, m.data());
  return m;
}

void expectMatrix(const Matrix4& actual, const Matrix4& expected) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5 * (1 + std::fabs(expected[i]))) << i;
}

TEST(CameraInGL, MatricesMatchGLsOwnSteps) {
  OffscreenSurface surface(64, 48);
  ViewTransform camera;
  camera.rotationCentre[0] = 3;
  camera.eyeTranslation[0] = 1.5;

  applyProjection(camera, 64, 48, 250);
  const Matrix4 ours = currentMatrix(GL_PROJECTION_MATRIX);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, 64.0 / 48.0, 1, (100 + 250) * 10.0);
  expectMatrix(ours, currentMatrix(GL_PROJECTION_MATRIX));
  glMatrixMode(GL_MODELVIEW);

  glLoadIdentity();
  applyModelView(camera);
  const Matrix4 ourView = currentMatrix(GL_MODELVIEW_MATRIX);
  glLoadIdentity();
  glTranslated(-1.5, 0, -100);
  const ViewTransform::Matrix& r = camera.rotationMatrix;
  const double stored[16] = {r[0][0], r[0][1], r[0][2], 0, r[1][0], r[1][1], r[1][2], 0,
                             r[2][0], r[2][1], r[2][2], 0, 0, 0, 0, 1};
  glMultMatrixd(stored);
  glTranslated(-3, 0, 0);
  expectMatrix(ourView, currentMatrix(GL_MODELVIEW_MATRIX));

  camera.projectionMode = 1;
  camera.orthographicView = 1;
  applyProjection(camera, 64, 48, 250);
  const Matrix4 ortho = currentMatrix(GL_PROJECTION_MATRIX);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-50 * 64.0 / 48, 50 * 64.0 / 48, -50, 50, -250, 250);
  expectMatrix(ortho, currentMatrix(GL_PROJECTION_MATRIX));
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  applyModelView(camera);
  const Matrix4 orthoView = currentMatrix(GL_MODELVIEW_MATRIX);
  glLoadIdentity();
  glRotated(90, 0, 1, 0);
  glRotated(90, 1, 0, 0);
  glRotated(90, 0, 0, 1);
  glTranslated(-3, 0, 0);
  expectMatrix(orthoView, currentMatrix(GL_MODELVIEW_MATRIX));
}

// The ink of the picture: its bounding box and centroid, over non-white pixels.
struct Ink {
  int count = 0;
  double cx = 0, cy = 0;
};
Ink inkOf(const RgbImage& image) {
  Ink ink;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.pixel(x, y);
      if (p[0] < 128) {
        ++ink.count;
        ink.cx += x;
        ink.cy += y;
      }
    }
  if (ink.count) ink.cx /= ink.count, ink.cy /= ink.count;
  return ink;
}

// Black text one unit tall at z = -20 before a 45 degree perspective.
RgbImage drawText(OffscreenSurface& surface, const OutlineFont& font, const char* format, double value) {
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(0, 0, -20);
  glScaled(3, 3, 3);
  glColor3d(0, 0, 0);
  drawCenteredText(font, format, value);
  return surface.image();
}

TEST(OutlineText, CentredOnTheCurrentPositionInBothListRanges) {
  OffscreenSurface surface(200, 200);
  for (const int first : {1, 0}) {
    SCOPED_TRACE(first);
    OutlineFont font;
    ASSERT_TRUE(font.build(first, first + 254));
    const Ink ink = inkOf(drawText(surface, font, "%.2f", 10.0));
    ASSERT_GT(ink.count, 100);
    EXPECT_NEAR(ink.cx, 100, 2.0);  // "10.00" is nearly symmetric in ink

    // Code 65 draws the glyph of 'A', which differs from that of 'B' next to it.
    const RgbImage a = drawText(surface, font, "%.0fA", 0.0);
    const RgbImage b = drawText(surface, font, "%.0fB", 0.0);
    EXPECT_NE(a.pixels, b.pixels);
    EXPECT_NEAR(font.advance('A'), 0.68, 0.1);
    font.release();
  }
  OutlineFont none;
  EXPECT_EQ(inkOf(drawText(surface, none, "%.2f", 10.0)).count, 0);
  EXPECT_FALSE(none.build(1, 255, "/nonexistent/font.ttf"));
}

void expectPixel(const RgbImage& image, int x, int y, int r, int g, int b) {
  const uint8_t* p = image.pixel(x, y);
  EXPECT_NEAR(p[0], r, 2) << x << "," << y;
  EXPECT_NEAR(p[1], g, 2) << x << "," << y;
  EXPECT_NEAR(p[2], b, 2) << x << "," << y;
}

TEST(EnergyLegend, BandsSitWhereTheLegendProjectionPutsThem) {
  OffscreenSurface surface(640, 480);
  ASSERT_TRUE(mainViewFont().build(1, 255));
  DisplaySettings settings;
  settings.display.sampleColouring = SampleInvisible;
  settings.display.displayValue1 = 0;
  settings.display.displayValue2 = 1;
  OptionsRuntime runtime;
  DrawTarget target{nullptr, &surface};

  // No scan point: no legend.
  Display_Trajectories empty(&settings, nullptr, ScanPointLock(), &runtime, 640, 480);
  empty.draw(target);
  EXPECT_EQ(countNotWhite(surface.image()), 0);

  // A point not yet done still shows its legend.
  auto* point = new scan_point(0, 0, 0, nullptr);
  point->energy = 20;
  SwappableItemStruct<scan_point> item(point, 0, 0);
  Display_Trajectories display(&settings, nullptr, ScanPointLock(nullptr, &item), &runtime, 640, 480);
  display.draw(target);
  const RgbImage image = surface.image();
  expectPixel(image, 486, 238, 255, 0, 0);  // band 50
  expectPixel(image, 486, 411, 0, 0, 166);  // band 0
  expectPixel(image, 5, 5, 255, 255, 255);

  // The numbers stand right of the bar (which spans columns 478 to 495), none under it.
  int leftOfBar = 0, rightOfBar = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.pixel(x, y);
      const bool labelRed = p[0] > 150 && p[1] < 80 && p[2] < 80;
      if (labelRed && x < 476) ++leftOfBar;
      if (labelRed && x > 497) ++rightOfBar;
    }
  EXPECT_EQ(leftOfBar, 0);
  EXPECT_GT(rightOfBar, 150);
}

// Ink of an upright "L": its stem at the left and its foot at the bottom put the ink's
// centre left of and below the middle of its box. Mirrored, it leans right; upside
// down, up.
struct InkBox {
  int count = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  double cx = 0, cy = 0;
};
InkBox inkBox(const RgbImage& image) {
  InkBox box;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.pixel(x, y)[0] < 128) {
        ++box.count;
        box.cx += x, box.cy += y;
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      }
  if (box.count) box.cx /= box.count, box.cy /= box.count;
  return box;
}

TEST(SceneLabels, ReadUprightAndLeftToRightFromEverySideAtAFixedSize) {
  OffscreenSurface surface(800, 600);
  ASSERT_TRUE(mainViewFont().build(1, 255));
  struct Turn {
    const char* name;
    double angle, x, y, z, mirror;
  };
  // Seen from the front, from behind, upside down, mirrored, and at a distance.
  for (const Turn& turn : {Turn{"front", 0, 0, 0, 1, 1}, Turn{"behind", 180, 0, 1, 0, 1},
                           Turn{"upside down", 180, 1, 0, 0, 1}, Turn{"mirrored", 0, 0, 0, 1, -1},
                           Turn{"far", 0, 0, 0, 1, 1}}) {
    SCOPED_TRACE(turn.name);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 800.0 / 600.0, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0, 0, std::string(turn.name) == "far" ? -500 : -50);
    glRotated(turn.angle, turn.x, turn.y, turn.z);
    glScaled(turn.mirror, 1, 1);
    glColor3d(0, 0, 0);
    // A line seen end on: the label sits on its anchor.
    const std::vector<PlacedLabel> placed = drawSceneLabels({{{0, 0, 0}, {0, 0, 1}, "L"}}, mainViewFont());
    ASSERT_EQ(placed.size(), 1u);
    const InkBox ink = inkBox(surface.image());
    ASSERT_GT(ink.count, 20);
    EXPECT_LT(ink.cx, (ink.left + ink.right) / 2.0 - 1) << "mirrored";
    EXPECT_GT(ink.cy, (ink.top + ink.bottom) / 2.0 + 1) << "upside down";
    // 600 rows: an em of 19 pixels, an "L" about 14 rows high wherever the eye is.
    EXPECT_NEAR(ink.bottom - ink.top + 1, 14, 2);
    EXPECT_NEAR(ink.cx, 400, 15);
    EXPECT_NEAR(ink.cy, 300, 15);
  }
}

}  // namespace
