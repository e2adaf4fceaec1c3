#pragma once
// The window of a dialog's 3-D preview: an OpenGL canvas with its own context that
// hands painting, sizing and the mouse to a preview control.

#include <wx/glcanvas.h>

#include <memory>
#include <optional>
#include <utility>

#include "Displays/DisplayBitmap.h"
#include "Displays/GLSurface.h"

class COpenGLStatic;

class WxPreviewCanvas : public wxGLCanvas, public GLSurface {
 public:
  // control belongs to the host dialog and outlives the canvas.
  WxPreviewCanvas(wxWindow* parent, COpenGLStatic& control, wxWindowID id = wxID_ANY,
                  const wxSize& size = wxDefaultSize);
  ~WxPreviewCanvas() override;

  // The picture drawn afresh into the back buffer and read back, for "&Copy Display"
  // and "Export &Display"; nothing without a usable context.
  std::optional<RgbImage> capture();

  // GLSurface.
  bool makeCurrent() override;
  void swapBuffers() override { SwapBuffers(); }
  bool readPixels(int width, int height, std::vector<uint8_t>& rgba) override;
  int width() const override;
  int height() const override;

 private:
  bool ensureContext();
  void onPaint(wxPaintEvent& event);
  void onSize(wxSizeEvent& event);
  void onMouse(wxMouseEvent& event);
  void onWheel(wxMouseEvent& event);
  void onCaptureLost(wxMouseCaptureLostEvent& event);

  COpenGLStatic& control_;
  std::unique_ptr<wxGLContext> context_;
  bool contextFailed_ = false;
};

// The control of a canvas that owns it: a base built before the canvas and destroyed
// after it, since the canvas frees the control's font lists on its way out.
template <class Control>
struct PreviewControlOwner {
  std::unique_ptr<Control> owned;
};

// A preview canvas owning its control, for dialogs that only keep the window.
template <class Control>
class WxOwningPreviewCanvas : private PreviewControlOwner<Control>, public WxPreviewCanvas {
 public:
  WxOwningPreviewCanvas(wxWindow* parent, std::unique_ptr<Control> control, wxWindowID id, const wxSize& size)
      : PreviewControlOwner<Control>{std::move(control)}, WxPreviewCanvas(parent, *this->owned, id, size) {}
  Control& control() { return *this->owned; }
};
