/*
 * Makes a panel of the given minimum size. Its paint handler clears to the background colour,
 * shifts the device origin by minus origin, and passes a WxCanvas2D over a buffered DC to paint.
 */
#include "Wx/Dialogs/WxDialogCanvas.h"

#include <wx/dcbuffer.h>
#include <wx/panel.h>

#include "Wx/Displays/WxCanvas2D.h"

wxPanel* makeCanvasPanel(wxWindow* parent, wxSize size, PixelPoint origin, std::function<void(Canvas2D&)> paint) {
  auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, size);
  panel->SetMinSize(size);
  // wxAutoBufferedPaintDC expects wxBG_STYLE_PAINT, so the system does not erase the background
  // before painting.
  panel->SetBackgroundStyle(wxBG_STYLE_PAINT);
  panel->Bind(wxEVT_PAINT, [panel, origin, paint](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(panel);
    dc.SetBackground(wxBrush(panel->GetBackgroundColour()));
    dc.Clear();
    dc.SetDeviceOrigin(-origin.x, -origin.y);
    WxCanvas2D canvas(dc);
    paint(canvas);
  });
  return panel;
}
