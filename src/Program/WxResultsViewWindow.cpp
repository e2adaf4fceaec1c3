/*
 * Connects a ResultsView to wxWidgets through a panel that holds two drawing surfaces: a buffered
 * 2D panel and an OpenGL canvas, only one of them shown at a time. Paint, size and mouse events
 * from either surface go to the view, and any exception the view throws inside an event handler is
 * caught and dropped. The GL canvas creates its context only once it is shown on screen. It builds
 * the shared outline font the first time the context is made current, and frees it on destruction.
 * The panel also offers the view off-screen 2D capture, clipboard access, an error box and a
 * save-path prompt.
 */
#include "Program/WxResultsViewWindow.h"

#include <GL/gl.h>
#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>

#include "Wx/Dialogs/WxDisplayToolDlg.h"
#include "Wx/Dialogs/WxFileDialogs.h"
#include "Displays/DisplayAction.h"
#include "GL/Displays/OutlineFont.h"
#include "Program/DrawingReserve.h"
#include "Wx/Displays/WxCanvas2D.h"
#include "Wx/Displays/WxClipboardPicture.h"

namespace {

// RGBA, double buffered, with a 16-bit depth buffer; the 0 ends the attribute list.
const int kGLAttributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, 0};

// Buttons and modifier keys other than these five are not passed on.
unsigned mouseFlags(const wxMouseState& state) {
  unsigned flags = 0;
  if (state.LeftIsDown()) flags |= MouseLeftButton;
  if (state.RightIsDown()) flags |= MouseRightButton;
  if (state.MiddleIsDown()) flags |= MouseMiddleButton;
  if (state.ShiftDown()) flags |= MouseShift;
  if (state.ControlDown()) flags |= MouseControl;
  return flags;
}

// The part of window the display toolbox lies over, when it is docked inside the view,
// with a few pixels around it for the window manager's frame: the legends keep clear.
PixelRect toolboxCover(const wxWindow& window) {
  // A view at screen x 100 and an inflated overlap from x 150 to 199 give a cover from 50 to 100,
  // with the right edge exclusive; only the first shown toolbox that overlaps counts.
  constexpr int kFrameAllowance = 4;
  const wxRect view = window.GetScreenRect();
  for (wxWindow* shown : wxTopLevelWindows) {
    if (!dynamic_cast<WxDisplayToolDlg*>(shown) || !shown->IsShown()) continue;
    wxRect over = shown->GetScreenRect().Inflate(kFrameAllowance).Intersect(view);
    if (over.IsEmpty()) continue;
    return {over.x - view.x, over.y - view.y, over.GetRight() + 1 - view.x, over.GetBottom() + 1 - view.y};
  }
  // An empty rect when no toolbox lies over the view.
  return {};
}

}  // namespace

WxViewGLCanvas::WxViewGLCanvas(wxWindow* parent, ResultsView* view)
    : wxGLCanvas(parent, wxID_ANY, kGLAttributes), view_(view) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &WxViewGLCanvas::onPaint, this);
}

// A failed creation is remembered, so it is not tried again on every paint.
bool WxViewGLCanvas::usable() {
  if (!context_ && !failed_ && IsShownOnScreen()) {
    context_ = std::make_unique<wxGLContext>(this);
    failed_ = !context_->IsOK();
    if (failed_) context_.reset();
  }
  return context_ != nullptr;
}

WxViewGLCanvas::~WxViewGLCanvas() {
  // The font's lists live in this context: freed while it is still current.
  if (fontBuilt_ && context_ && context_->SetCurrent(*this)) mainViewFont().release();
}

bool WxViewGLCanvas::makeCurrent() {
  if (!usable() || !context_->SetCurrent(*this)) return false;
  // The flag is set before the build, so the build is tried only once per canvas.
  if (!fontBuilt_) {
    fontBuilt_ = true;
    mainViewFont().build(1, 255);
  }
  // The viewport follows the canvas size each time the context is made current, so a resize needs
  // no GL handling of its own.
  glViewport(0, 0, width(), height());
  return true;
}

void WxViewGLCanvas::swapBuffers() { SwapBuffers(); }

// The buffer is zero-filled first; a pack alignment of 1 keeps rows tightly packed at width*4
// bytes; false on any GL error.
bool WxViewGLCanvas::readPixels(int width, int height, std::vector<uint8_t>& rgba) {
  if (!makeCurrent()) return false;
  rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return glGetError() == GL_NO_ERROR;
}

void WxViewGLCanvas::onPaint(wxPaintEvent&) {
  // Created before anything else, so the paint event is answered even when nothing is drawn.
  wxPaintDC dc(this);
  try {
    if (!makeCurrent()) return;
    // No 2D canvas; the cover lets the view keep its legends clear of the docked toolbox.
    DrawTarget target{nullptr, this, toolboxCover(*this)};
    view_->paint(target);
    swapBuffers();
    firstViewDrawn();
  } catch (...) {
    // A paint must never end the program; the next one tries again.
  }
}

