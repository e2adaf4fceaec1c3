/*
 * Makes the program's pictures with wx drawing calls: toolbar bitmaps, the 32-pixel application
 * and file-type icons, and the splash bitmap. A toolbar bitmap is the desktop theme's stock
 * picture when there is one; otherwise the shared command-picture code draws it on a magenta
 * background that a mask turns transparent. Each picture is drawn through a memory DC into a fresh
 * 24-bit bitmap. The bitmap has to leave the DC, when the DC's scope ends or through
 * SelectObject(wxNullBitmap), before it is masked, copied or returned.
 */
#include "Program/WinquivexArt.h"

#include <cmath>
#include <random>

#include <wx/artprov.h>
#include <wx/dcmemory.h>

#include "Base/Constants.h"
#include "Application/CommandPictures.h"
#include "Wx/Displays/WxCanvas2D.h"

namespace {

// The background of a drawn picture, made transparent by the mask.
const wxColour kMaskColour(255, 0, 255);

wxBitmap drawnPicture(int commandId) {
  wxBitmap bitmap(kCommandPictureSize, kCommandPictureSize, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(kMaskColour));
    dc.Clear();
    WxCanvas2D canvas(dc);
    drawCommandPicture(canvas, commandId);
  }
  bitmap.SetMask(new wxMask(bitmap, kMaskColour));
  return bitmap;
}

}  // namespace

wxBitmap toolBarBitmap(int commandId) {
  const std::string stock = stockPictureOf(commandId);
  // An empty name means the command has no stock picture and is always drawn.
  if (!stock.empty()) {
    const wxSize size(kCommandPictureSize, kCommandPictureSize);
    const wxBitmap bitmap = wxArtProvider::GetBitmap(wxString::FromUTF8(stock.c_str()), wxART_TOOLBAR, size);
    // A desktop without an icon theme has no stock picture: the program's own stands in.
    if (bitmap.IsOk()) return bitmap;
  }
  return drawnPicture(commandId);
}

wxIcon applicationIcon() {
  wxBitmap bitmap(32, 32, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(20, 30, 70)));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(150, 110, 60)));
    dc.DrawRectangle(0, 18, 32, 14);
    dc.SetPen(wxPen(wxColour(120, 200, 255), 2));
    dc.DrawLine(16, 0, 16, 18);
    dc.SetBrush(wxBrush(wxColour(255, 210, 80)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawEllipse(9, 16, 14, 12);
  }
  wxIcon icon;
  icon.CopyFromBitmap(bitmap);
  return icon;
}

// Type 0 gets a blue-tinted page; every other type gets a cream page, and only type 1 gets the red
// curve.
wxBitmap fileTypeIcon(int type) {
  wxBitmap bitmap(32, 32, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  // A page with a folded corner, a beam above a sample; data files carry a curve.
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(wxBrush(type == 0 ? wxColour(230, 240, 255) : wxColour(255, 245, 220)));
  const wxPoint page[] = {{4, 1}, {21, 1}, {28, 8}, {28, 30}, {4, 30}};
  dc.DrawPolygon(5, page);
  dc.DrawLine(21, 1, 21, 8);
  dc.DrawLine(21, 8, 28, 8);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(150, 110, 60)));
  dc.DrawRectangle(7, 20, 19, 8);
  dc.SetPen(wxPen(wxColour(0, 90, 200), 2));
  dc.DrawLine(16, 6, 16, 20);
  if (type == 1) {
    dc.SetPen(wxPen(wxColour(200, 0, 0), 2));
    const wxPoint curve[] = {{7, 17}, {11, 12}, {16, 9}, {21, 12}, {25, 17}};
    dc.DrawLines(5, curve);
  }
  // Deselecting the bitmap ends the DC's hold on it before it is returned.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

wxBitmap splashBitmap() {
  const int w = 420, h = 260;
  wxBitmap bitmap(w, h, 24);
  wxMemoryDC dc(bitmap);
  dc.GradientFillLinear(wxRect(0, 0, w, h), wxColour(10, 20, 60), wxColour(40, 70, 140), wxDOWN);
  // A sample below a beam, with a few scattered trajectories.
  const int surface = 120;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(120, 90, 50)));
  dc.DrawRectangle(0, surface, w, h - surface);
  dc.SetPen(wxPen(wxColour(140, 210, 255), 3));
  const int beam = w * 3 / 4;
  dc.DrawLine(beam, 0, beam, surface);
  // The fixed seed draws the same trajectories at every start.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> turn(-1.2, 1.2);
  for (int electron = 0; electron < 14; ++electron) {
    // An angle of half pi points straight down, since y grows downwards, so each electron enters
    // the sample from the beam's foot.
    double x = beam, y = surface, angle = MathConstants::kHalfPi;
    dc.SetPen(wxPen(electron % 3 ? wxColour(255, 200, 80) : wxColour(255, 120, 60), 1));
    // An electron stops after 18 steps of 9 pixels, or once a step takes it above the surface
    // (backscattered); the first step always runs because y starts equal to surface.
    for (int step = 0; step < 18 && y >= surface; ++step) {
      angle += turn(random);
      const double nx = x + 9 * std::cos(angle), ny = y + 9 * std::sin(angle);
      dc.DrawLine(static_cast<int>(x), static_cast<int>(y), static_cast<int>(nx), static_cast<int>(ny));
      x = nx;
      y = ny;
    }
  }
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(wxSize(0, 34)).Family(wxFONTFAMILY_SWISS).Bold());
  dc.DrawText("Quivex v3.3", 24, 24);
  dc.SetFont(wxFontInfo(wxSize(0, 13)).Family(wxFONTFAMILY_SWISS));
  dc.DrawText("Monte Carlo simulation of electron trajectories", 24, 70);
  dc.SetPen(*wxWHITE_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, w, h);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}
