#include "GL/Displays/Display_Energy_DensityGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "GL/Displays/OutlineFont.h"
#include "DisplaysGL/OffscreenGL.h"
#include "Options/DisplaySettings.h"
#include "Options/OptionsDistributions.h"
#include "Options/simulation_options.h"
#include "Results/EnergyMatrix.h"
#include "Simulation/SwappableItemStruct.h"
#include "Simulation/simulation_.h"
#include "support/ScanPointTestSupport.h"
#include "support/TempDir.h"

// A 10 x 10 x 10 matrix of zeros seen from the side: a black map from the left edge
// to 0.9 of the unit height's width, white beside it.
TEST(Display_Energy_DensityGL, FlatMapOfZerosIsBlackBesideWhite) {
  OffscreenSurface surface(640, 480);
  ASSERT_TRUE(surface.makeCurrent());

  sptest::PlainItemCreator creator;
  std::unique_ptr<simulation_> simulation(newSimulationHandle(nullptr, &creator));
  simulation_options& options = simulation->data().inForceOptions();
  options = sptest::cartesianGrid(10, 10, 10, 1.0, {0, 0, 0});
  options.energyByPosition.projection = ProjectionFlatXZ;
  options.energyByPosition.sumOverProjectedAxes = 1;
  SwappableItemStruct<scan_point> item(new scan_point(0, 0, 0, nullptr), 1, 1);
  item.get()->results.energyMatrix = ClonePtr<EnergyMatrix>(new EnergyMatrix(options, 0, 0, 0));
  ScanPointLock lock(nullptr, &item);
  DisplaySettings settings;
  Display_Energy_DensityGL display(simulation.get(), lock, &options, nullptr, nullptr, &settings, 640, 480, false);
  ASSERT_NE(display.matrix(), nullptr);

  DrawTarget target{nullptr, &surface};
  const std::optional<RgbImage> picture = renderAndCapture(surface, [&] { display.draw(target); });
  ASSERT_TRUE(picture);
  auto isBlack = [&](int x, int y) {
    const uint8_t* p = picture->pixel(x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
  };
  auto isWhite = [&](int x, int y) {
    const uint8_t* p = picture->pixel(x, y);
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
  };
  // The square map fills the height in the middle of the view: its unit square spans
  // columns 80 to 560, and the last column of cells starts at 0.9, column 512.
  EXPECT_TRUE(isWhite(76, 240));
  EXPECT_TRUE(isBlack(84, 240));
  EXPECT_TRUE(isBlack(84, 5));
  EXPECT_TRUE(isBlack(84, 400));
  EXPECT_TRUE(isBlack(508, 240));
  EXPECT_TRUE(isWhite(516, 240));
  EXPECT_TRUE(isWhite(600, 240));

  TempDir dir;
  ASSERT_TRUE(writeBitmapFile(dir.file("map.bmp"), *picture));
  EXPECT_EQ(std::filesystem::file_size(dir.file("map.bmp")), 921654u);
}

TEST(Display_Energy_DensityGL, NoSurfaceDrawsNothing) {
  sptest::PlainItemCreator creator;
  std::unique_ptr<simulation_> simulation(newSimulationHandle(nullptr, &creator));
  DisplaySettings settings;
  Display_Energy_DensityGL display(simulation.get(), ScanPointLock(), &simulation->data().inForceOptions(), nullptr,
                                   nullptr, &settings, 640, 480, false);
  DrawTarget target;
  display.draw(target);
  EXPECT_EQ(display.matrix(), nullptr);
}

namespace {

// Pixels whose blue leads red and green clearly, and how many shades of blue they
// take: a lit surface is not one flat colour.
struct BluePixels {
  int count = 0;
  std::size_t shades = 0;
};

BluePixels bluePixels(const RgbImage& image) {
  BluePixels blue;
  std::set<int> shades;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.pixel(x, y);
      if (p[2] > 60 && p[2] > p[0] + 50 && p[2] > p[1] + 50) {
        ++blue.count;
        shades.insert(p[2]);
      }
    }
  blue.shades = shades.size();
  return blue;
}

// One scan point's matrix in the 3-D mode, inside a 200 nm box sample of 100 nm depth.
class EnergySurfacePicture : public ::testing::Test {
 protected:
  EnergySurfacePicture()
      : surface(640, 480),
        simulation(newSimulationHandle(nullptr, &creator)),
        options(simulation->data().inForceOptions()),
        sample(sptest::boxSample({sptest::Box{{-100, -100, 0}, {100, 100, 100}, 1, 2}})),
        item(new scan_point(0, 0, 0, nullptr), 1, 1) {
    mainViewFont().build(1, 255);
    options = sptest::cartesianGrid(10, 10, 10, 20.0, {-100, -100, 0});
    options.energyByPosition.projection = ProjectionSum;
    options.energyByPosition.visibleEnergyFraction = 0.5;
  }
  ~EnergySurfacePicture() override { mainViewFont().release(); }

  void show(EnergyMatrix* matrix) {
    item.get()->results.energyMatrix = ClonePtr<EnergyMatrix>(matrix);
    display = std::make_unique<Display_Energy_DensityGL>(simulation.get(), ScanPointLock(nullptr, &item), &options,
                                                         sample.get(), nullptr, &settings, 640, 480, false);
  }
  // A ball of energy in the middle of the grid, fading outwards.
  EnergyMatrix* blob() {
    auto* matrix = new EnergyMatrix(options, 0, 0, 0);
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j)
        for (int k = 0; k < 10; ++k)
          matrix->voxels.at(i, j, k) = std::max(0.0, 4.0 - std::hypot(i - 4.5, j - 4.5, k - 4.5));
    return matrix;
  }
  RgbImage draw() {
    DrawTarget target{nullptr, &surface};
    display->draw(target);
    return surface.image();
  }

  OffscreenSurface surface;
  sptest::PlainItemCreator creator;
  std::unique_ptr<simulation_> simulation;
  simulation_options& options;
  std::unique_ptr<quivex_sample> sample;
  SwappableItemStruct<scan_point> item;
  DisplaySettings settings;
  std::unique_ptr<Display_Energy_DensityGL> display;
};

}  // namespace

