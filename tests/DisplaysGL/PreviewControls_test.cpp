// The dialogs' previews drawn off screen: what each one shows, and what they do to
// the host's camera and scan points.

#include <gtest/gtest.h>

#include <cmath>

#include "GL/Dialogs/COpenGLIntTheme.h"
#include "GL/Dialogs/COpenGLScanMicro.h"
#include "GL/Dialogs/OpenGLSample.h"
#include "Displays/CameraSteps.h"
#include "Displays/Display.h"
#include "DisplaysGL/OffscreenGL.h"
#include "Options/OptionsDistributions.h"
#include "Options/OptionsMicroscope.h"
#include "Sample/OctTree.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/Sphere.h"

namespace {

// A 100 nm sphere resting on the default substrate, regions and tree built.
std::unique_ptr<quivex_sample> sphereSample() {
  auto sample = std::make_unique<quivex_sample>();
  auto* sphere = new Sphere();
  sphere->radius = 50.0;
  sphere->translation = Vector3(0.0, 0.0, -51.0);
  sample->addObject(sphere);
  EXPECT_EQ(sample->generateRegions().code, ErrorNone);
  // Green, so that red in a picture is a scan point's marker.
  for (auto& entry : sample->regions) entry.second->color[1] = 0.8;
  return sample;
}

// A control with its context made in an off-screen surface.
template <class Control>
void attach(Control& control, OffscreenSurface& surface) {
  control.contextCreated();
  control.OnSize(surface.width(), surface.height());
}

// Pixels of the picture's outer rows and columns that are not the white background.
int inkOnTheBorder(const RgbImage& image) {
  int ink = 0;
  for (int x = 0; x < image.width; ++x)
    for (int y = 0; y < image.height; ++y) {
      if (x != 0 && y != 0 && x != image.width - 1 && y != image.height - 1) continue;
      const uint8_t* p = image.pixel(x, y);
      if (p[0] < 250 || p[1] < 250 || p[2] < 250) ++ink;
    }
  return ink;
}

TEST(OpenGLSample, ResetsTheHostCameraOntoTheSampleAndDrawsIt) {
  const auto sample = sphereSample();
  ViewTransform camera;
  camera.eyeTranslation[2] = 7;
  camera.rotationCentre[0] = 3;
  OpenGLSample control(&camera, sample.get(), nullptr);
  EXPECT_EQ(camera.rotationMatrix, ViewTransform().rotationMatrix);
  // Aimed at the sphere, not at the origin of its oct-tree's far larger cell.
  EXPECT_NEAR(camera.rotationCentre[0], 0, 1e-6);
  EXPECT_NEAR(camera.rotationCentre[2], -51, 1);

  OffscreenSurface surface(200, 160);
  attach(control, surface);
  int redraws = 0;
  control.redraw = [&] { ++redraws; };
  control.paint();
  const RgbImage picture = surface.image();
  keepPicture(picture, "preview-sample.bmp");
  // The sample fills a good part of the view and stays clear of its edges.
  EXPECT_GT(countNotWhite(picture), picture.width * picture.height / 10);
  EXPECT_LT(inkOnTheBorder(picture), (picture.width + picture.height) * 2 / 10);

  control.highlightedRegion = sample->regions.begin()->first;
  control.setViewTarget(1, 2, 3, 50);
  EXPECT_EQ(control.highlightedRegion, -1);
  const double distance = camera.eyeTranslation[2];
  EXPECT_TRUE(control.OnMouseWheel(120, {10, 10}, {0, 0, 200, 160}));
  EXPECT_NEAR(camera.eyeTranslation[2], distance * (1 - kPreviewWheelStep), 1e-9);
  EXPECT_FALSE(control.OnMouseWheel(120, {300, 10}, {0, 0, 200, 160}));
  EXPECT_EQ(redraws, 2);

  control.OnLButtonDown(MouseLeftButton, 50, 50);
  control.OnMouseMove(MouseLeftButton, 80, 50);  // left mode 1: rotate
  control.paint();
  EXPECT_NE(surface.image().pixels, picture.pixels);
}

TEST(OpenGLSample, ToolPreviewFollowsTheEnergyGridLayout) {
  OptionsDistributions distributions;
  distributions.energyGridLayout = GridCartesian;
  distributions.cartesianSize[0] = 10, distributions.cartesianSize[1] = 20, distributions.cartesianSize[2] = 30;
  distributions.gridCentre[2] = 5;
  OpenGLSample control(nullptr, nullptr, &distributions);
  control.updateToolPreview();
  ASSERT_TRUE(control.previewObject());
  const SampleObject* box = control.previewObject();
  EXPECT_EQ(box->type, SampleObjectTypeBox);
  EXPECT_EQ(box->scale, Vector3(10, 20, 30));
  EXPECT_EQ(box->translation, Vector3(0, 0, 5));
  control.updateToolPreview();
  EXPECT_EQ(control.previewObject(), box) << "same kind, same object";

  distributions.energyGridLayout = GridSpheric;
  distributions.sphericSize = 40;
  control.updateToolPreview();
  ASSERT_EQ(control.previewObject()->type, SampleObjectTypeSphere);
  EXPECT_EQ(static_cast<const Sphere*>(control.previewObject())->radius, 40);
}

TEST(COpenGLScanMicro, ForcesOrthographicDrawsScanPointsAndPlacesThemWithTools) {
  const auto sample = sphereSample();
  ScanPositions positions = {{0, 0, 0}};
  OptionsMicroscope microscope;
  microscope.beamRadius = 20;
  microscope.scanPointSpacing = 10;
  ViewTransform camera;
  camera.eyeTranslation[2] = 400;
  COpenGLScanMicro control(sample.get(), &positions, &microscope, &camera);
  OffscreenSurface surface(200, 200);
  attach(control, surface);
  control.paint();
  EXPECT_EQ(camera.projectionMode, 1);
  EXPECT_EQ(camera.eyeTranslation[2], 400) << "the zoom stays the host's";
  keepPicture(surface.image(), "preview-scan-points.bmp");
  EXPECT_GT(countColour(surface.image(), 255, 0, 0, 60), 20) << "the beam circle";

  // A line from pixel 100 to 150 across: 2 nm a pixel, the middle of pixel 100 at
  // x = 1 nm; 100 nm at 10 nm, 11 points from the start to the end.
  camera.leftButtonAction = COpenGLScanMicro::Line;
  control.OnLButtonDown(MouseLeftButton, 100, 100);
  control.OnMouseMove(MouseLeftButton, 150, 100);
  EXPECT_TRUE(control.dragging());
  control.OnLButtonUp(0, 150, 100);
  ASSERT_EQ(positions.size(), 12u);
  EXPECT_NEAR(positions[1][0], 1, 1e-9);
  EXPECT_NEAR(positions[11][0], 101, 1e-9);

  camera.leftButtonAction = COpenGLScanMicro::Delete;
  control.OnLButtonDown(MouseLeftButton, 100, 99);
  control.OnLButtonUp(0, 200, 101);
  // The first point lies left of the rectangle and the line's start on its left edge: kept.
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0], (ScanPosition{0, 0, 0}));
  EXPECT_NEAR(positions[1][0], 1, 1e-9);

  std::string told;
  control.showMessage = [&](const std::string& text) { told = text; };
  microscope.scanPointSpacing = 1e-3f;
  camera.leftButtonAction = COpenGLScanMicro::Area;
  control.OnLButtonDown(MouseLeftButton, 0, 0);
  control.OnLButtonUp(0, 200, 200);
  EXPECT_EQ(positions.size(), 2u);
  EXPECT_FALSE(told.empty());

  ScanPosition cursor{1, 1, 1};
  control.setCursorPosition = [&](const ScanPosition& p) { cursor = p; };
  control.OnMouseMove(0, 100, 100);
  EXPECT_NEAR(cursor[0], 1, 1e-9);
  control.OnMouseLeave();
  EXPECT_EQ(cursor, (ScanPosition{0, 0, 0}));
}

