#pragma once
// "Graph Options" and "User Defined Scales": both edit a working copy of the
// caller's OptionsGraph and assign every field of it on OK; Cancel (dropping the
// dialog) leaves the caller's group as it was. A scale is taken from the number its
// text starts with; a text that starts with none is refused by OK, naming the field.

#include <string>
#include <vector>

#include "Base/Constants.h"
#include "Dialogs/SettingsDialog.h"
#include "Options/OptionsGraph.h"

class GraphData;

class CGraphOptionsDlg : public GroupSettingsDialog<OptionsGraph> {
 public:
  enum Control : int {
    IdShowTitle = 1108,
    IdShowAxisLabels = 1109,
    IdShowScales = 1110,
    IdShowTabs = 1111,
    IdTabsX = 1112,
    IdTabsY = 1113,
    IdNormalize = 1417,
    IdSaveDefaults = 1231,
  };
  // "Continuous Line", "Bar", "Vertical Lines", "Points".
  static const std::vector<int> kGraphTypeGroup;
  static constexpr const char* kCaption = "Graph Options";
  static constexpr const char* kDefaultsFile = DisplayDefaultsFiles::kGraph;

  explicit CGraphOptionsDlg(OptionsGraph& caller);

  End onOk() override;

 private:
  bool exchange(bool taking) override;
};

class CSetScalDlg : public SettingsDialog {
 public:
  enum Control : int {
    IdVerticalMin = 1170,
    IdVerticalMax = 1171,
    IdHorizontalMin = 1172,
    IdHorizontalMax = 1173,
    IdIndexMin = 1174,
    IdIndexMax = 1175,
  };
  static const std::vector<int> kEdits;
  static constexpr const char* kCaption = "User Defined Scales";

  // xTitle and yTitle: the graph's axis titles, shown over the axes' edits so that
  // their units are the axes' own.
  CSetScalDlg(OptionsGraph& caller, const GraphData& graph, const std::string& xTitle = "",
              const std::string& yTitle = "");

  const std::string& xTitle() const { return xTitle_; }
  const std::string& yTitle() const { return yTitle_; }
  // What the edit is called in messages ("Vertical Max").
  static std::string editName(int id);

  // An edit left holding text (its focus lost): a number is taken, the field that
  // follows it (position and index) is rewritten and true returned; a text that is
  // not a number changes nothing and stays as typed, for OK to refuse.
  bool editDone(int id, const std::string& text);
  bool onEditDone(int id) { return editDone(id, controls_.text(id)); }
  void initDialog() override;
  // An edit still changed (the one with the focus) acts first; the first that holds
  // no number is refused, the cursor put in it, and the dialog stays open.
  End onOk() override;

  const OptionsGraph& working() const { return working_; }

 private:
  // Shows the working copy; the edits are taken one by one, never all at once.
  bool exchange(bool taking) override;
  void showEdit(int id);
  OptionsGraph& caller_;
  OptionsGraph working_;
  const GraphData& graph_;
  std::string xTitle_;
  std::string yTitle_;
};