// The level surface of a ball of energy: blue, shaded by the light, inside the sample.
TEST_F(EnergySurfacePicture, BallOfEnergyDrawsALitBlueSurface) {
  show(blob());
  ASSERT_FALSE(display->shown().isoSurface.empty());
  const RgbImage withSample = draw();
  settings.display.sampleColouring = SampleInvisible;
  const RgbImage picture = draw();
  keepPicture(withSample, "energy-surface-in-sample.bmp");
  keepPicture(picture, "energy-surface.bmp");
  const BluePixels blue = bluePixels(picture);
  EXPECT_GT(blue.count, 2000);
  EXPECT_GT(blue.shades, 10u);
  EXPECT_NE(withSample.pixels, picture.pixels);
  EXPECT_EQ(surface.swaps, 2);
}

// Only Cartesian matrices have a level surface: a cylinder shows the axes alone.
TEST_F(EnergySurfacePicture, CylindricMatrixDrawsNoSurface) {
  auto* rings = new EnergyMatrix;
  rings->layout = GridCylindric;
  rings->nx = 1;
  rings->ny = 4;
  rings->nz = 5;
  rings->radius = 50;
  rings->size[2] = 100;
  rings->zero();
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 5; ++k) rings->voxels.at(0, j, k) = 1.0 + j;
  show(rings);
  settings.display.sampleColouring = SampleInvisible;
  const RgbImage picture = draw();
  EXPECT_TRUE(display->shown().isoSurface.empty());
  EXPECT_EQ(bluePixels(picture).count, 0);
  EXPECT_GT(countColour(picture, 0, 0, 0), 500) << "no axes";
}

TEST_F(EnergySurfacePicture, DraggingAndTheWheelMoveTheCamera) {
  show(blob());
  const RgbImage rotated = expectLeftDragMovesTheCamera(*display, [this] { return draw(); });

  const double distance = display->camera().eyeTranslation[2];
  display->OnMouseWheel(0, 120, {10, 10}, {0, 0, 640, 480});
  EXPECT_NEAR(display->camera().eyeTranslation[2], distance * (1 - 6.67 / 200), 1e-9);
  EXPECT_NE(draw().pixels, rotated.pixels);
  display->OnMouseWheel(0, 120, {700, 10}, {0, 0, 640, 480});  // outside the view
  EXPECT_NEAR(display->camera().eyeTranslation[2], distance * (1 - 6.67 / 200), 1e-9);
}
