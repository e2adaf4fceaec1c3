/*
 * Converts between wxRect and ScreenRect field by field and reads display work areas, the client
 * areas that exclude things such as taskbars, for the window placement code.
 */
#include "Wx/Dialogs/WxScreenAreas.h"

#include <wx/display.h>

ScreenRect toScreenRect(const wxRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

wxRect toWxRect(const ScreenRect& rect) { return wxRect(rect.x, rect.y, rect.width, rect.height); }

std::vector<ScreenRect> displayWorkAreas() {
  std::vector<ScreenRect> areas;
  for (unsigned index = 0; index < wxDisplay::GetCount(); ++index) {
    const wxDisplay display(index);
    const ScreenRect area = toScreenRect(display.GetClientArea());
    // The primary display is moved to the front whatever its toolkit index; the other displays
    // keep their index order.
    if (display.IsPrimary())
      areas.insert(areas.begin(), area);
    else
      areas.push_back(area);
  }
  return areas;
}

ScreenRect workAreaOf(const wxWindow* window) { return toScreenRect(wxDisplay(window).GetClientArea()); }
