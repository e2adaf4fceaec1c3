// The intensity map drawn off screen from a small raster: the surface coloured by the
// scale, the legend, the grey scale, the wire frame, flat data and the mouse.

#include "GL/Displays/Display_IntensityGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Displays/IntensityImage.h"
#include "GL/Displays/OutlineFont.h"
#include "DisplaysGL/OffscreenGL.h"
#include "Options/DisplaySettings.h"
#include "Results/IntensityType.h"
#include "Geometry/CTriangle.h"
#include "support/FakeIntensitySource.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

bool isGrey(const uint8_t* p) { return std::abs(p[0] - p[1]) <= 2 && std::abs(p[1] - p[2]) <= 2; }

// Blue, green or red: the channel that leads the other two clearly.
int leadingChannel(const uint8_t* p) {
  for (int c = 0; c < 3; ++c)
    if (p[c] > 120 && p[c] > p[(c + 1) % 3] + 60 && p[c] > p[(c + 2) % 3] + 60) return c;
  return -1;
}

RgbImage cropped(const RgbImage& image, int left, int top, int width, int height) {
  RgbImage part(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) std::copy_n(image.pixel(left + x, top + y), 3, part.pixel(x, y));
  return part;
}

// Pixels left of the legend whose leading channel is c.
int surfacePixelsLedBy(const RgbImage& image, int c) {
  int count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width * 2 / 3; ++x)
      if (leadingChannel(image.pixel(x, y)) == c) ++count;
  return count;
}

// A 4 x 3 raster of done points, x 0 to 30 and y 0 to 20 nm, under a scale running
// from blue through green to red.
class IntensityMapPicture : public ::testing::Test {
 protected:
  IntensityMapPicture() : surface(kWidth, kHeight) {
    mainViewFont().build(1, 255);
    settings.intensity.intensityType = IntensityBackscattered;
    settings.intensity.autoscaleMaximum = 1;
    settings.intensity.autoscaleMinimum = 1;
    settings.graph.normalize = 0;
    OptionsIntensityTheme& theme = settings.intensity.theme;
    theme.destroyColorStops();
    theme.colourStops[0] = {0.0, 0.0, 1.0};
    theme.colourStops[16] = {0.0, 1.0, 0.0};
    theme.colourStops[31] = {1.0, 0.0, 0.0};
  }
  ~IntensityMapPicture() override { mainViewFont().release(); }

  // Backscattered counts (the map's values without normalising) of value(i, j) at
  // (10 i, 10 j).
  void raster(const std::function<int(int, int)>& value) {
    display.reset();
    image.reset();
    scan = std::make_unique<FakeIntensitySource>();
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 4; ++i) {
        scan_point& p = scan->addPoint(10.0 * i, 10.0 * j, 0.0);
        p.state = ScanPointDone;
        p.electronsDone = 100;
        p.results.backscatteredCount = value(i, j);
      }
    image = std::make_unique<IntensityImage>(settings, *scan, nullptr);
    display = std::make_unique<Display_IntensityGL>(&settings, image.get(), kWidth, kHeight);
  }
  RgbImage draw() {
    DrawTarget target{nullptr, &surface};
    display->draw(target);
    return surface.image();
  }

  OffscreenSurface surface;
  DisplaySettings settings;
  std::unique_ptr<FakeIntensitySource> scan;
  std::unique_ptr<IntensityImage> image;
  std::unique_ptr<Display_IntensityGL> display;
};

