/*
 * Implements Canvas2D on a wxDC: pens, brushes, fonts and the text colour go straight to the DC.
 * Text alignment is kept in the object and applied in drawText using the measured extent of the
 * text. makeCanvasPanel wraps a paint callback in a buffered panel whose device origin is shifted,
 * so the painter can draw in dialog client coordinates.
 */
#include "Dialogs/wx/WxDialogCanvas.h"

#include <wx/dcbuffer.h>
#include <wx/panel.h>

namespace {

wxColour toWx(CanvasColour c) { return wxColour(c.red, c.green, c.blue); }

}  // namespace

void WxDialogCanvas::setPen(CanvasColour colour, int width) { dc_.SetPen(wxPen(toWx(colour), width)); }
void WxDialogCanvas::setBrush(CanvasColour colour) { dc_.SetBrush(wxBrush(toWx(colour))); }

void WxDialogCanvas::setFont(const CanvasFont& font) {
  // Only the pixel height is given, so the width comes from the face; any weight at or above
  // FontWeightBold becomes bold and every lighter weight becomes regular.
  wxFontInfo info(wxSize(0, font.pixelHeight));
  if (!font.face.empty()) info.FaceName(font.face);
  if (font.weight >= FontWeightBold) info.Bold();
  dc_.SetFont(wxFont(info));
}

void WxDialogCanvas::setTextAlign(TextHAlign horizontal, TextVAlign vertical) {
  horizontal_ = horizontal;
  vertical_ = vertical;
}

void WxDialogCanvas::setTextColour(CanvasColour colour) { dc_.SetTextForeground(toWx(colour)); }

void WxDialogCanvas::drawRectangle(const PixelRect& r) {
  // Right and bottom count as exclusive, so a rect from 10 to 30 is drawn 20 pixels wide.
  dc_.DrawRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void WxDialogCanvas::drawLine(PixelPoint from, PixelPoint to) { dc_.DrawLine(from.x, from.y, to.x, to.y); }

void WxDialogCanvas::drawPolyline(const std::vector<PixelPoint>& points) {
  // With fewer than two points nothing is drawn.
  for (std::size_t i = 1; i < points.size(); ++i) drawLine(points[i - 1], points[i]);
}

void WxDialogCanvas::setPixel(PixelPoint at, CanvasColour colour) {
  // The previous pen is restored so that plotting a pixel does not change the pen used by later
  // lines.
  const wxPen old = dc_.GetPen();
  dc_.SetPen(wxPen(toWx(colour)));
  dc_.DrawPoint(at.x, at.y);
  dc_.SetPen(old);
}

void WxDialogCanvas::drawText(PixelPoint at, const std::string& text) {
  const PixelSize size = textExtent(text);
  int x = at.x, y = at.y;
  // For example, a text 40 pixels wide centred at x = 100 starts at x = 80. For the baseline, a
  // height of 15 with a character height of 15 moves the text up by 15 - 3 = 12. Top and Left
  // leave the point unchanged.
  if (horizontal_ == TextHAlign::Centre) x -= size.width / 2;
  if (horizontal_ == TextHAlign::Right) x -= size.width;
  if (vertical_ == TextVAlign::Bottom) y -= size.height;
  if (vertical_ == TextVAlign::Baseline) y -= size.height - dc_.GetCharHeight() / 5;
  dc_.DrawText(wxString::FromUTF8(text), x, y);
}

PixelSize WxDialogCanvas::textExtent(const std::string& text) {
  const wxSize size = dc_.GetTextExtent(wxString::FromUTF8(text));
  return {size.GetWidth(), size.GetHeight()};
}

wxPanel* makeCanvasPanel(wxWindow* parent, wxSize size, PixelPoint origin, std::function<void(Canvas2D&)> paint) {
  auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, size);
  panel->SetMinSize(size);
  // This background style is required by wxAutoBufferedPaintDC, and the panel clears itself in the
  // paint handler.
  panel->SetBackgroundStyle(wxBG_STYLE_PAINT);
  panel->Bind(wxEVT_PAINT, [panel, origin, paint](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(panel);
    dc.SetBackground(wxBrush(panel->GetBackgroundColour()));
    dc.Clear();
    // The origin is shifted negatively, so the painter's point origin appears at panel pixel (0,
    // 0).
    dc.SetDeviceOrigin(-origin.x, -origin.y);
    // This canvas wraps the buffered DC and exists only for the duration of a single paint event.
    WxDialogCanvas canvas(dc);
    paint(canvas);
  });
  return panel;
}
