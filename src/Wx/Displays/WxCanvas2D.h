/*
 * Declares the wx-backed Canvas2D, which sends each drawing call to a borrowed wxDC while keeping
 * text placement state in its own fields.
 */
#pragma once
// The 2-D canvas over a wx device context: window paints and memory bitmaps alike.

#include <wx/dc.h>

#include "Displays/Canvas2D.h"

class WxCanvas2D : public Canvas2D {
 public:
  explicit WxCanvas2D(wxDC& dc);

  void setPen(CanvasColour colour, int width) override;
  void setBrush(CanvasColour colour) override;
  void setFont(const CanvasFont& font) override;
  void setTextAlign(TextHAlign horizontal, TextVAlign vertical) override;
  void setTextColour(CanvasColour colour) override;
  void drawRectangle(const PixelRect& rect) override;
  void drawLine(PixelPoint from, PixelPoint to) override;
  void drawPolyline(const std::vector<PixelPoint>& points) override;
  void setPixel(PixelPoint at, CanvasColour colour) override;
  void drawPolygon(const std::vector<PixelPoint>& points) override;
  void drawEllipse(const PixelRect& bounds) override;
  void drawText(PixelPoint at, const std::string& text) override;
  PixelSize textExtent(const std::string& text) override;

 private:
  // Borrowed, not owned: the context must outlive the canvas.
  wxDC& dc_;
  TextHAlign horizontal_ = TextHAlign::Left;
  TextVAlign vertical_ = TextVAlign::Top;
  // Text angle in tenths of a degree from the last setFont; 0 draws unrotated.
  int escapement_ = 0;
};
