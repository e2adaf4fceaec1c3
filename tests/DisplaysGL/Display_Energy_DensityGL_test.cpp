#include "Displays/gl/Display_Energy_DensityGL.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Displays/DisplayBitmap.h"
#include "Displays/GLSurface.h"
#include "Options/DisplaySettings.h"
#include "Options/OptionsDistributions.h"
#include "Options/simulation_options.h"
#include "Results/EnergyMatrix.h"
#include "Simulation/SwappableItemStruct.h"
#include "Simulation/simulation_.h"
#include "support/ScanPointTestSupport.h"
#include "support/TempDir.h"

namespace {

// An off-screen Mesa context over a byte buffer, current while it lives.
class OffscreenSurface : public GLSurface {
 public:
  OffscreenSurface(int width, int height)
      : width_(width), height_(height), buffer_(static_cast<size_t>(width) * height * 4) {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (context_) current_ = OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, width, height);
  }
  ~OffscreenSurface() override {
    if (context_) OSMesaDestroyContext(context_);
  }
  bool usable() const { return context_ && current_; }

  bool makeCurrent() override { return usable(); }
  void swapBuffers() override { glFinish(); }
  bool readPixels(int width, int height, std::vector<uint8_t>& rgba) override {
    rgba.resize(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return true;
  }
  int width() const override { return width_; }
  int height() const override { return height_; }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> buffer_;
  OSMesaContext context_ = nullptr;
  bool current_ = false;
};

}  // namespace

// A 10 x 10 x 10 matrix of zeros seen from the side: a black map from the left edge
// to 0.9 of the unit height's width, white beside it.
TEST(Display_Energy_DensityGL, FlatMapOfZerosIsBlackBesideWhite) {
  OffscreenSurface surface(640, 480);
  ASSERT_TRUE(surface.usable());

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
  EXPECT_TRUE(isBlack(100, 240));
  EXPECT_TRUE(isWhite(600, 240));
  // The last column of cells starts at 0.9: 0.9 / (640 / 480) of the width is x 432.
  EXPECT_TRUE(isBlack(428, 240));
  EXPECT_TRUE(isWhite(436, 240));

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
