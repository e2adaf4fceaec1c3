#pragma once
// The 2-D drawing target of graphs, legends and previews. The windowing layer
// implements it over its device context; tests record the calls. Coordinates are
// pixels, x to the right, y down, (0, 0) the top-left corner of the drawing area.

#include <cstdint>
#include <string>
#include <vector>

struct PixelPoint {
  int x = 0;
  int y = 0;
};

// Right and bottom are exclusive, as for a device-context rectangle.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool contains(PixelPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

struct PixelSize {
  int width = 0;
  int height = 0;
};

struct CanvasColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  // A 24-bit colour reference as the options store it: red in the low byte.
  static CanvasColour fromColourRef(uint32_t ref) {
    return {static_cast<uint8_t>(ref & 0xFF), static_cast<uint8_t>((ref >> 8) & 0xFF),
            static_cast<uint8_t>((ref >> 16) & 0xFF)};
  }
  uint32_t toColourRef() const { return red | (green << 8) | (static_cast<uint32_t>(blue) << 16); }
  bool operator==(const CanvasColour& o) const { return red == o.red && green == o.green && blue == o.blue; }
  bool operator!=(const CanvasColour& o) const { return !(*this == o); }
};

constexpr CanvasColour kCanvasWhite{255, 255, 255};
constexpr CanvasColour kCanvasBlack{0, 0, 0};

enum FontWeight : int { FontWeightNormal = 400, FontWeightBold = 700 };

struct CanvasFont {
  std::string face = "Arial";
  int pixelHeight = 12;  // character height in pixels
  int weight = FontWeightNormal;
  int escapement = 0;  // tenths of a degree, counter-clockwise: 900 writes upwards

  bool operator==(const CanvasFont& o) const {
    return face == o.face && pixelHeight == o.pixelHeight && weight == o.weight && escapement == o.escapement;
  }
};

// Where the text's reference point lies on the text.
enum class TextHAlign { Left, Centre, Right };
enum class TextVAlign { Top, Baseline, Bottom };

class Canvas2D {
 public:
  virtual ~Canvas2D() = default;

  // Outline of rectangles and lines; width in pixels.
  virtual void setPen(CanvasColour colour, int width) = 0;
  // Fill of rectangles.
  virtual void setBrush(CanvasColour colour) = 0;
  virtual void setFont(const CanvasFont& font) = 0;
  virtual void setTextAlign(TextHAlign horizontal, TextVAlign vertical) = 0;
  // Black until set.
  virtual void setTextColour(CanvasColour colour) = 0;

  // Filled with the brush and outlined with the pen, covering left..right-1 and
  // top..bottom-1.
  virtual void drawRectangle(const PixelRect& rect) = 0;
  // With the pen, from 'from' up to but not including 'to'.
  virtual void drawLine(PixelPoint from, PixelPoint to) = 0;
  // Joined segments with the pen; the last point is not drawn.
  virtual void drawPolyline(const std::vector<PixelPoint>& points) = 0;
  virtual void setPixel(PixelPoint at, CanvasColour colour) = 0;
  // Filled with the brush and outlined with the pen, closed from the last point to
  // the first.
  virtual void drawPolygon(const std::vector<PixelPoint>& points) = 0;
  // The ellipse inside the rectangle, filled with the brush and outlined with the pen.
  virtual void drawEllipse(const PixelRect& bounds) = 0;
  // In the text colour on a transparent background, placed by the text alignment.
  virtual void drawText(PixelPoint at, const std::string& text) = 0;
  // Width and height of the text in the current font.
  virtual PixelSize textExtent(const std::string& text) = 0;
};
