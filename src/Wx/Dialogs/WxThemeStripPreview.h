#pragma once
// The colour strip of the theme dialog, bound to the dialog's stop map.

#include <wx/gdicmn.h>

#include <map>

#include "Options/OptionsIntensityTheme.h"

class wxWindow;

// The OpenGL colour strip, drawn from the stops at each paint.
wxWindow* createThemeStripPreview(wxWindow* parent, wxSize size,
                                  std::map<int32_t, OptionsIntensityTheme::Colour>& stops);
