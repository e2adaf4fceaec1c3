// "Select exporting options" (245).
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "Dialogs/ExportOptionsDlg.h"
#include "Wx/Dialogs/WxSettingsDialog.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"

namespace {

// Wx view of ExportOptionsDlg: the presenter is bound to the caller's options and attached before
// any check box is created.
class WxExportOptionsDlg : public WxSettingsDialog {
 public:
  WxExportOptionsDlg(wxWindow* parent, TextExportOptions& options)
      : WxSettingsDialog(parent, ExportOptionsDlg::kCaption), dlg_(options) {
    attach(dlg_);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    std::vector<wxStaticBoxSizer*> groups;
    for (const char* title : ExportOptionsDlg::groupTitles())
      groups.push_back(new wxStaticBoxSizer(wxVERTICAL, this, wxString::FromUTF8(title)));
    // Each box joins the group its index names, so box.group must be below the number of
    // groupTitles.
    for (const ExportOptionBox& box : ExportOptionsDlg::boxes())
      groups[box.group]->Add(check(groups[box.group]->GetStaticBox(), box.controlId, box.label), 0, wxALL, 1);
    // Scan point and trajectory; collision and collision type; regions; sample and elements.
    const std::vector<std::vector<int>> layout = {{0, 1}, {2, 3}, {4}, {5, 6}};
    // Each inner list is one column of group indices, stacked from top to bottom.
    for (const auto& column : layout) {
      auto* c = new wxBoxSizer(wxVERTICAL);
      for (int g : column) c->Add(groups[g], 0, wxEXPAND | wxALL, 3);
      columns->Add(c, 0, wxALL, 2);
    }
    top->Add(columns, 1, wxEXPAND);
    finishLayout(top, {{ExportOptionsDlg::kCheckId, "Check"}, {ExportOptionsDlg::kUncheckId, "Uncheck"}});
  }

 private:
  // Only the Check and Uncheck buttons have their own presenter calls; every other id is treated
  // as a clicked export box.
  void onControl(int id) override {
    if (id == ExportOptionsDlg::kCheckId)
      dlg_.checkButton();
    else if (id == ExportOptionsDlg::kUncheckId)
      dlg_.uncheckButton();
    else
      dlg_.onBoxClicked(id);
  }

  ExportOptionsDlg dlg_;
};

}  // namespace

// The dialog lives on the stack for the modal run, and runModal's result is returned unchanged.
int runExportOptionsDialog(wxWindow* parent, TextExportOptions& options) {
  WxExportOptionsDlg dialog(parent, options);
  return dialog.runModal();
}
