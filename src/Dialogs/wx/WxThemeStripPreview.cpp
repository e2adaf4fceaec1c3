#include "Dialogs/wx/WxThemeStripPreview.h"

#include <wx/panel.h>

wxWindow* createThemeStripPreview(wxWindow* parent, wxSize size,
                                  std::map<int32_t, OptionsIntensityTheme::Colour>& /*stops*/) {
  auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_SIMPLE);
  panel->SetMinSize(size);
  return panel;
}
