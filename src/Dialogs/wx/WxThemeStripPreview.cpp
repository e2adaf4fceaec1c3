/*
 * Creates an OpenGL preview canvas that owns a new COpenGLIntTheme built from the given colour
 * stops, and fixes the canvas's minimum size to the requested size.
 */
#include "Dialogs/wx/WxThemeStripPreview.h"

#include "Dialogs/gl/COpenGLIntTheme.h"
#include "Dialogs/wx/WxPreviewCanvas.h"

wxWindow* createThemeStripPreview(wxWindow* parent, wxSize size,
                                  std::map<int32_t, OptionsIntensityTheme::Colour>& stops) {
  auto* canvas = new WxOwningPreviewCanvas<COpenGLIntTheme>(parent, std::make_unique<COpenGLIntTheme>(&stops),
                                                            wxID_ANY, size);
  canvas->SetMinSize(size);
  return canvas;
}
