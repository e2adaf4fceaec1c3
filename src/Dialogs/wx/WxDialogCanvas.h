#pragma once
// The dialogs' previews draw through Canvas2D; this one draws on a wxDC.

#include <wx/dc.h>

#include <functional>

#include "Displays/Canvas2D.h"

class WxDialogCanvas : public Canvas2D {
 public:
  explicit WxDialogCanvas(wxDC& dc) : dc_(dc) {}
  void setPen(CanvasColour colour, int width) override;
  void setBrush(CanvasColour colour) override;
  void setFont(const CanvasFont& font) override;
  void setTextAlign(TextHAlign horizontal, TextVAlign vertical) override;
  void setTextColour(CanvasColour colour) override;
  void drawRectangle(const PixelRect& rect) override;
  void drawLine(PixelPoint from, PixelPoint to) override;
  void drawPolyline(const std::vector<PixelPoint>& points) override;
  void setPixel(PixelPoint at, CanvasColour colour) override;
  void drawText(PixelPoint at, const std::string& text) override;
  PixelSize textExtent(const std::string& text) override;

 private:
  wxDC& dc_;
  TextHAlign horizontal_ = TextHAlign::Left;
  TextVAlign vertical_ = TextVAlign::Top;
};

// A panel that paints through a Canvas2D with its origin moved to origin, so
// the painter keeps the dialog's client coordinates.
class wxPanel;
wxPanel* makeCanvasPanel(wxWindow* parent, wxSize size, PixelPoint origin,
                         std::function<void(Canvas2D&)> paint);
