#include "Dialogs/wx/WxSamplePreviewSlot.h"

#include <wx/dcclient.h>
#include <wx/panel.h>

namespace {

constexpr int kPreviewId = 12686;

class PlaceholderPreview : public wxPanel, public SamplePreview {
 public:
  PlaceholderPreview(wxWindow* parent, const SamplePreviewSetup& setup)
      : wxPanel(parent, kPreviewId, wxDefaultPosition, wxSize(320, 280), wxBORDER_SUNKEN), setup_(setup) {
    SetName(setup.windowText);
    SetLabel(setup.windowText);
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_PAINT, &PlaceholderPreview::onPaint, this);
  }
  int wireFrame() const override { return wire_; }
  void setWireFrame(int value) override { wire_ = value; }
  void setHighlightedRegion(int id) override { highlighted_ = id; }
  void setViewTarget(const Vector3& target, double extent) override {
    target_ = target;
    extent_ = extent;
  }
  void applyProjection() override {}
  void repaint() override { Refresh(); }

 private:
  void onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(wxString::Format("%s (%g, %g, %g) %g", setup_.windowText, target_.x, target_.y, target_.z, extent_), 4,
                4);
  }
  SamplePreviewSetup setup_;
  int wire_ = 0;
  int highlighted_ = -1;
  Vector3 target_{0.0, 0.0, 0.0};
  double extent_ = 0.0;
};

}  // namespace

SamplePreviewWindow createSamplePreview(wxWindow* parent, const SamplePreviewSetup& setup) {
  auto* panel = new PlaceholderPreview(parent, setup);
  return {panel, panel};
}
