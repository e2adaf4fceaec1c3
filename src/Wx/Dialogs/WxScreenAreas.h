#pragma once
// The toolkit's displays as the window placement sees them: work areas as ScreenRects.

#include <vector>

#include <wx/gdicmn.h>

#include "Application/WindowPlacement.h"

class wxWindow;

ScreenRect toScreenRect(const wxRect& rect);
wxRect toWxRect(const ScreenRect& rect);
// The work areas of the present displays, the primary display's first.
std::vector<ScreenRect> displayWorkAreas();
// The work area of the display window is shown on.
ScreenRect workAreaOf(const wxWindow* window);
