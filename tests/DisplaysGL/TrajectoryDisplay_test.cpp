// The trajectory display drawn off screen: the gold-sphere line scan run for real,
// its picture saved through the display-picture path, the mouse changing the view,
// and a scene probed pixel by pixel (legend bands).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Displays/DisplayAction.h"
#include "Displays/TrajectoryScene.h"
#include "GL/Displays/Display_Trajectories.h"
#include "GL/Displays/OutlineFont.h"
#include "DisplaysGL/OffscreenGL.h"
#include "Options/DisplaySettings.h"
#include "Options/OptionsRuntime.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/SimulatorTestSupport.h"
#include "support/TestProgramDir.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/simulation_impl.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

namespace fs = std::filesystem;

const std::string& kProgramDir = useTestProgramDirectoryWithData();

ScanPointLock lockScanPoint(simulation_& simulation, int index) {
  auto* swapping = dynamic_cast<SwappingSimulation*>(&simulation);
  if (!swapping) return ScanPointLock();
  auto it = swapping->container().begin();
  for (int i = 0; i < index && it != swapping->container().end(); ++i) ++it;
  if (it == swapping->container().end()) return ScanPointLock();
  return swapping->container().lock(it.item());
}

// Pixels of the energy ramp's ends, left of the legend: the dark blue of slow
// electrons, the reds and oranges of fast ones.
int rampPixels(const RgbImage& image) {
  int count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width * 3 / 4; ++x) {
      const uint8_t* p = image.pixel(x, y);
      if ((p[0] > 200 && p[1] < 180 && p[2] < 60) || (p[0] < 40 && p[1] < 120 && p[2] > 120)) ++count;
    }
  return count;
}

// The gold sphere's line scan, run with few electrons and its trajectories kept.
class GoldSphereDisplay : public simtest::Simulator {
 protected:
  void SetUp() override {
    simtest::Simulator::SetUp();
    const std::string example = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/gold_sphere_linescan.sim";
    ASSERT_TRUE(fs::exists(example)) << example << " (built by the examples target)";
    if (!fs::is_directory(kProgramDir + "/Tabulated")) GTEST_SKIP() << "physical data not built";
    simulator_ = std::make_unique<quivex_simulator>(&ui, true);
    simulator_->runtimeOptions().keepTrajectoriesMode = KeepAll;
    SimulatorFactory<quivex_simulator> factory(*simulator_);
    std::vector<simulation_*> opened;
    quivex_simulator_rw(factory).open(example, ".sim", opened);
    ASSERT_EQ(opened.size(), 1u);
    run_ = simtest::SimulationPtr(opened[0], simtest::SimulationDeleter{simulator_.get()});
    run_->data().definedOptions().microscope.electronCount = 150;
    run_->applyDefinedSettings();
    ASSERT_EQ(simulator_->runSimulation(run_.get()).code, ErrorNone);
    ASSERT_TRUE(simtest::leavesTheLauncher(*simulator_));
    ASSERT_EQ(run_->getState(), SimulationFinished);
  }
  void TearDown() override {
    run_.reset();
    simulator_.reset();
    simtest::Simulator::TearDown();
  }

  std::unique_ptr<quivex_simulator> simulator_;
  simtest::SimulationPtr run_{nullptr, simtest::SimulationDeleter{nullptr}};
};

