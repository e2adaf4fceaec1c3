/*
 * Implements the display code's 2-D drawing interface on a wx device context. The constructor
 * resets pen, brush, text colour and background mode, so drawing starts as black on white with a
 * transparent text background. The setters then change the context's own state, except text
 * alignment and escapement. Those two are kept in the object and applied by drawText itself.
 * Colours and points are converted to wx types on each call.
 */
#include "Wx/Displays/WxCanvas2D.h"

#include <cmath>

#include <wx/font.h>
#include <wx/graphics.h>

#include "Base/Constants.h"

namespace {

wxColour toWx(CanvasColour c) { return wxColour(c.red, c.green, c.blue); }

// Copies into a new vector because DrawLines and DrawPolygon take a wxPoint array.
std::vector<wxPoint> toWx(const std::vector<PixelPoint>& points) {
  std::vector<wxPoint> wxPoints;
  wxPoints.reserve(points.size());
  for (const PixelPoint& p : points) wxPoints.emplace_back(p.x, p.y);
  return wxPoints;
}

}  // namespace

WxCanvas2D::WxCanvas2D(wxDC& dc) : dc_(dc) {
  // Pixel-exact lines and outlines, as the displays place them; GTK 3 draws through
  // an antialiasing graphics context.
  if (wxGraphicsContext* context = dc_.GetGraphicsContext()) context->SetAntialiasMode(wxANTIALIAS_NONE);
  dc_.SetPen(*wxBLACK_PEN);
  dc_.SetBrush(*wxWHITE_BRUSH);
  dc_.SetTextForeground(*wxBLACK);
  dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

void WxCanvas2D::setPen(CanvasColour colour, int width) { dc_.SetPen(wxPen(toWx(colour), width)); }

void WxCanvas2D::setBrush(CanvasColour colour) { dc_.SetBrush(wxBrush(toWx(colour))); }

void WxCanvas2D::setFont(const CanvasFont& font) {
  // Height in pixels with width 0, so the toolkit picks the width.
  wxFontInfo info(wxSize(0, font.pixelHeight));
  // No face: the toolkit's own, as the dialogs' previews want.
  if (!font.face.empty())
    info.FaceName(font.face == "Arial" ? wxString("Sans") : wxString::FromUTF8(font.face.c_str()));
  // Any weight at or above FontWeightBold becomes bold; all lower weights stay normal.
  if (font.weight >= FontWeightBold) info.Bold();
  dc_.SetFont(wxFont(info));
  // Kept for drawText, which reads it as tenths of a degree.
  escapement_ = font.escapement;
}

void WxCanvas2D::setTextAlign(TextHAlign horizontal, TextVAlign vertical) {
  horizontal_ = horizontal;
  vertical_ = vertical;
}

void WxCanvas2D::setTextColour(CanvasColour colour) { dc_.SetTextForeground(toWx(colour)); }

void WxCanvas2D::drawRectangle(const PixelRect& rect) {
  // Width and height are the differences of the edges: left 10 and right 20 give a width of 10.
  dc_.DrawRectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void WxCanvas2D::drawLine(PixelPoint from, PixelPoint to) { dc_.DrawLine(from.x, from.y, to.x, to.y); }

void WxCanvas2D::drawPolyline(const std::vector<PixelPoint>& points) {
  // A line needs two points; fewer draw nothing.
  if (points.size() < 2) return;
  std::vector<wxPoint> wxPoints = toWx(points);
  dc_.DrawLines(static_cast<int>(wxPoints.size()), wxPoints.data());
}

void WxCanvas2D::setPixel(PixelPoint at, CanvasColour colour) {
  // Saves and restores the pen so one pixel's colour does not change later lines.
  const wxPen pen = dc_.GetPen();
  dc_.SetPen(wxPen(toWx(colour)));
  dc_.DrawPoint(at.x, at.y);
  dc_.SetPen(pen);
}

void WxCanvas2D::drawPolygon(const std::vector<PixelPoint>& points) {
  // A polygon needs three points; fewer draw nothing.
  if (points.size() < 3) return;
  std::vector<wxPoint> wxPoints = toWx(points);
  dc_.DrawPolygon(static_cast<int>(wxPoints.size()), wxPoints.data());
}

void WxCanvas2D::drawEllipse(const PixelRect& bounds) {
  dc_.DrawEllipse(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

void WxCanvas2D::drawText(PixelPoint at, const std::string& text) {
  const wxString s = wxString::FromUTF8(text.c_str());
  wxCoord w = 0, h = 0, descent = 0;
  dc_.GetTextExtent(s, &w, &h, &descent);
  // Offsets along the text's own direction, turned by the escapement.
  double dx = 0, dy = 0;
  // Example: width 40, Centre and Baseline, with height 14 and descent 3, give dx=-20 and dy=-11,
  // moving the text's top left 20 left and 11 up of at.
  if (horizontal_ == TextHAlign::Centre) dx = -w / 2.0;
  if (horizontal_ == TextHAlign::Right) dx = -w;
  if (vertical_ == TextVAlign::Baseline) dy = -(h - descent);
  if (vertical_ == TextVAlign::Bottom) dy = -h;
  if (escapement_ == 0) {
    dc_.DrawText(s, at.x + static_cast<int>(dx), at.y + static_cast<int>(dy));
    return;
  }
  // An escapement of 900 is 90 degrees, pi/2 radians.
  const double a = escapement_ / 10.0 * MathConstants::kPi / 180.0;
  // Rotates the offset with y pointing down: at 90 degrees, dx=-20 and dy=-11 become an x offset
  // of -11 and a y offset of +20.
  const double x = at.x + dx * std::cos(a) + dy * std::sin(a);
  const double y = at.y - dx * std::sin(a) + dy * std::cos(a);
  dc_.DrawRotatedText(s, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), escapement_ / 10.0);
}

PixelSize WxCanvas2D::textExtent(const std::string& text) {
  // Returns width and height only; the descent that drawText uses is not part of the result.
  const wxSize size = dc_.GetTextExtent(wxString::FromUTF8(text.c_str()));
  return {size.GetWidth(), size.GetHeight()};
}