TEST(COpenGLScanMicro, FramesThePointsAndDrawsThemAtAVisibleSize) {
  const auto sample = sphereSample();
  ScanPositions positions = {{-30, 0, 0}, {30, 0, 0}};
  OptionsMicroscope microscope;
  microscope.beamRadius = 0.5;  // far below a pixel once the points are framed
  microscope.scanPointSpacing = 10;
  ViewTransform camera;
  camera.eyeTranslation[2] = 1e5;  // a zoom left by an earlier opening
  camera.rotationCentre[0] = 4000;
  COpenGLScanMicro control(sample.get(), &positions, &microscope, &camera);
  OffscreenSurface surface(200, 200);
  attach(control, surface);
  control.frameView();
  // The sphere (100 nm across) and the points fill the view with a small margin.
  EXPECT_GT(camera.eyeTranslation[2], 100);
  EXPECT_LT(camera.eyeTranslation[2], 200);
  EXPECT_NEAR(camera.rotationCentre[0], 0, 1);
  control.paint();
  const RgbImage picture = surface.image();
  keepPicture(picture, "preview-scan-points-framed.bmp");
  EXPECT_GT(countColour(picture, 255, 0, 0, 60), 30) << "two visible point marks";
  EXPECT_GE(control.markerRadius(), 4.99 * camera.eyeTranslation[2] / 200) << "five pixels";
  // Every point's mark lies inside the view.
  for (const ScanPosition& p : positions) {
    const double across = (p[0] - camera.rotationCentre[0]) / camera.eyeTranslation[2];
    EXPECT_LT(std::fabs(across), 0.5);
  }
}