TEST_F(GoldSphereDisplay, ExportedPictureShowsTheSampleAndColouredTrajectories) {
  OffscreenSurface surface(640, 480);
  ASSERT_TRUE(mainViewFont().build(1, 255));
  DisplaySettings settings;
  settings.display.sampleColouring = SampleByRegion;
  settings.display.trajectoryColouring = TrajectoryByEnergy;
  settings.display.displayValue1 = 1;  // axes
  settings.display.displayValue2 = 1;  // legend
  const ScanPointLock point = lockScanPoint(*run_, 10);
  ASSERT_TRUE(point);
  ASSERT_FALSE(point->keptTrajectories.empty());
  Display_Trajectories display(&settings, run_.get(), point, &simulator_->runtimeOptions(), 640, 480);
  DrawTarget target{nullptr, &surface};

  const std::optional<RgbImage> capture = renderAndCapture(surface, [&] { display.draw(target); });
  ASSERT_TRUE(capture);
  // Saved as "Export Display" saves it, and read back from the file.
  TempDir dir;
  const std::string path = dir.path() + "/trajectories.bmp";
  ASSERT_TRUE(saveDisplayPicture(capture, {[&] { return std::optional<std::string>(path); },
                                           [](const std::string& text, const std::string&) { FAIL() << text; }}));
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  ASSERT_EQ(bytes.str(), bitmapFileBytes(*capture));

  const RgbImage& image = *capture;
  EXPECT_GT(countNotWhite(image), image.width * image.height / 50) << "blank picture";
  EXPECT_GT(rampPixels(image), 200);

  // Zoomed in by the wheel onto the sphere, which the whole-substrate view shows as a
  // dot; the scale turned off as the toolbox does.
  settings.display.displayValue1 = 0;
  for (int notch = 0; notch < 165; ++notch) display.OnMouseWheel(0, 120, {1, 1}, {0, 0, 640, 480});
  const std::optional<RgbImage> close = renderAndCapture(surface, [&] { display.draw(target); });
  ASSERT_TRUE(close);
  EXPECT_GT(countNotWhite(*close), close->width * close->height / 20) << "blank picture";
  EXPECT_GT(rampPixels(*close), 500);
  EXPECT_NE(close->pixels, image.pixels);
  keepPicture(image, "trajectories-gold-sphere-whole.bmp");
  keepPicture(*close, "trajectories-gold-sphere.bmp");
}

// Heights of the dark blobs of a picture the size of glyphs: the axis lines, long or
// crossing, make larger ones and are left out, as are dashes and points.
std::vector<int> glyphHeights(const RgbImage& image) {
  const int w = image.width, h = image.height;
  std::vector<int> label(static_cast<std::size_t>(w) * h, 0);
  auto dark = [&](int x, int y) { return image.pixel(x, y)[0] < 100 && image.pixel(x, y)[2] < 100; };
  std::vector<int> heights;
  for (int y0 = 0; y0 < h; ++y0)
    for (int x0 = 0; x0 < w; ++x0) {
      if (!dark(x0, y0) || label[y0 * w + x0]) continue;
      int top = y0, bottom = y0, left = x0, right = x0;
      std::vector<std::pair<int, int>> stack{{x0, y0}};
      label[y0 * w + x0] = 1;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || label[ny * w + nx] || !dark(nx, ny)) continue;
            label[ny * w + nx] = 1;
            stack.push_back({nx, ny});
          }
      }
      const int bh = bottom - top + 1, bw = right - left + 1;
      if (bh >= 5 && bh <= 60 && bw <= 40) heights.push_back(bh);
    }
  return heights;
}

int median(std::vector<int> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The axis labels keep their size on the screen, whether the whole substrate is seen or
// the view is zoomed ten times, in a small and a large view.
TEST_F(GoldSphereDisplay, AxisLabelsKeepTheirScreenSizeAtEveryZoom) {
  DisplaySettings settings;
  settings.display.sampleColouring = SampleInvisible;
  settings.display.trajectoryColouring = TrajectoryInvisible;
  settings.display.collisionDisplay = 0;
  settings.display.displayValue1 = 1;
  settings.display.displayValue2 = 0;
  const ScanPointLock point = lockScanPoint(*run_, 10);
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1000, 700}}) {
    SCOPED_TRACE(h);
    OffscreenSurface surface(w, h);
    ASSERT_TRUE(mainViewFont().build(1, 255));
    DrawTarget target{nullptr, &surface};
    Display_Trajectories display(&settings, run_.get(), point, &simulator_->runtimeOptions(), w, h);
    display.draw(target);
    const RgbImage whole = surface.image();
    display.camera().eyeTranslation[2] /= 10;
    display.draw(target);
    const RgbImage zoomed = surface.image();
    keepPicture(whole, "axes-" + std::to_string(h) + "-whole.bmp");
    keepPicture(zoomed, "axes-" + std::to_string(h) + "-zoomed.bmp");
    const std::vector<int> a = glyphHeights(whole), b = glyphHeights(zoomed);
    // Several labels of several glyphs each.
    ASSERT_GT(a.size(), 30u);
    ASSERT_GT(b.size(), 30u);
    // Digits about 0.7 em high, the em a thirtieth of the height, 11 to 20 pixels.
    const int expected = static_cast<int>(std::lround(0.72 * std::clamp(0.032 * h, 11.0, 20.0)));
    EXPECT_NEAR(median(a), expected, 2);
    EXPECT_NEAR(median(b), expected, 2);
    mainViewFont().release();
  }
}

