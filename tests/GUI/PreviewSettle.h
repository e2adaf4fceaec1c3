#pragma once
// Waits until the shown previews can be read: the toolkit lays a new window out and
// maps it later, in its own time, so a test handles events until every preview canvas
// of a shown window has been painted once, with nothing left to handle.

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "Wx/Dialogs/WxPreviewCanvas.h"
#include "support/TestTimeOut.h"

class PreviewPaints : public wxEventFilter {
 public:
  PreviewPaints() { wxEvtHandler::AddFilter(this); }
  ~PreviewPaints() override { wxEvtHandler::RemoveFilter(this); }
  PreviewPaints(const PreviewPaints&) = delete;
  PreviewPaints& operator=(const PreviewPaints&) = delete;

  int FilterEvent(wxEvent& event) override {
    if (auto* canvas = dynamic_cast<WxPreviewCanvas*>(event.GetEventObject())) {
      if (event.GetEventType() == wxEVT_PAINT) ++painted_[canvas];
      // A later canvas may be made at the same address.
      if (event.GetEventType() == wxEVT_DESTROY) painted_.erase(canvas);
    }
    return Event_Skip;
  }

  // True once every preview canvas inside a shown top-level window has been painted.
  bool shownPreviewsPainted() const {
    for (wxWindow* window : wxTopLevelWindows)
      if (window->IsShown() && !painted(window)) return false;
    return true;
  }

 private:
  bool painted(wxWindow* window) const {
    if (auto* canvas = dynamic_cast<WxPreviewCanvas*>(window); canvas && canvas->IsShownOnScreen())
      if (painted_.count(canvas) == 0) return false;
    for (wxWindow* child : window->GetChildren())
      if (!painted(child)) return false;
    return true;
  }

  std::map<const WxPreviewCanvas*, int> painted_;
};

// The process's one counter; made before the first preview is shown, it lives as long
// as the toolkit.
inline PreviewPaints& previewPaints() {
  static auto* paints = new PreviewPaints;
  return *paints;
}

// Handles events until nothing is pending and the shown previews have been painted;
// false when that did not happen within the guard (a hung toolkit, not a slow one) or
// the test's time for waiting.
inline bool settlePreviews(const PreviewPaints& paints = previewPaints()) {
  const auto deadline = std::min(testtime::Clock::now() + std::chrono::seconds(30), testtime::waitDeadline());
  for (;;) {
    wxYield();
    if (!wxTheApp->Pending() && !wxTheApp->HasPendingEvents() && paints.shownPreviewsPainted()) return true;
    if (testtime::Clock::now() > deadline) return false;
    wxMilliSleep(1);
  }
}
