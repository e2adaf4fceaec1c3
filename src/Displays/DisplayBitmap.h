#pragma once
// Pictures of displays: the captured image, its 24-bit BMP file, and the capture
// of an OpenGL picture read back from a surface.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class GLSurface;

// Rows top to bottom, each width x (red, green, blue).
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  RgbImage() = default;
  // White, like a cleared display.
  RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3, 0xFF) {}
  const uint8_t* pixel(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 3]; }
  uint8_t* pixel(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Bytes of one stored row: 3 per pixel, padded with zeros to a multiple of 4.
int bitmapRowBytes(int width);

// The whole BMP file: 54-byte header, then the rows from the bottom one up, each
// pixel as blue, green, red.
std::string bitmapFileBytes(const RgbImage& image);

// Writes the BMP file through a temporary file renamed over path; false when it could
// not be written (an existing file is then left as it was). A file that holds a
// simulation is refused before anything is written, judged as the file is written:
// quivex_error {5, simulationFileRefusal} is thrown (Base/SimulationFileRefusal).
bool writeBitmapFile(const std::string& path, const RgbImage& image);
// The same, saying on failure why in the system's words ("Permission denied").
bool writeBitmapFile(const std::string& path, const RgbImage& image, std::string& failure);

// The image from an OpenGL read-back of width x height RGBA bytes, whose row r counts
// from the bottom: it becomes image row height - 1 - r. Alpha is dropped.
RgbImage imageFromGLRows(const std::vector<uint8_t>& rgba, int width, int height);

// Draws through surface and reads the picture back before anything else can draw
// over it: nothing when the surface cannot be made current or read.
std::optional<RgbImage> renderAndCapture(GLSurface& surface, const std::function<void()>& draw);
