#pragma once
// "Graph Options" and "User Defined Scales": both edit a working copy of the
// caller's OptionsGraph and assign every field of it on OK; Cancel (dropping the
// dialog) leaves the caller's group as it was.

#include <memory>
#include <string>

#include "Constants.h"
#include "Dialogs/SettingsDialogPresenter.h"
#include "Options/OptionsGraph.h"

class GraphData;


class CGraphOptionsDlg : public SettingsDialogPresenter<CGraphOptionsDlg, OptionsGraph> {
 public:
  static constexpr const char* kDefaultsFileName = DisplayDefaultsFiles::kGraph;
  // Control ids.
  static constexpr int kContinuousLineId = 1104;  // graph type radios 1104..1107
  static constexpr int kShowTitleId = 1108;
  static constexpr int kShowAxisLabelsId = 1109;
  static constexpr int kShowScalesId = 1110;
  static constexpr int kShowTabsId = 1111;
  static constexpr int kTabsXId = 1112;
  static constexpr int kTabsYId = 1113;
  static constexpr int kNormalizeId = 1417;
  static constexpr int kLoadDefaultsId = 1230;
  static constexpr int kSaveDefaultsId = 1231;

  explicit CGraphOptionsDlg(OptionsGraph& caller);

  // The controls' values, as the window shows them.
  struct Controls {
    int graphType = 0;  // radio index
    bool showScales = false;
    bool showAxisLabels = false;
    bool showTitle = false;
    bool showTabs = false;
    std::string tabsX;
    std::string tabsY;
    bool normalize = false;
  };
  Controls controls;

  // Working copy into the controls / the controls into the working copy.
  void loadControls();
  FieldError takeControls();

  DialogOutcome ok();
  // "Save Defaults" / "Load Defaults"; file problems are ignored.

 private:
};

class CSetScalDlg : public SettingsDialogPresenter<CSetScalDlg, OptionsGraph> {
 public:
  static constexpr int kVerticalMinId = 1170;
  static constexpr int kVerticalMaxId = 1171;
  static constexpr int kHorizontalMinId = 1172;
  static constexpr int kHorizontalMaxId = 1173;
  static constexpr int kIndexMinId = 1174;
  static constexpr int kIndexMaxId = 1175;

  CSetScalDlg(OptionsGraph& caller, const GraphData& graph);

  // The six edits' texts, refreshed from the working copy after every edit.
  std::string horizontalMin, horizontalMax, verticalMin, verticalMax, indexMin, indexMax;

  // An edit lost the focus holding text; the other fields follow and every edit is
  // rewritten from the working copy.
  void editDone(int controlId, const std::string& text);
  void loadControls();
  DialogOutcome ok();

 private:
  const GraphData& graph_;
};