// The legend's projection puts the bar's centre at x 486.6 and its ends at rows 66.2
// and 413.8 of a 640 x 480 view, the black frame 1.5 rows beyond.
TEST_F(IntensityMapPicture, SurfaceColouredByHeightAndTheLegend) {
  raster([](int i, int j) { return i + 2 * j; });
  const RgbImage picture = draw();
  keepPicture(picture, "intensity-map.bmp");
  EXPECT_EQ(surface.swaps, 1);
  EXPECT_EQ(image->minimumValue(), 0);
  EXPECT_EQ(image->maximumValue(), 7);
  for (int c : {0, 1, 2}) EXPECT_GT(surfacePixelsLedBy(picture, c), 100) << "channel " << c;

  EXPECT_EQ(countColour(cropped(picture, 486, 65, 1, 1), 0, 0, 0, 10), 1) << "frame above the bar";
  EXPECT_EQ(countColour(cropped(picture, 486, 414, 1, 1), 0, 0, 0, 10), 1) << "frame below the bar";
  EXPECT_EQ(leadingChannel(picture.pixel(486, 405)), 2);  // bottom: blue
  EXPECT_EQ(leadingChannel(picture.pixel(486, 240)), 1);
  EXPECT_EQ(leadingChannel(picture.pixel(486, 75)), 0);  // top: red
  // The limits' labels right of the bar, "7.00" at the top and "0.00" at the bottom.
  EXPECT_GT(countColour(cropped(picture, 500, 35, 60, 35), 0, 0, 0, 10), 40);
  EXPECT_GT(countColour(cropped(picture, 500, 382, 60, 35), 0, 0, 0, 10), 40);
}

TEST_F(IntensityMapPicture, BlackAndWhiteDrawsGreysOnly) {
  raster([](int i, int j) { return i + 2 * j; });
  settings.intensity.scaleColouring = ScaleBlackAndWhite;
  const RgbImage picture = draw();
  keepPicture(picture, "intensity-grey.bmp");
  std::set<int> levels;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = picture.pixel(x, y);
      ASSERT_TRUE(isGrey(p)) << x << ", " << y;
      if (x < kWidth * 2 / 3) levels.insert(p[0]);
    }
  EXPECT_GT(levels.size(), 10u);
}

TEST_F(IntensityMapPicture, WireFrameAddsDarkLines) {
  raster([](int i, int j) { return i + 2 * j; });
  const RgbImage plain = draw();
  settings.display.sampleColouring = SampleWireFrame;
  const RgbImage wired = draw();
  keepPicture(wired, "intensity-wire.bmp");
  EXPECT_EQ(countColour(plain, 77, 77, 77, 20), 0);
  EXPECT_GT(countColour(wired, 77, 77, 77, 20), 100);
}

// Data without a range: every height 0, the whole surface in the scale's first colour,
// and a zero maximum still gives the camera some depth.
TEST_F(IntensityMapPicture, DataWithoutRangeDrawsTheBottomColour) {
  struct Case {
    const char* name;
    int value;  // -1: i + 2 j
    bool autoscale;
    int32_t mode;
  };
  const Case cases[] = {{"constant", 3, true, IntensityProjection},
                        {"all zero", 0, true, IntensityProjection},
                        {"all zero, flat", 0, true, IntensityFlat},
                        {"user Max = Min", -1, false, IntensityProjection}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.intensity.autoscaleMaximum = settings.intensity.autoscaleMinimum = c.autoscale;
    settings.intensity.scaleMaximum = settings.intensity.scaleMinimum = 2.0f;
    settings.intensity.displayMode = c.mode;
    raster([&](int i, int j) { return c.value < 0 ? i + 2 * j : c.value; });
    const RgbImage picture = draw();
    keepPicture(picture, std::string("intensity-no-range-") + std::to_string(&c - cases) + ".bmp");
    EXPECT_EQ(image->largestHeight(), 0.0);
    for (const auto& t : display->surface())
      for (const Vector3* p : {&t->p0, &t->p1, &t->p2}) ASSERT_TRUE(std::isfinite(p->z));
    EXPECT_GT(surfacePixelsLedBy(picture, 2), 100);
    EXPECT_EQ(surfacePixelsLedBy(picture, 1), 0);
    EXPECT_EQ(surfacePixelsLedBy(picture, 0), 0);
  }
}

// Hues of the saturated pixels, in bins of 15 degrees that hold at least 20 pixels.
int hueCount(const RgbImage& image, int right) {
  std::vector<int> bins(24, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < right; ++x) {
      const uint8_t* p = image.pixel(x, y);
      const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
      const double high = std::max({r, g, b}), low = std::min({r, g, b}), chroma = high - low;
      if (high < 0.2 || chroma < 0.3 * high) continue;
      double hue = high == r ? std::fmod((g - b) / chroma + 6, 6.0) : high == g ? (b - r) / chroma + 2 : (r - g) / chroma + 4;
      ++bins[static_cast<int>(hue * 4) % 24];
    }
  return static_cast<int>(std::count_if(bins.begin(), bins.end(), [](int n) { return n >= 20; }));
}