// Judged from the count: beyond kMostMarkedScanPoints each point is a dot, a few pixels
// where its circle and cross took dozens (and a million of those, seconds a paint).
TEST(COpenGLScanMicro, ManyScanPointsAreDrawnAsDots) {
  const auto sample = sphereSample();
  OptionsMicroscope microscope;
  microscope.beamRadius = 2;
  int red[2] = {0, 0};
  for (int dots = 0; dots < 2; ++dots) {
    // One point in the middle of the view, the others far outside it.
    ScanPositions positions(COpenGLScanMicro::kMostMarkedScanPoints + dots, ScanPosition{1e6, 1e6, 0});
    positions[0] = {0, 0, 0};
    ViewTransform camera;
    camera.eyeTranslation[2] = 40;  // the circle some ten pixels across
    COpenGLScanMicro control(sample.get(), &positions, &microscope, &camera);
    OffscreenSurface surface(200, 200);
    attach(control, surface);
    control.paint();
    red[dots] = countColour(surface.image(), 255, 0, 0, 60);
  }
  EXPECT_GT(red[0], 40) << "a circle and a cross";
  EXPECT_GT(red[1], 0);
  EXPECT_LE(red[1], 16) << "a dot";
}

TEST(COpenGLScanMicro, LockedPlaneToolsPlacePointsInTheClickedPlane) {
  const auto sample = sphereSample();
  ScanPositions positions;
  OptionsMicroscope microscope;
  microscope.scanPointSpacing = 10;
  microscope.scanningMode = 1;  // XZ, at y = 12
  microscope.yPlanePosition = 12;
  ViewTransform camera;
  camera.eyeTranslation[2] = 200;
  camera.orthographicView = 1;
  camera.rotationCentre[2] = -50;  // the sphere's middle
  COpenGLScanMicro control(sample.get(), &positions, &microscope, &camera);
  control.OnSize(200, 200);
  control.setPlaneLock(true);
  // A line down the view, 1 nm a pixel: from z = -69.5 to z = -29.5.
  camera.leftButtonAction = COpenGLScanMicro::Line;
  control.OnLButtonDown(MouseLeftButton, 100, 80);
  control.OnLButtonUp(0, 100, 120);
  ASSERT_EQ(positions.size(), 5u);
  for (const ScanPosition& p : positions) {
    EXPECT_EQ(p[1], 12) << "in the XZ plane at y = 12";
    EXPECT_NEAR(p[0], 0.5, 1e-9);
  }
  EXPECT_NEAR(positions.front()[2], -69.5, 1e-9);
  EXPECT_NEAR(positions.back()[2], -29.5, 1e-9);

  // A single point and an area land in the plane too.
  positions.clear();
  camera.leftButtonAction = COpenGLScanMicro::SinglePoint;
  control.OnLButtonDown(MouseLeftButton, 90, 110);
  control.OnLButtonUp(0, 90, 110);
  camera.leftButtonAction = COpenGLScanMicro::Area;
  control.OnLButtonDown(MouseLeftButton, 90, 90);
  control.OnLButtonUp(0, 110, 110);
  ASSERT_EQ(positions.size(), 1u + 3 * 3);
  for (const ScanPosition& p : positions) EXPECT_EQ(p[1], 12);
  EXPECT_NEAR(positions[0][0], -9.5, 1e-9);
  EXPECT_NEAR(positions[0][2], -39.5, 1e-9);
}

// Two spheres without a substrate, inside green and outside red: from outside only
// green may show.
std::unique_ptr<quivex_sample> twoSpheres() {
  auto sample = std::make_unique<quivex_sample>();
  sample->hasSubstrate = 0;
  for (const double x : {-60.0, 60.0}) {
    auto* sphere = new Sphere();
    sphere->radius = 40.0;
    sphere->divisionsTheta = sphere->divisionsPhi = 12;
    sphere->translation = Vector3(x, 20.0, -30.0);
    sample->addObject(sphere);
  }
  EXPECT_EQ(sample->generateRegions().code, ErrorNone);
  for (auto& entry : sample->regions) {
    const bool inside = entry.second->name.find("Inside") != std::string::npos;
    entry.second->color[0] = inside ? 0.0 : 1.0;
    entry.second->color[1] = inside ? 0.8 : 0.0;
    entry.second->color[2] = 0.0;
  }
  return sample;
}

