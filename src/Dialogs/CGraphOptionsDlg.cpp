#include "Dialogs/CGraphOptionsDlg.h"

#include "Results/GraphData.h"

CGraphOptionsDlg::CGraphOptionsDlg(OptionsGraph& caller)
    : SettingsDialogPresenter(caller) {
  loadControls();
}

void CGraphOptionsDlg::loadControls() {
  const OptionsGraph& w = *working_;
  controls.graphType = w.graphType;
  controls.showScales = w.showScales != 0;
  controls.showAxisLabels = w.showAxisLabels != 0;
  controls.showTitle = w.showTitle != 0;
  controls.showTabs = w.showTabs != 0;
  controls.tabsX = formatIntField(static_cast<uint32_t>(w.tabsX));
  controls.tabsY = formatIntField(static_cast<uint32_t>(w.tabsY));
  controls.normalize = w.normalize != 0;
}

FieldError CGraphOptionsDlg::takeControls() {
  OptionsGraph next = *working_;
  next.graphType = controls.graphType;
  next.showScales = controls.showScales;
  next.showAxisLabels = controls.showAxisLabels;
  next.showTitle = controls.showTitle;
  next.showTabs = controls.showTabs;
  if (auto e = exchangeUnsigned(controls.tabsX, kTabsXId, next.tabsX)) return e;
  if (auto e = exchangeUnsigned(controls.tabsY, kTabsYId, next.tabsY)) return e;
  next.normalize = controls.normalize;
  *working_ = next;
  return std::nullopt;
}

DialogOutcome CGraphOptionsDlg::ok() {
  if (auto e = takeControls()) return DialogOutcome::refuse(*e);
  caller_ = *working_;
  return DialogOutcome::accept();
}



CSetScalDlg::CSetScalDlg(OptionsGraph& caller, const GraphData& graph)
    : SettingsDialogPresenter(caller), graph_(graph) {
  loadControls();
}

void CSetScalDlg::loadControls() {
  const OptionsGraph& w = *working_;
  horizontalMin = formatDoubleField(w.userMinimumX);
  horizontalMax = formatDoubleField(w.userMaximumX);
  verticalMin = formatDoubleField(w.userMinimumY);
  verticalMax = formatDoubleField(w.userMaximumY);
  indexMin = formatIntField(w.userFirstBin);
  indexMax = formatIntField(w.userLastBin);
}

void CSetScalDlg::editDone(int controlId, const std::string& text) {
  OptionsGraph& w = *working_;
  switch (controlId) {
    case kHorizontalMinId:
      w.userMinimumX = leadingNumber(text);
      w.userFirstBin = floorToInt32(graph_.getBinIndex(w.userMinimumX));
      break;
    case kHorizontalMaxId:
      w.userMaximumX = leadingNumber(text);
      w.userLastBin = floorToInt32(graph_.getBinIndex(w.userMaximumX));
      break;
    case kIndexMinId:
      w.userFirstBin = floorToInt32(leadingNumber(text));
      w.userMinimumX = graph_.getBinPosition(w.userFirstBin);
      break;
    case kIndexMaxId:
      w.userLastBin = leadingInteger(text);
      w.userMaximumX = graph_.getBinPosition(w.userLastBin);
      break;
    case kVerticalMinId:
      w.userMinimumY = leadingNumber(text);
      break;
    case kVerticalMaxId:
      w.userMaximumY = leadingNumber(text);
      break;
    default:
      return;
  }
  loadControls();
}

DialogOutcome CSetScalDlg::ok() {
  caller_ = *working_;
  return DialogOutcome::accept();
}
