/*
 * Tests the bitmap encoding and capture of display pictures. `bitmapFileBytes` writes a 54-byte
 * header, then the rows bottom-up, each pixel as blue, green, red, with each row padded to a
 * multiple of four bytes. `writeBitmapFile` writes that encoding to a path and reports failure.
 * `imageFromGLRows` turns an RGBA read-back, whose first row is the bottom, into a top-down RGB
 * image. `renderAndCapture` makes a surface current, runs the draw callback and reads the pixels
 * back, yielding nothing if either surface step fails.
 */
#include "Displays/DisplayBitmap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Displays/GLSurface.h"
#include "support/TempDir.h"

namespace {

// Copies four bytes at the offset into a 32-bit value in host byte order.
uint32_t u32At(const std::string& bytes, std::size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// Each channel encodes the pixel's position, so a swapped channel, row or column shows as a wrong
// value; e.g. pixel (2, 0) is red 2, green 102, blue 200.
RgbImage numberedImage(int width, int height) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      p[0] = static_cast<uint8_t>(10 * y + x);  // red
      p[1] = static_cast<uint8_t>(100 + x);     // green
      p[2] = static_cast<uint8_t>(200 + y);     // blue
    }
  return image;
}

}  // namespace

TEST(DisplayBitmap, OnePixelWideRowsArePaddedAndStoredBottomUp) {
  const std::string bytes = bitmapFileBytes(numberedImage(1, 2));
  const std::string expected =
      std::string("BM") + std::string("\x3E\0\0\0", 4) + std::string(4, '\0') + std::string("\x36\0\0\0", 4) +
      std::string("\x28\0\0\0", 4) + std::string("\x01\0\0\0", 4) + std::string("\x02\0\0\0", 4) +
      std::string("\x01\0\x18\0", 4) + std::string(4, '\0') + std::string("\x08\0\0\0", 4) + std::string(16, '\0') +
      // bottom row (y = 1) first: blue 201, green 100, red 10, one zero byte of padding
      std::string("\xC9\x64\x0A\0", 4) + std::string("\xC8\x64\x00\0", 4);
  EXPECT_EQ(bytes, expected);
}

TEST(DisplayBitmap, HeaderSizesFollowThePaddedRows) {
  struct Case {
    int width, height, rowBytes;
  };
  // Row bytes are width * 3 rounded up to four: 1 gives 3 then 4, 5 gives 15 then 16, 640 gives
  // 1920 with no padding, and 0 x 0 leaves only the header.
  for (const Case& c : {Case{1, 5, 4}, Case{4, 3, 12}, Case{5, 2, 16}, Case{640, 480, 1920}, Case{0, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(bitmapRowBytes(c.width), c.rowBytes);
    const std::string bytes = bitmapFileBytes(RgbImage(c.width, c.height));
    const uint32_t imageBytes = static_cast<uint32_t>(c.rowBytes * c.height);
    ASSERT_EQ(bytes.size(), 54u + imageBytes);
    EXPECT_EQ(u32At(bytes, 2), 54u + imageBytes);
    EXPECT_EQ(u32At(bytes, 18), static_cast<uint32_t>(c.width));
    EXPECT_EQ(u32At(bytes, 22), static_cast<uint32_t>(c.height));
    EXPECT_EQ(u32At(bytes, 34), imageBytes);
  }
}

TEST(DisplayBitmap, WidthOfFourNeedsNoPaddingAndKeepsPixelOrder) {
  const RgbImage image = numberedImage(4, 2);
  const std::string bytes = bitmapFileBytes(image);
  // Four pixels make 12 bytes per row with no padding, and two rows make 24.
  ASSERT_EQ(bytes.size(), 54u + 24u);
  // Second stored row is the top row (y = 0); its third pixel is x = 2.
  const std::size_t at = 54 + 12 + 2 * 3;
  EXPECT_EQ(static_cast<uint8_t>(bytes[at]), 200);     // blue
  EXPECT_EQ(static_cast<uint8_t>(bytes[at + 1]), 102);  // green
  EXPECT_EQ(static_cast<uint8_t>(bytes[at + 2]), 2);    // red
}

TEST(DisplayBitmap, WriteReplacesAFileAndFailsWithoutItsFolder) {
  TempDir dir;
  // The old file is longer than the new picture, so matching bytes afterwards shows it was
  // replaced, not overwritten in place.
  const std::string path = dir.write("picture.bmp", std::string(1000, 'x'));
  const RgbImage image = numberedImage(3, 3);
  ASSERT_TRUE(writeBitmapFile(path, image));
  EXPECT_EQ(readWholeFile(path), bitmapFileBytes(image));

  EXPECT_FALSE(writeBitmapFile(dir.file("missing/picture.bmp"), image));
  // A path that names a folder cannot be opened as a file, so the write fails.
  EXPECT_FALSE(writeBitmapFile(dir.path(), image));
}

TEST(DisplayBitmap, GLRowsAreFlippedAndAlphaDropped) {
  // 2 x 3 read-back; GL row 0 is the bottom of the picture.
  std::vector<uint8_t> rgba;
  // GL row r carries red 10r + x, green 50 + r, blue 90 + x and alpha 7, and must land in image
  // row 2 - r.
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 2; ++x)
      for (uint8_t v : {uint8_t(r * 10 + x), uint8_t(50 + r), uint8_t(90 + x), uint8_t(7)}) rgba.push_back(v);
  const RgbImage image = imageFromGLRows(rgba, 2, 3);
  // 2 * 3 pixels of three bytes each: the alpha bytes are gone.
  ASSERT_EQ(image.pixels.size(), 18u);
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 2; ++x) {
      const uint8_t* p = image.pixel(x, 2 - r);
      EXPECT_EQ(p[0], r * 10 + x);
      EXPECT_EQ(p[1], 50 + r);
      EXPECT_EQ(p[2], 90 + x);
    }
}

namespace {

// Stands in for a GL surface: `makeCurrent` and `readPixels` succeed or fail by the two flags, and
// each read records how many draws came before it.
class FakeSurface : public GLSurface {
 public:
  bool current = true;
  bool readable = true;
  int drawsBeforeRead = -1;
  int draws = 0;

  bool makeCurrent() override { return current; }
  void swapBuffers() override {}
  bool readPixels(int width, int height, std::vector<uint8_t>& rgba) override {
    drawsBeforeRead = draws;
    if (!readable) return false;
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    // GL row 0 is the bottom, so in the 2-high capture this byte appears at pixel (0, 1).
    rgba[0] = 255;  // bottom-left pixel red
    return true;
  }
  int width() const override { return 2; }
  int height() const override { return 2; }
};

}  // namespace

TEST(DisplayBitmap, RenderAndCaptureDrawsThenReadsBack) {
  FakeSurface surface;
  const auto capture = renderAndCapture(surface, [&] { ++surface.draws; });
  ASSERT_TRUE(capture.has_value());
  // Exactly one draw happened before the read, so drawing comes first and only once.
  EXPECT_EQ(surface.drawsBeforeRead, 1);
  EXPECT_EQ(capture->pixel(0, 1)[0], 255);
  EXPECT_EQ(capture->pixel(0, 0)[0], 0);

  FakeSurface noContext;
  noContext.current = false;
  // Without a current context the draw callback is never run.
  EXPECT_FALSE(renderAndCapture(noContext, [&] { ++noContext.draws; }).has_value());
  EXPECT_EQ(noContext.draws, 0);

  FakeSurface unreadable;
  unreadable.readable = false;
  EXPECT_FALSE(renderAndCapture(unreadable, [] {}).has_value());
}
