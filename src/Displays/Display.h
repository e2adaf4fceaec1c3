#pragma once
// The base of every result display of the main view, and the empty display shown
// when nothing is selected. A display draws through the view's 2-D canvas or its
// OpenGL surface, rebuilds its data, exports and copies it, and takes the mouse.

#include <string>

#include "Displays/Canvas2D.h"
#include "Options/ViewTransform.h"

class DisplaySettings;
class GLSurface;

// What the view offers a display to draw into. gl is null when the view has no
// usable OpenGL context; 2-D displays still draw then.
struct DrawTarget {
  Canvas2D* canvas = nullptr;
  GLSurface* gl = nullptr;
  // The part of the view another window lies over (the display toolbox docked in its
  // corner), in pixels from its top-left corner; empty when none. Legends keep clear.
  PixelRect covered{};
};

// The flags passed with mouse events.
enum MouseFlag : unsigned {
  MouseLeftButton = 0x1,
  MouseRightButton = 0x2,
  MouseShift = 0x4,
  MouseControl = 0x8,
  MouseMiddleButton = 0x10,
};

class Display {
 public:
  // settings belongs to the view and outlives the display. The camera starts reset.
  // width and height are the view's client size in pixels.
  Display(int kind, DisplaySettings* settings, int width = 0, int height = 0)
      : kind_(kind), settings_(settings), width_(width), height_(height) {}
  virtual ~Display() = default;
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  virtual void draw(DrawTarget& target) = 0;
  // Rebuilds the drawable data from the results.
  virtual void update() {}
  // code '\n' writes text, '*' a TIFF image.
  virtual void exportData(const std::string& /*path*/, char /*code*/) {}
  // Puts the data as text into the clipboard text; the view's action has emptied
  // the clipboard before and sets the text after, so a display without data leaves
  // the clipboard empty.
  virtual void copyDataToClipboard(std::string& /*clipboardText*/) {}
  // Why the data cannot be exported or copied (they would be too large), with the
  // counts; empty when they can.
  virtual std::string dataRefusal() const { return std::string(); }
  // The display's own options dialog; true when something changed.
  virtual bool editOptions() { return false; }
  // Fits scales or camera to the data.
  virtual void autoScale() {}
  virtual void OnLButtonDown(unsigned /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnLButtonUp(unsigned /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnRButtonDown(unsigned /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnRButtonUp(unsigned /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnMouseMove(unsigned /*flags*/, int /*x*/, int /*y*/) {}
  // point and viewRect are in the same coordinate space.
  virtual void OnMouseWheel(unsigned /*flags*/, int /*delta*/, PixelPoint /*point*/, const PixelRect& /*viewRect*/) {}

  // The display kind it was built for: -1 for the blank display, 20 for both
  // energy-density kinds.
  int kind() const { return kind_; }
  DisplaySettings* settings() const { return settings_; }
  ViewTransform& camera() { return camera_; }
  const ViewTransform& camera() const { return camera_; }
  int width() const { return width_; }
  int height() const { return height_; }

 protected:
  void setSize(int width, int height) {
    width_ = width;
    height_ = height;
  }

 private:
  int kind_;
  DisplaySettings* settings_;
  ViewTransform camera_;
  int width_;
  int height_;
};

// White, outlined by a solid black one-pixel pen; clears the background of the
// blank and graph displays.
void fillWhiteRect(Canvas2D& canvas, const PixelRect& rect);

// An empty white area of the view's size when it was built.
class DisplayBlank : public Display {
 public:
  DisplayBlank(DisplaySettings* settings, int width, int height);

  void draw(DrawTarget& target) override;
};

// The five mouse settings the view hands on to a new display and to its own camera:
// the two invert flags, the two speeds and the wheel step. From is a ViewTransform or
// the display options, which name them alike.
template <class From>
void copyMouseSettings(const From& from, ViewTransform& to) {
  to.invertX = from.invertX;
  to.invertY = from.invertY;
  to.sensitivityX = from.sensitivityX;
  to.sensitivityY = from.sensitivityY;
  to.wheelSensitivity = from.wheelSensitivity;
}
