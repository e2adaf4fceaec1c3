#include "Displays/Display_Intensity.h"

#include <gtest/gtest.h>

#include <string>

#include "Displays/DisplayKind.h"
#include "Displays/IntensityImage.h"
#include "Options/DisplaySettings.h"
#include "Results/IntensityType.h"
#include "support/FakeIntensitySource.h"
#include "support/TempDir.h"

namespace {

// The drawing belongs to the OpenGL library; here only what the display holds.
class HeadlessIntensityDisplay : public Display_Intensity {
 public:
  using Display_Intensity::Display_Intensity;
  void draw(DrawTarget&) override {}
};

// A 3 x 2 raster of done points, x 0 to 20 and y 0 to 10.
class IntensityDisplayTest : public ::testing::Test {
 protected:
  IntensityDisplayTest() {
    settings.intensity.intensityType = IntensityBackscattered;
    settings.graph.normalize = 0;
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) {
        scan_point& p = scan.addPoint(10.0 * i, 10.0 * j, 0.0);
        p.state = ScanPointDone;
        p.electronsDone = 100;
        p.results.backscatteredCoefficient = 0.1 * (i + j);
      }
    image = std::make_unique<IntensityImage>(settings, scan, nullptr);
  }

  DisplaySettings settings;
  FakeIntensitySource scan;
  std::unique_ptr<IntensityImage> image;
};

}  // namespace

TEST_F(IntensityDisplayTest, CameraLooksAtTheScanAndTheSurfaceIsBuilt) {
  HeadlessIntensityDisplay display(&settings, image.get(), 640, 480);
  EXPECT_EQ(display.kind(), DisplayKind::IntensityScans);
  const ViewTransform& view = display.camera();
  EXPECT_EQ(view.projectionMode, 0);
  // Aimed at the middle of the map, x 0 to 20, y 0 to 10, heights 0 to 100 towards the
  // viewer, from near enough for it to fill the view, the eye moved right so that the
  // map stands left of the legend.
  EXPECT_EQ(view.rotationCentre[0], 10);
  EXPECT_EQ(view.rotationCentre[1], 5);
  EXPECT_DOUBLE_EQ(view.rotationCentre[2], -50 * image->largestHeight());
  EXPECT_GT(view.eyeTranslation[0], 0);
  EXPECT_GT(view.eyeTranslation[2], 20);
  EXPECT_LT(view.eyeTranslation[2], 60);

  TriangleList expected;
  image->buildSurfaceMesh(expected);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(display.surface().size(), expected.size());
  display.update();
  EXPECT_EQ(display.surface().size(), expected.size());  // rebuilt, not added to
}

// A scan stopped before its last column: the surface covers the rest, the camera the
// whole scan, so what is missing shows as missing.
TEST_F(IntensityDisplayTest, TheCameraTakesInPointsWithoutAResult) {
  for (auto& p : scan.points)
    if (p->position[0] == 20.0) p->state = ScanPointNew;
  image = std::make_unique<IntensityImage>(settings, scan, nullptr);
  HeadlessIntensityDisplay display(&settings, image.get(), 640, 480);
  ASSERT_FALSE(display.surface().empty());
  for (const auto& t : display.surface())
    for (const Vector3* p : {&t->p0, &t->p1, &t->p2}) EXPECT_LE(p->x, 10.0);
  EXPECT_EQ(display.camera().rotationCentre[0], 10);
  EXPECT_EQ(display.camera().rotationCentre[1], 5);
}

TEST_F(IntensityDisplayTest, ExportsAndClipboardGiveTheImageTable) {
  HeadlessIntensityDisplay display(&settings, image.get(), 640, 480);
  std::string table;
  image->writeText(table);
  std::string clipboard;
  display.copyDataToClipboard(clipboard);
  EXPECT_EQ(clipboard, table);

  TempDir dir;
  display.exportData(dir.file("map.txt"), '\n');
  EXPECT_EQ(readWholeFile(dir.file("map.txt")), table);
  display.exportData(dir.file("map.tif"), '*');
  const std::string byteOrder = readWholeFile(dir.file("map.tif")).substr(0, 2);
  EXPECT_TRUE(byteOrder == "II" || byteOrder == "MM") << byteOrder;
}

TEST(IntensityWheel, WholeNotchesZoomByTheStep) {
  struct Case {
    int delta;
    double distance;
  };
  const Case cases[] = {{60, 100}, {-119, 100}, {-120, 103.335}, {-240, 106.67}, {120, 96.665}, {250, 93.33}};
  for (const Case& c : cases) EXPECT_NEAR(intensityWheelDistance(100, c.delta, 6.67), c.distance, 1e-9) << c.delta;
}

// Unlike the 3-D displays' wheel, this one zooms wherever the pointer is.
TEST_F(IntensityDisplayTest, WheelZoomsOutsideTheViewToo) {
  HeadlessIntensityDisplay display(&settings, image.get(), 640, 480);
  display.camera().eyeTranslation[2] = 100;
  display.camera().wheelSensitivity = 6.67;
  display.OnMouseWheel(0, -240, {-5, -5}, {0, 0, 640, 480});
  EXPECT_NEAR(display.camera().eyeTranslation[2], 106.67, 1e-9);

  display.OnRButtonDown(MouseRightButton, 12, 34);
  EXPECT_EQ(display.lastMouse().x, 12);
  EXPECT_EQ(display.lastMouse().y, 34);
}
