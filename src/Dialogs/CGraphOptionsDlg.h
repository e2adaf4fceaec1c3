#pragma once
// "Graph Options" and "User Defined Scales": both edit a working copy of the
// caller's OptionsGraph and assign every field of it on OK; Cancel (dropping the
// dialog) leaves the caller's group as it was.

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

  CSetScalDlg(OptionsGraph& caller, const GraphData& graph);

  // An edit left holding text (its focus lost): the other fields follow and every
  // edit is rewritten from the working copy.
  void editDone(int id, const std::string& text);
  void onEditDone(int id) { editDone(id, controls_.text(id)); }
  // An edit still changed (the one with the focus) acts first.
  End onOk() override;

  const OptionsGraph& working() const { return working_; }

 private:
  // Shows the working copy; the edits are taken one by one, never all at once.
  bool exchange(bool taking) override;
  OptionsGraph& caller_;
  OptionsGraph working_;
  const GraphData& graph_;
};
