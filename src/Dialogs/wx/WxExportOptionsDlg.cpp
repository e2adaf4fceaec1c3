// "Select exporting options" (245).
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <map>

#include "Dialogs/ExportOptionsDlg.h"
#include "Dialogs/wx/WxFieldDialog.h"
#include "Dialogs/wx/WxSettingsDialogs.h"

namespace {

class WxExportOptionsDlg : public WxFieldDialog {
 public:
  // Checkboxes are built from the presenter's static tables; they are not bound to fields but are
  // set from isChecked after every change.
  WxExportOptionsDlg(wxWindow* parent, TextExportOptions& options)
      : WxFieldDialog(parent, "Select exporting options"), dlg_(options) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    std::vector<wxStaticBoxSizer*> groups;
    for (const char* title : ExportOptionsDlg::groupTitles())
      groups.push_back(new wxStaticBoxSizer(wxVERTICAL, this, wxString::FromUTF8(title)));
    for (const ExportOptionBox& box : ExportOptionsDlg::boxes()) {
      // box.group indexes groups directly, so it must be smaller than the number of group titles.
      auto* check = new wxCheckBox(groups[box.group]->GetStaticBox(), box.controlId, wxString::FromUTF8(box.label));
      groups[box.group]->Add(check, 0, wxALL, 1);
      boxes_[box.controlId] = check;
      check->Bind(wxEVT_CHECKBOX, [this, id = box.controlId](wxCommandEvent& e) {
        dlg_.click(id, e.IsChecked());
        // A click can change other boxes as well, so every box is refreshed from the presenter.
        refresh();
      });
    }
    // Scan point and trajectory; collision and collision type; regions; sample and elements.
    const std::vector<std::vector<int>> layout = {{0, 1}, {2, 3}, {4}, {5, 6}};
    for (const auto& column : layout) {
      auto* c = new wxBoxSizer(wxVERTICAL);
      for (int g : column) c->Add(groups[g], 0, wxEXPAND | wxALL, 3);
      columns->Add(c, 0, wxALL, 2);
    }
    top->Add(columns, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Check and Uncheck change the presenter's state in bulk, then every box is refreshed.
    addButton(this, buttons, ExportOptionsDlg::kCheckId, "Check", [this] {
      dlg_.checkButton();
      refresh();
    });
    addButton(this, buttons, ExportOptionsDlg::kUncheckId, "Uncheck", [this] {
      dlg_.uncheckButton();
      refresh();
    });
    buttons->Add(okCancelRow(), 1, wxEXPAND);
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
    refresh();
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
          // The result of ok() is not inspected; OK always ends the dialog with wxID_OK.
          dlg_.ok();
          EndModal(wxID_OK);
        },
        wxID_OK);
  }

 private:
  void refresh() {
    // SetValue does not emit a checkbox event, so refreshing does not send clicks back to the
    // presenter.
    for (auto& [id, check] : boxes_) check->SetValue(dlg_.isChecked(id));
  }

  ExportOptionsDlg dlg_;
  // Maps each control id to its checkbox so refresh can reach every box.
  std::map<int, wxCheckBox*> boxes_;
};

}  // namespace

int runExportOptionsDialog(wxWindow* parent, TextExportOptions& options) {
  WxExportOptionsDlg dialog(parent, options);
  return runSettingsDialog(dialog);
}
