#pragma once
// The main view's window: a double-buffered panel for the 2-D displays and an OpenGL
// canvas for the 3-D ones, one shown at a time, both passing paint, size and mouse to
// the view's logic (ResultsView).

#include <memory>

#include <wx/glcanvas.h>
#include <wx/panel.h>

#include "Displays/GLSurface.h"
#include "Application/ResultsView.h"

class WxViewGLCanvas;

class WxResultsViewWindow : public wxPanel, public ResultsViewWindow {
 public:
  WxResultsViewWindow(wxWindow* parent, ResultsView* view);
  ~WxResultsViewWindow() override;

  // ResultsViewWindow
  void invalidate() override;
  void showGLSurface(bool gl) override;
  GLSurface* glSurface() override;
  std::optional<RgbImage> capture2D(int width, int height, const std::function<void(Canvas2D&)>& draw) override;
  bool putTextOnClipboard(const std::string& text) override;
  bool putImageOnClipboard(const RgbImage& image) override;
  void showError(const std::string& text, const std::string& caption) override;
  std::optional<std::string> askBitmapPath() override;

  ResultsView* view() const { return view_; }

 private:
  void bindMouse(wxWindow* window);
  void onMouse(wxMouseEvent& event);

  ResultsView* view_;
  wxPanel* panel2D_;
  WxViewGLCanvas* canvasGL_;
  bool glShown_ = false;
};

// The OpenGL surface of the view: a compatibility context made once the canvas is on
// screen, drawing into the back buffer, swapping after each paint.
class WxViewGLCanvas : public wxGLCanvas, public GLSurface {
 public:
  WxViewGLCanvas(wxWindow* parent, ResultsView* view);
  ~WxViewGLCanvas() override;

  bool makeCurrent() override;
  void swapBuffers() override;
  bool readPixels(int width, int height, std::vector<uint8_t>& rgba) override;
  int width() const override { return GetClientSize().GetWidth(); }
  int height() const override { return GetClientSize().GetHeight(); }
  // Whether a context could be made (tried once the canvas is shown).
  bool usable();

 private:
  void onPaint(wxPaintEvent& event);

  ResultsView* view_;
  std::unique_ptr<wxGLContext> context_;
  bool failed_ = false;
  bool fontBuilt_ = false;
};
