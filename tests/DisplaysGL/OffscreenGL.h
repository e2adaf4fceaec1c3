#pragma once
// An off-screen OpenGL surface through Mesa: the displays draw into it as into a
// window, and the tests read its pixels back. No X display needed.

#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Displays/Display.h"
#include "Displays/DisplayBitmap.h"
#include "Displays/GLSurface.h"

class OffscreenSurface : public GLSurface {
 public:
  OffscreenSurface(int width, int height)
      : width_(width), height_(height), buffer_(static_cast<std::size_t>(width) * height * 4) {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    EXPECT_NE(context_, nullptr);
    makeCurrent();
  }
  ~OffscreenSurface() override {
    if (!context_) return;
    // Mesa keeps a current context's shared state alive: release it first.
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    OSMesaDestroyContext(context_);
  }
  OffscreenSurface(const OffscreenSurface&) = delete;
  OffscreenSurface& operator=(const OffscreenSurface&) = delete;

  bool makeCurrent() override {
    return context_ && OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, width_, height_);
  }
  void swapBuffers() override {
    ++swaps;
    glFinish();
  }
  bool readPixels(int width, int height, std::vector<uint8_t>& rgba) override {
    glFinish();
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return true;
  }
  int width() const override { return width_; }
  int height() const override { return height_; }

  // The picture as it stands, rows from the top.
  RgbImage image() {
    std::vector<uint8_t> rgba;
    readPixels(width_, height_, rgba);
    return imageFromGLRows(rgba, width_, height_);
  }

  int swaps = 0;

 private:
  int width_;
  int height_;
  std::vector<uint8_t> buffer_;
  OSMesaContext context_ = nullptr;
};


// Pixels within tolerance of a colour.
inline int countColour(const RgbImage& image, int r, int g, int b, int tolerance = 40) {
  int count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.pixel(x, y);
      if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance)
        ++count;
    }
  return count;
}

inline int countNotWhite(const RgbImage& image) {
  return image.width * image.height - countColour(image, 255, 255, 255, 0);
}

// QUIVEX_KEEP_PICTURES=folder keeps a test's pictures there as BMP files, for a look.
inline void keepPicture(const RgbImage& image, const std::string& name) {
  if (const char* folder = std::getenv("QUIVEX_KEEP_PICTURES")) writeBitmapFile(std::string(folder) + "/" + name, image);
}

// A left-button drag of a 3-D display, through draw (which draws it and returns the
// picture): moving without a button leaves the picture alone, dragging from the
// pressed point changes it. Returns the dragged picture.
inline RgbImage expectLeftDragMovesTheCamera(Display& display, const std::function<RgbImage()>& draw) {
  const RgbImage before = draw();
  display.OnLButtonDown(MouseLeftButton, 100, 100);
  display.OnMouseMove(0, 300, 300);
  EXPECT_EQ(draw().pixels, before.pixels) << "moved without a button";
  display.OnMouseMove(MouseLeftButton, 140, 120);
  const RgbImage dragged = draw();
  EXPECT_NE(dragged.pixels, before.pixels) << "the drag did not move the camera";
  return dragged;
}
