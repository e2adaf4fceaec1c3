// "Graph Options" (165) and "User Defined Scales" (191).
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Dialogs/CGraphOptionsDlg.h"
#include "Wx/Dialogs/WxSettingsDialog.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"

namespace {

// Lays out CGraphOptionsDlg's controls; unlike WxSetScalDlg, it overrides no onControl.
class WxGraphOptionsDlg : public WxSettingsDialog {
 public:
  WxGraphOptionsDlg(wxWindow* parent, OptionsGraph& graph)
      : WxSettingsDialog(parent, CGraphOptionsDlg::kCaption), dlg_(graph) {
    attach(dlg_);
    using D = CGraphOptionsDlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The four labels are given in the order of the options in kGraphTypeGroup.
    top->Add(radioBox(this, "Graph Type", D::kGraphTypeGroup, {"Continuous Line", "Bar", "Vertical Lines", "Points"}),
             0, wxEXPAND | wxALL, 3);
    top->Add(check(this, D::IdShowScales, "Show Graph Scales"), 0, wxALL, 3);
    top->Add(check(this, D::IdShowAxisLabels, "Show Axis Labels"), 0, wxALL, 3);
    top->Add(check(this, D::IdShowTitle, "Show Graph Title"), 0, wxALL, 3);
    top->Add(check(this, D::IdShowTabs, "Show Graph Tabs"), 0, wxALL, 3);
    auto* tabs = new wxStaticBoxSizer(wxVERTICAL, this, "Number of Tabs:");
    tabs->Add(editRow(tabs->GetStaticBox(), D::IdTabsX, "X"), 0, wxEXPAND | wxALL, 3);
    tabs->Add(editRow(tabs->GetStaticBox(), D::IdTabsY, "Y"), 0, wxEXPAND | wxALL, 3);
    top->Add(tabs, 0, wxEXPAND | wxALL, 3);
    top->Add(check(this, D::IdNormalize, "Normalize data"), 0, wxALL, 3);
    // The save id belongs to the presenter, while the load id is the shared IdLoadDefaults and not
    // a member of D.
    finishLayout(top, defaultsButtons(D::IdSaveDefaults, IdLoadDefaults));
  }

 private:
  CGraphOptionsDlg dlg_;
};

// The user-scales window: the presenter gets the graph options, the data and both axis titles.
class WxSetScalDlg : public WxSettingsDialog {
 public:
  WxSetScalDlg(wxWindow* parent, OptionsGraph& graph, const GraphData& data, const std::string& xTitle,
               const std::string& yTitle)
      : WxSettingsDialog(parent, CSetScalDlg::kCaption), dlg_(graph, data, xTitle, yTitle) {
    attach(dlg_);
    using D = CSetScalDlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Each axis's edits under its title, which says in what units they are.
    const auto axisBox = [&](const char* direction, const std::string& axisTitle,
                             const std::vector<std::pair<int, const char*>>& rows) {
      auto* box = new wxStaticBoxSizer(wxVERTICAL, this, direction);
      // An empty axis title adds no text line, so the box holds only its edit rows.
      if (!axisTitle.empty())
        box->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, wxString::FromUTF8(axisTitle)), 0, wxALL, 3);
      // Each pair gives an edit id and the label shown beside it.
      for (const auto& [id, text] : rows) box->Add(editRow(box->GetStaticBox(), id, text), 0, wxEXPAND | wxALL, 3);
      top->Add(box, 0, wxEXPAND | wxALL, 3);
    };
    axisBox("Horizontal:", dlg_.xTitle(),
            {{D::IdHorizontalMin, "Min"}, {D::IdHorizontalMax, "Max"}, {D::IdIndexMin, "By Index [ Min"},
             {D::IdIndexMax, "Max ]"}});
    axisBox("Vertical:", dlg_.yTitle(), {{D::IdVerticalMin, "Min"}, {D::IdVerticalMax, "Max"}});
    // The other fields follow an edit as soon as it loses the focus.
    for (int id : D::kEdits)
      control(id)->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent& event) {
        handle(id);
        event.Skip();
      });
    // Only the standard buttons; there are no extra ones.
    finishLayout(top, {});
  }

 private:
  // Every id, whichever edit sent it, goes to onEditDone.
  void onControl(int id) override { dlg_.onEditDone(id); }

  CSetScalDlg dlg_;
};

}  // namespace

int runGraphOptionsDialog(wxWindow* parent, OptionsGraph& graph) {
  WxGraphOptionsDlg dialog(parent, graph);
  return dialog.runModal();
}

// Both runners build the dialog on the stack and return runModal's result.
int runUserScalesDialog(wxWindow* parent, OptionsGraph& graph, const GraphData& data, const std::string& xTitle,
                        const std::string& yTitle) {
  WxSetScalDlg dialog(parent, graph, data, xTitle, yTitle);
  return dialog.runModal();
}
