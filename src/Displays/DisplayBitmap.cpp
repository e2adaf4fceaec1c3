/*
 * Encodes an RgbImage as an uncompressed 24-bit BMP and writes it by replacing the target file. It
 * also turns an OpenGL RGBA read-back into a top-down RgbImage. renderAndCapture draws, reads back
 * and converts in one step.
 */
#include "Displays/DisplayBitmap.h"

#include <ostream>

#include "Base/SimulationFileRefusal.h"
#include "Displays/GLSurface.h"
#include "Platform/ReplaceFile.h"

namespace {

// 14 bytes of file header plus the 40-byte info header.
constexpr uint32_t kHeaderBytes = 54;
constexpr uint32_t kInfoHeaderBytes = 40;

// Little-endian, low byte first.
void putU16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void putU32(std::string& out, uint32_t value) {
  putU16(out, value & 0xFFFF);
  putU16(out, value >> 16);
}

}  // namespace

// Width 5: 15 bytes round up to 16.
int bitmapRowBytes(int width) { return (width * 3 + 3) / 4 * 4; }

std::string bitmapFileBytes(const RgbImage& image) {
  const uint32_t rowBytes = static_cast<uint32_t>(bitmapRowBytes(image.width));
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(image.height);
  std::string out;
  out.reserve(kHeaderBytes + imageBytes);
  out += "BM";
  // Total file size, for example 54 + 16 × 2 = 86 for a 5 x 2 image.
  putU32(out, kHeaderBytes + imageBytes);
  putU32(out, 0);
  // Offset of the pixel data, right after the headers.
  putU32(out, kHeaderBytes);
  putU32(out, kInfoHeaderBytes);
  putU32(out, static_cast<uint32_t>(image.width));
  // A positive height marks rows stored bottom-up, so the loop below starts at the last row.
  putU32(out, static_cast<uint32_t>(image.height));
  // One plane and 24 bits per pixel; then no compression, the pixel byte count, and four zero
  // fields.
  putU16(out, 1);
  putU16(out, 24);
  putU32(out, 0);
  putU32(out, imageBytes);
  for (int i = 0; i < 4; ++i) putU32(out, 0);
  // Per-row padding: 16 - 15 = 1 byte for width 5.
  const std::size_t padding = rowBytes - static_cast<uint32_t>(image.width) * 3;
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* rgb = image.pixel(x, y);
      // Stored as blue, green, red.
      out += static_cast<char>(rgb[2]);
      out += static_cast<char>(rgb[1]);
      out += static_cast<char>(rgb[0]);
    }
    out.append(padding, '\0');
  }
  return out;
}

bool writeBitmapFile(const std::string& path, const RgbImage& image) {
  std::string failure;
  return writeBitmapFile(path, image, failure);
}

bool writeBitmapFile(const std::string& path, const RgbImage& image, std::string& failure) {
  const std::string bytes = bitmapFileBytes(image);
  // The bytes are built in full before the file is touched, so the writer only copies them.
  return Platform::replaceFileContents(
      path, std::ios::binary,
      unlessSimulationFile(path, [&bytes](std::ostream& out) { out.write(bytes.data(), bytes.size()); }), failure);
}

RgbImage imageFromGLRows(const std::vector<uint8_t>& rgba, int width, int height) {
  RgbImage image(width, height);
  for (int r = 0; r < height; ++r) {
    // GL row r starts at r × width × 4 and goes to image row height - 1 - r; for example, with
    // height 3, row 0 becomes row 2.
    const uint8_t* source = &rgba[static_cast<std::size_t>(r) * width * 4];
    for (int x = 0; x < width; ++x) {
      uint8_t* target = image.pixel(x, height - 1 - r);
      target[0] = source[x * 4];
      target[1] = source[x * 4 + 1];
      target[2] = source[x * 4 + 2];
    }
  }
  return image;
}

std::optional<RgbImage> renderAndCapture(GLSurface& surface, const std::function<void()>& draw) {
  // The context must be current before drawing and reading back.
  if (!surface.makeCurrent()) return std::nullopt;
  draw();
  const int width = surface.width();
  const int height = surface.height();
  std::vector<uint8_t> rgba;
  // A zero size, a failed read or a short buffer all give nothing, so imageFromGLRows is only
  // called with a full buffer.
  if (width <= 0 || height <= 0 || !surface.readPixels(width, height, rgba) ||
      rgba.size() < static_cast<std::size_t>(width) * height * 4)
    return std::nullopt;
  return imageFromGLRows(rgba, width, height);
}