// A 7 x 7 raster as a new user first sees it, in "Projection" and in "Flat": the map
// fills the view left of the legend, in the colours of a rainbow.
TEST_F(IntensityMapPicture, MapFillsTheViewInTheRainbowOfANewUser) {
  settings.intensity.theme = DisplaySettings().intensity.theme;
  for (const int32_t mode : {IntensityProjection, IntensityFlat}) {
    SCOPED_TRACE(mode);
    settings.intensity.displayMode = mode;
    display.reset();
    image.reset();
    scan = std::make_unique<FakeIntensitySource>();
    for (int j = 0; j < 7; ++j)
      for (int i = 0; i < 7; ++i) {
        scan_point& p = scan->addPoint(20.0 * i - 60, 20.0 * j - 60, 0.0);
        p.state = ScanPointDone;
        p.electronsDone = 100;
        p.results.backscatteredCount = 100 - (i - 3) * (i - 3) - (j - 3) * (j - 3) * 2;
      }
    image = std::make_unique<IntensityImage>(settings, *scan, nullptr);
    display = std::make_unique<Display_IntensityGL>(&settings, image.get(), kWidth, kHeight);
    const RgbImage picture = draw();
    keepPicture(picture, "intensity-raster-" + std::to_string(mode) + ".bmp");
    // The legend's bar stands at column 478: the map lies left of it.
    int inked = 0, top = kHeight, bottom = -1, left = kWidth, right = -1;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < 470; ++x)
        if (countColour(cropped(picture, x, y, 1, 1), 255, 255, 255, 0) == 0) {
          ++inked;
          top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
        }
    // Flat, the square map fills the height; in "Projection" it is seen at a slant from
    // where its whole dome shows, so it covers less.
    const bool flat = mode == IntensityFlat;
    EXPECT_GT(inked, 470 * kHeight * (flat ? 0.75 : 0.2));
    EXPECT_GT(bottom - top + 1.0, (flat ? 0.85 : 0.6) * kHeight);
    EXPECT_NEAR((left + right) / 2.0, 235, flat ? 15 : 40);
    EXPECT_GT(hueCount(picture, 470), 8);
  }
}

// A 5 x 5 raster seen "Flat", once whole and once with its middle point taken out (as
// the scan tools' "Delete" leaves it): the map keeps its outline, and where the point
// is missing the background shows through.
TEST_F(IntensityMapPicture, PlaceWithoutAPointShowsThroughTheMap) {
  settings.intensity.displayMode = IntensityFlat;
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole" : "middle point taken out");
    display.reset();
    image.reset();
    scan = std::make_unique<FakeIntensitySource>();
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 5; ++i) {
        if (!whole && i == 2 && j == 2) continue;
        scan_point& p = scan->addPoint(10.0 * i, 10.0 * j, 0.0);
        p.state = ScanPointDone;
        p.electronsDone = 100;
        p.results.backscatteredCount = i + j;
      }
    image = std::make_unique<IntensityImage>(settings, *scan, nullptr);
    display = std::make_unique<Display_IntensityGL>(&settings, image.get(), kWidth, kHeight);
    const RgbImage picture = draw();
    keepPicture(picture, whole ? "intensity-whole.bmp" : "intensity-hole.bmp");
    // The map's extent left of the legend, and the blank pixels in its middle fifth.
    int top = kHeight, bottom = -1, left = kWidth, right = -1;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < 470; ++x)
        if (countColour(cropped(picture, x, y, 1, 1), 255, 255, 255, 0) == 0)
          top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
    ASSERT_GT(right - left, 200);
    ASSERT_GT(bottom - top, 200);
    const int w = (right - left) / 5, h = (bottom - top) / 5;
    const int blank = countColour(cropped(picture, left + 2 * w, top + 2 * h, w, h), 255, 255, 255, 0);
    if (whole)
      EXPECT_EQ(blank, 0);
    else
      EXPECT_GT(blank, w * h / 3);
  }
}

TEST_F(IntensityMapPicture, DraggingMovesTheCamera) {
  raster([](int i, int j) { return i + 2 * j; });
  expectLeftDragMovesTheCamera(*display, [this] { return draw(); });
}

}  // namespace
