#include "Dialogs/wx/WxSettingsPreviews.h"

#include <wx/panel.h>
#include <wx/settings.h>

namespace {

class PanelPreview : public ScanPointPreview {
 public:
  explicit PanelPreview(wxWindow* panel) : panel_(panel) {}
  void redraw() override { panel_->Refresh(); }

 private:
  wxWindow* panel_;
};

class PanelDistributionPreview : public DistributionPreview {
 public:
  explicit PanelDistributionPreview(wxWindow* panel) : panel_(panel) {}
  void rebuildVolume() override { panel_->Refresh(); }

 private:
  wxWindow* panel_;
};

wxWindow* placeholder(wxWindow* parent, int id, const char* name, const wxSize& size) {
  auto* panel = new wxPanel(parent, id, wxDefaultPosition, size, wxBORDER_SUNKEN, name);
  panel->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
  panel->SetMinSize(size);
  return panel;
}

}  // namespace

ScanPointPreviewWindow createScanPointPreviewWindow(wxWindow* parent, Micro_Dlg&) {
  ScanPointPreviewWindow made;
  made.window = placeholder(parent, kScanPointPreviewId, "openGLScanMicro", wxSize(420, 400));
  made.preview = std::make_unique<PanelPreview>(made.window);
  return made;
}

DistributionPreviewWindow createDistributionPreviewWindow(wxWindow* parent, Distribution_Dlg&) {
  DistributionPreviewWindow made;
  made.window = placeholder(parent, kDistributionPreviewId, "openGLSample", wxSize(320, 245));
  made.preview = std::make_unique<PanelDistributionPreview>(made.window);
  return made;
}