// The sample's substrate seen from every side: "Flat" pressed once looks down on its
// surface, twice and three times along it, where the substrate shows as its section.
TEST_F(GoldSphereDisplay, TheSubstrateShowsFromEverySide) {
  OffscreenSurface surface(320, 240);
  DisplaySettings settings;
  settings.display.sampleColouring = SampleGray;
  settings.display.sampleOpacity = 1.0f;
  settings.display.trajectoryColouring = TrajectoryInvisible;
  settings.display.collisionDisplay = 0;
  settings.display.displayValue1 = 0;
  settings.display.displayValue2 = 0;
  Display_Trajectories display(&settings, run_.get(), ScanPointLock(), &simulator_->runtimeOptions(), 320, 240);
  DrawTarget target{nullptr, &surface};
  auto greyShare = [&] {
    display.draw(target);
    const RgbImage image = surface.image();
    int grey = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* p = image.pixel(x, y);
        if (p[0] < 235 && std::abs(p[0] - p[1]) < 8 && std::abs(p[1] - p[2]) < 8) ++grey;
      }
    keepPicture(image, "substrate-" + std::to_string(display.camera().projectionMode) + "-" +
                           std::to_string(display.camera().orthographicView) + ".bmp");
    return static_cast<double>(grey) / (image.width * image.height);
  };
  // Close enough for the substrate, 20 um wide, to take half the view's height.
  display.camera().eyeTranslation[2] = 40000;
  display.camera().projectionMode = 1;
  for (const int axis : {0, 1, 2}) {
    SCOPED_TRACE(axis);
    display.camera().orthographicView = axis;
    EXPECT_GT(greyShare(), axis == 0 ? 0.15 : 0.08);
  }
  // The section takes the pan centre's plane: moved beyond the box, nothing is cut.
  display.camera().orthographicView = 1;
  display.camera().rotationCentre[1] = 1e9;
  EXPECT_LT(greyShare(), 0.01);
}

TEST_F(GoldSphereDisplay, DraggingAndTheWheelChangeThePicture) {
  OffscreenSurface surface(320, 240);
  DisplaySettings settings;
  const ScanPointLock point = lockScanPoint(*run_, 10);
  Display_Trajectories display(&settings, run_.get(), point, &simulator_->runtimeOptions(), 320, 240);
  DrawTarget target{nullptr, &surface};
  display.draw(target);
  const RgbImage before = surface.image();
  EXPECT_EQ(surface.swaps, 1);

  display.OnLButtonDown(MouseLeftButton, 100, 100);
  display.OnMouseMove(MouseLeftButton, 140, 120);  // rotates (left-button mode)
  display.draw(target);
  const RgbImage rotated = surface.image();
  EXPECT_NE(rotated.pixels, before.pixels);

  const double distance = display.camera().eyeTranslation[2];
  display.OnMouseWheel(0, 120, {10, 10}, {0, 0, 320, 240});
  EXPECT_NEAR(display.camera().eyeTranslation[2], distance * (1 - 6.67 / 200), 1e-9);
  display.draw(target);
  const RgbImage zoomed = surface.image();
  EXPECT_NE(zoomed.pixels, rotated.pixels);

  // The compiled trajectories follow the options: hidden ones leave the sample alone.
  settings.display.trajectoryColouring = TrajectoryInvisible;
  display.draw(target);
  const RgbImage hidden = surface.image();
  EXPECT_NE(hidden.pixels, zoomed.pixels);
  settings.display.trajectoryColouring = TrajectorySolidBlue;
  display.update();
  display.draw(target);
  EXPECT_EQ(surface.image().pixels, zoomed.pixels);
}

}  // namespace
