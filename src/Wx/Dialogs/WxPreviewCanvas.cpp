#include "Wx/Dialogs/WxPreviewCanvas.h"

#include <GL/gl.h>
#include <wx/dcclient.h>

#include <exception>
#include <string>

#include "GL/Dialogs/COpenGLStatic.h"
#include "Displays/Display.h"
#include "Platform/Log.h"

namespace {

// Double-buffered RGBA with a 16-bit depth buffer; the default context is a
// compatibility one, which the fixed-function drawing needs.
const int kGLAttributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, 0};

unsigned mouseFlags(const wxMouseEvent& event) {
  unsigned flags = 0;
  if (event.LeftIsDown()) flags |= MouseLeftButton;
  if (event.RightIsDown()) flags |= MouseRightButton;
  if (event.MiddleIsDown()) flags |= MouseMiddleButton;
  if (event.ShiftDown()) flags |= MouseShift;
  if (event.ControlDown()) flags |= MouseControl;
  return flags;
}

}  // namespace

WxPreviewCanvas::WxPreviewCanvas(wxWindow* parent, COpenGLStatic& control, wxWindowID id, const wxSize& size)
    : wxGLCanvas(parent, id, kGLAttributes, wxDefaultPosition, size), control_(control) {
  // The picture covers the whole window: nothing to erase first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &WxPreviewCanvas::onPaint, this);
  Bind(wxEVT_SIZE, &WxPreviewCanvas::onSize, this);
  Bind(wxEVT_LEFT_DOWN, &WxPreviewCanvas::onMouse, this);
  Bind(wxEVT_LEFT_UP, &WxPreviewCanvas::onMouse, this);
  Bind(wxEVT_RIGHT_DOWN, &WxPreviewCanvas::onMouse, this);
  Bind(wxEVT_RIGHT_UP, &WxPreviewCanvas::onMouse, this);
  Bind(wxEVT_MOTION, &WxPreviewCanvas::onMouse, this);
  Bind(wxEVT_LEAVE_WINDOW, &WxPreviewCanvas::onMouse, this);
  Bind(wxEVT_MOUSEWHEEL, &WxPreviewCanvas::onWheel, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &WxPreviewCanvas::onCaptureLost, this);
  control_.redraw = [this] {
    Refresh(false);
    Update();
  };
  // The control frames its camera for its size before the first paint makes a context.
  const wxSize client = GetClientSize();
  control_.OnSize(client.x, client.y);
}

WxPreviewCanvas::~WxPreviewCanvas() {
  control_.redraw = nullptr;
  if (context_ && makeCurrent()) control_.contextDestroyed();
}

bool WxPreviewCanvas::ensureContext() {
  if (context_) return true;
  // The context needs a realised window; a failed one leaves the control blank.
  if (contextFailed_ || !IsShownOnScreen()) return false;
  auto context = std::make_unique<wxGLContext>(this);
  if (!context->IsOK() || !SetCurrent(*context)) {
    contextFailed_ = true;
    return false;
  }
  context_ = std::move(context);
  control_.contextCreated();
  const wxSize size = GetClientSize();
  control_.OnSize(size.x, size.y);
  return true;
}

bool WxPreviewCanvas::makeCurrent() { return ensureContext() && SetCurrent(*context_); }

bool WxPreviewCanvas::readPixels(int width, int height, std::vector<uint8_t>& rgba) {
  glFinish();
  glReadBuffer(GL_BACK);
  rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return glGetError() == GL_NO_ERROR;
}

int WxPreviewCanvas::width() const { return GetClientSize().x; }
int WxPreviewCanvas::height() const { return GetClientSize().y; }

std::optional<RgbImage> WxPreviewCanvas::capture() {
  return renderAndCapture(*this, [this] { control_.paint(); });
}

void WxPreviewCanvas::onPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (!makeCurrent()) return;
  // Nothing may leave a paint: wx would end the dialog's modal loop and throw on past
  // the code that closes its window, which then stays open over freed objects.
  try {
    control_.paint();
  } catch (const std::exception& error) {
    QUIVEX_LOG(1, std::string("Preview not drawn: ") + error.what());
  }
  SwapBuffers();
}

void WxPreviewCanvas::onSize(wxSizeEvent& event) {
  event.Skip();
  const wxSize size = GetClientSize();
  if (!context_)
    control_.OnSize(size.x, size.y);  // only stored: no GL yet
  else if (SetCurrent(*context_))
    control_.OnSize(size.x, size.y);
  Refresh(false);
}

void WxPreviewCanvas::onMouse(wxMouseEvent& event) {
  const unsigned flags = mouseFlags(event);
  const int x = event.GetX(), y = event.GetY();
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN) {
    if (!HasCapture()) CaptureMouse();
    type == wxEVT_LEFT_DOWN ? control_.OnLButtonDown(flags, x, y) : control_.OnRButtonDown(flags, x, y);
  } else if (type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP) {
    if (HasCapture()) ReleaseMouse();
    type == wxEVT_LEFT_UP ? control_.OnLButtonUp(flags, x, y) : control_.OnRButtonUp(flags, x, y);
  } else if (type == wxEVT_MOTION) {
    control_.OnMouseMove(flags, x, y);
  } else if (type == wxEVT_LEAVE_WINDOW) {
    control_.OnMouseLeave();
  }
  event.Skip();
}

void WxPreviewCanvas::onWheel(wxMouseEvent& event) {
  const wxSize size = GetClientSize();
  control_.OnMouseWheel(event.GetWheelRotation(), {event.GetX(), event.GetY()}, {0, 0, size.x, size.y});
}

void WxPreviewCanvas::onCaptureLost(wxMouseCaptureLostEvent&) {}
