#pragma once
// The dialogs' previews draw through Canvas2D on a panel of their own.

#include <wx/gdicmn.h>

#include <functional>

#include "Displays/Canvas2D.h"

class wxPanel;
class wxWindow;

// A panel that paints through a Canvas2D with its origin moved to origin, so
// the painter keeps the dialog's client coordinates.
wxPanel* makeCanvasPanel(wxWindow* parent, wxSize size, PixelPoint origin,
                         std::function<void(Canvas2D&)> paint);