TEST(SamplePreviews, ShowEverySphereFromOutsideInEveryView) {
  const auto sample = twoSpheres();
  struct Case {
    const char* name;
    int projection, axis;
    bool scanView;
  };
  const Case cases[] = {{"sample, perspective", 0, 0, false}, {"sample, flat along z", 1, 0, false},
                        {"sample, flat along y", 1, 1, false}, {"sample, flat along x", 1, 2, false},
                        {"scan points, along z", 1, 0, true},  {"scan points, along y", 1, 1, true},
                        {"scan points, along x", 1, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform camera;
    ScanPositions positions;
    OptionsMicroscope microscope;
    std::unique_ptr<COpenGLStatic> control;
    if (c.scanView)
      control = std::make_unique<COpenGLScanMicro>(sample.get(), &positions, &microscope, &camera);
    else
      control = std::make_unique<OpenGLSample>(&camera, sample.get(), nullptr);
    OffscreenSurface surface(240, 160);
    attach(*control, surface);
    camera.projectionMode = c.projection;
    camera.orthographicView = c.axis;
    camera.rotateAboutAxis(1, 1, 0, 40);  // the flat views do not follow the turn
    camera.eyeTranslation[2] = 400;
    camera.rotationCentre[1] = camera.rotationCentre[2] = 0;  // off the spheres' middles
    control->paint();
    const RgbImage picture = surface.image();
    keepPicture(picture, std::string("preview-sides-") + std::to_string(&c - cases) + ".bmp");
    EXPECT_GT(countColour(picture, 0, 200, 0, 120), 600);
    EXPECT_EQ(countColour(picture, 255, 0, 0, 120), 0);
  }
}

// A sphere of the most divisions a shape may have is drawn from a mesh of a preview's
// size, made once and again only when the sphere changes.
TEST(OpenGLSample, DrawsARoundObjectFromAMeshMadeOncePerChange) {
  quivex_sample sample;
  auto* sphere = new Sphere();
  sphere->radius = 50.0;
  sphere->divisionsTheta = sphere->divisionsPhi = 1100;  // 19.4 million triangles
  sample.addObject(sphere);
  ViewTransform camera;
  OpenGLSample control(&camera, &sample, nullptr);
  control.showObjects = true;
  control.showRegions = false;
  OffscreenSurface surface(200, 160);
  attach(control, surface);
  for (int i = 0; i < 3; ++i) control.paint();
  EXPECT_EQ(control.meshes().builds(), 1u);
  EXPECT_GT(countColour(surface.image(), 0, 255, 0, 120), 200 * 160 / 10);
  sphere->radius = 40.0;
  control.paint();
  control.paint();
  EXPECT_EQ(control.meshes().builds(), 2u);
}

TEST(COpenGLIntTheme, StripRunsFromTheFirstToTheLastStopColour) {
  std::map<int32_t, ThemeColour> stops = {{5, {1, 0, 0}}, {20, {0, 0, 1}}};
  COpenGLIntTheme control(&stops);
  OffscreenSurface surface(60, 300);
  attach(control, surface);
  control.paint();
  EXPECT_EQ(stops.size(), 4u);
  const RgbImage strip = surface.image();
  keepPicture(strip, "preview-theme.bmp");
  // The strip spans y = ±6.4 at z = -15 of a 45 degree view: about 255 of 300 rows.
  int top = -1, bottom = -1;
  for (int y = 0; y < strip.height; ++y) {
    const uint8_t* p = strip.pixel(30, y);
    if (p[0] + p[1] + p[2] > 0 && !(p[0] == 255 && p[1] == 255 && p[2] == 255)) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  ASSERT_GT(bottom - top, 200);
  const uint8_t* high = strip.pixel(30, top + 1);
  const uint8_t* low = strip.pixel(30, bottom - 1);
  EXPECT_LE(high[0], 3);
  EXPECT_GE(high[2], 252);
  EXPECT_GE(low[0], 252);
  EXPECT_LE(low[2], 3);

  std::map<int32_t, ThemeColour> none;
  COpenGLIntTheme empty(&none);
  attach(empty, surface);
  glClearColor(0.2f, 0.4f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const RgbImage before = surface.image();
  empty.paint();
  EXPECT_EQ(surface.image().pixels, before.pixels);
}

}  // namespace
