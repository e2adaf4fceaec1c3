/*
 * Wraps a COpenGLIntTheme, given a pointer to the caller's stop map, in an owning canvas whose
 * minimum size is the size asked for.
 */
#include "Wx/Dialogs/WxThemeStripPreview.h"

#include "GL/Dialogs/COpenGLIntTheme.h"
#include "Wx/Dialogs/WxPreviewCanvas.h"

wxWindow* createThemeStripPreview(wxWindow* parent, wxSize size,
                                  std::map<int32_t, OptionsIntensityTheme::Colour>& stops) {
  auto* canvas = new WxOwningPreviewCanvas<COpenGLIntTheme>(parent, std::make_unique<COpenGLIntTheme>(&stops),
                                                            wxID_ANY, size);
  canvas->SetMinSize(size);
  return canvas;
}
