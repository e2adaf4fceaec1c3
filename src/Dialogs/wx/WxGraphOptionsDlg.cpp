// "Graph Options" (165) and "User Defined Scales" (191).
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "Dialogs/CGraphOptionsDlg.h"
#include "Dialogs/wx/WxFieldDialog.h"
#include "Dialogs/wx/WxSettingsDialogs.h"

namespace {

// Every widget is bound to a field of CGraphOptionsDlg's controls, so the dialog itself holds no
// settings of its own.
class WxGraphOptionsDlg : public WxFieldDialog {
 public:
  WxGraphOptionsDlg(wxWindow* parent, OptionsGraph& graph) : WxFieldDialog(parent, "Graph Options"), dlg_(graph) {
    using D = CGraphOptionsDlg;
    auto& c = dlg_.controls;
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The four ids pair with the four labels in order, all bound to c.graphType.
    addRadioGroup(this, top, "Graph Type", {1104, 1105, 1106, 1107},
                  {"Continuous Line", "Bar", "Vertical Lines", "Points"}, &c.graphType);
    addCheck(this, top, D::kShowScalesId, "Show Graph Scales", &c.showScales);
    addCheck(this, top, D::kShowAxisLabelsId, "Show Axis Labels", &c.showAxisLabels);
    addCheck(this, top, D::kShowTitleId, "Show Graph Title", &c.showTitle);
    addCheck(this, top, D::kShowTabsId, "Show Graph Tabs", &c.showTabs);
    // The tab-count edits are parented to the static box, as wx expects for controls inside a
    // wxStaticBoxSizer.
    auto* tabs = new wxStaticBoxSizer(wxVERTICAL, this, "Number of Tabs:");
    addEdit(tabs->GetStaticBox(), tabs, D::kTabsXId, "X", &c.tabsX);
    addEdit(tabs->GetStaticBox(), tabs, D::kTabsYId, "Y", &c.tabsY);
    top->Add(tabs, 0, wxEXPAND | wxALL, 3);
    addCheck(this, top, D::kNormalizeId, "Normalize data", &c.normalize);
    addDefaultsRow(top, dlg_);
    // OK is handed dlg_.ok(), evaluated on the working copy at the moment OK is pressed.
    finishLayout(top, [this] { return dlg_.ok(); });
  }

 private:
  // Initialised before the constructor body runs, so the field pointers passed to the add helpers
  // point into a live object for the dialog's whole life.
  CGraphOptionsDlg dlg_;
};

// The edits bind straight to CSetScalDlg's string fields, and each edit is reported to editDone
// when it loses focus.
class WxSetScalDlg : public WxFieldDialog {
 public:
  WxSetScalDlg(wxWindow* parent, OptionsGraph& graph, const GraphData& data)
      : WxFieldDialog(parent, "User Defined Scales"), dlg_(graph, data) {
    using D = CSetScalDlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* horizontal = new wxStaticBoxSizer(wxVERTICAL, this, "Horizontal (nm):");
    edit(horizontal, D::kHorizontalMinId, "Min", &dlg_.horizontalMin);
    edit(horizontal, D::kHorizontalMaxId, "Max", &dlg_.horizontalMax);
    edit(horizontal, D::kIndexMinId, "By Index [ Min", &dlg_.indexMin);
    edit(horizontal, D::kIndexMaxId, "Max ]", &dlg_.indexMax);
    top->Add(horizontal, 0, wxEXPAND | wxALL, 3);
    auto* vertical = new wxStaticBoxSizer(wxVERTICAL, this, "Vertical (nm):");
    edit(vertical, D::kVerticalMinId, "Min", &dlg_.verticalMin);
    edit(vertical, D::kVerticalMaxId, "Max", &dlg_.verticalMax);
    top->Add(vertical, 0, wxEXPAND | wxALL, 3);
    finishLayout(top, [this] {
      // The edit with the focus acts before OK reads the working copy.
      if (auto* focused = dynamic_cast<wxTextCtrl*>(FindFocus()))
        dlg_.editDone(focused->GetId(), focused->GetValue().utf8_string());
      return dlg_.ok();
    });
  }

 private:
  void edit(wxStaticBoxSizer* box, int id, const std::string& label, std::string* field) {
    wxTextCtrl* control = addEdit(box->GetStaticBox(), box, id, label, field);
    // After editDone, pushControls rewrites every widget from the working copy, so whatever
    // editDone changed in other fields shows at once. e.Skip() keeps the toolkit's default focus
    // handling.
    control->Bind(wxEVT_KILL_FOCUS, [this, control](wxFocusEvent& e) {
      dlg_.editDone(control->GetId(), control->GetValue().utf8_string());
      pushControls();
      e.Skip();
    });
  }

  CSetScalDlg dlg_;
};

}  // namespace

int runGraphOptionsDialog(wxWindow* parent, OptionsGraph& graph) {
  WxGraphOptionsDlg dialog(parent, graph);
  // The dialog lives on the stack for the call, and runSettingsDialog's result is returned
  // unchanged.
  return runSettingsDialog(dialog);
}

int runUserScalesDialog(wxWindow* parent, OptionsGraph& graph, const GraphData& data) {
  WxSetScalDlg dialog(parent, graph, data);
  return runSettingsDialog(dialog);
}