// Both surfaces sit in the sizer with proportion 1; the hidden one takes no space, so the shown
// one fills the panel. The 2D panel is shown at first.
WxResultsViewWindow::WxResultsViewWindow(wxWindow* parent, ResultsView* view) : wxPanel(parent, wxID_ANY), view_(view) {
  panel2D_ = new wxPanel(this, wxID_ANY);
  panel2D_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  panel2D_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(panel2D_);
    try {
      WxCanvas2D canvas(dc);
      DrawTarget target{&canvas, nullptr};
      view_->paint(target);
    } catch (...) {
    }
  });
  canvasGL_ = new WxViewGLCanvas(this, view);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel2D_, 1, wxEXPAND);
  sizer->Add(canvasGL_, 1, wxEXPAND);
  SetSizer(sizer);
  canvasGL_->Hide();
  bindMouse(panel2D_);
  bindMouse(canvasGL_);
  // Layout runs first, so the children are sized before the view hears the new client size.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    Layout();
    const wxSize size = GetClientSize();
    try {
      view_->resize(size.GetWidth(), size.GetHeight());
    } catch (...) {
    }
  });
  // Attached last, once both surfaces exist; the destructor detaches it.
  view_->attachWindow(this);
}

WxResultsViewWindow::~WxResultsViewWindow() { view_->attachWindow(nullptr); }

void WxResultsViewWindow::bindMouse(wxWindow* window) {
  for (const auto& type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
    window->Bind(type, &WxResultsViewWindow::onMouse, this);
  window->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { view_->captureLost(); });
}

void WxResultsViewWindow::onMouse(wxMouseEvent& event) {
  auto* window = static_cast<wxWindow*>(event.GetEventObject());
  const unsigned flags = mouseFlags(event);
  const int x = event.GetX(), y = event.GetY();
  try {
    const wxEventType type = event.GetEventType();
    // The mouse is captured on a press, so a drag that leaves the window still delivers motion and
    // the release.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN) {
      if (!window->HasCapture()) window->CaptureMouse();
      view_->buttonDown(type == wxEVT_LEFT_DOWN, flags, x, y);
    } else if (type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP) {
      if (window->HasCapture()) window->ReleaseMouse();
      view_->buttonUp(type == wxEVT_LEFT_UP, flags, x, y);
    } else if (type == wxEVT_MOTION) {
      view_->mouseMove(flags, x, y);
    } else if (type == wxEVT_MOUSEWHEEL) {
      view_->mouseWheel(flags, event.GetWheelRotation(), x, y);
    }
  } catch (...) {
  }
}

void WxResultsViewWindow::invalidate() { (glShown_ ? static_cast<wxWindow*>(canvasGL_) : panel2D_)->Refresh(false); }

void WxResultsViewWindow::showGLSurface(bool gl) {
  // Nothing happens when the requested surface is already shown.
  if (gl == glShown_) return;
  glShown_ = gl;
  panel2D_->Show(!gl);
  canvasGL_->Show(gl);
  Layout();
}

// Null while the canvas has no context: not yet shown, or context creation failed.
GLSurface* WxResultsViewWindow::glSurface() { return canvasGL_->usable() ? canvasGL_ : nullptr; }

std::optional<RgbImage> WxResultsViewWindow::capture2D(int width, int height,
                                                       const std::function<void(Canvas2D&)>& draw) {
  if (width <= 0 || height <= 0) return std::nullopt;
  wxBitmap bitmap(width, height, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    WxCanvas2D canvas(dc);
    draw(canvas);
  }
  const wxImage image = bitmap.ConvertToImage();
  RgbImage picture(width, height);
  std::copy(image.GetData(), image.GetData() + picture.pixels.size(), picture.pixels.begin());
  return picture;
}

bool WxResultsViewWindow::putTextOnClipboard(const std::string& text) {
  // False only when the clipboard cannot be opened; empty text just clears it.
  if (!wxTheClipboard->Open()) return false;
  wxTheClipboard->Clear();
  if (!text.empty()) wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text.c_str())));
  wxTheClipboard->Close();
  return true;
}

bool WxResultsViewWindow::putImageOnClipboard(const RgbImage& picture) { return putPictureOnClipboard(picture); }

void WxResultsViewWindow::showError(const std::string& text, const std::string& caption) {
  showErrorBox(text, caption);
}

std::optional<std::string> WxResultsViewWindow::askBitmapPath() {
  return askSaveFilePath(this, kBitmapFileFilter, std::string("*") + kBitmapDefaultExtension, "");
}
