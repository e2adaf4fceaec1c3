#include "Dialogs/CGraphOptionsDlg.h"

#include "Results/GraphData.h"

const std::vector<int> CGraphOptionsDlg::kGraphTypeGroup{1104, 1105, 1106, 1107};

CGraphOptionsDlg::CGraphOptionsDlg(OptionsGraph& caller)
    : GroupSettingsDialog(caller, kCaption, kDefaultsFile) {}

bool CGraphOptionsDlg::exchange(bool taking) {
  DataExchange dx(controls_, taking, sink(), caption());
  dx.radio(kGraphTypeGroup, working_.graphType);
  dx.check(IdShowScales, working_.showScales);
  dx.check(IdShowAxisLabels, working_.showAxisLabels);
  dx.check(IdShowTitle, working_.showTitle);
  dx.check(IdShowTabs, working_.showTabs);
  dx.unsignedInteger(IdTabsX, working_.tabsX);
  dx.unsignedInteger(IdTabsY, working_.tabsY);
  dx.check(IdNormalize, working_.normalize);
  return !dx.failed();
}

SettingsDialog::End CGraphOptionsDlg::onOk() {
  if (!takeData()) return End::Open;
  caller_ = working_;
  return End::Accepted;
}

const std::vector<int> CSetScalDlg::kEdits{IdHorizontalMin, IdHorizontalMax, IdIndexMin,
                                           IdIndexMax,      IdVerticalMin,   IdVerticalMax};

CSetScalDlg::CSetScalDlg(OptionsGraph& caller, const GraphData& graph)
    : SettingsDialog(nullptr, kCaption), caller_(caller), working_(caller), graph_(graph) {}

bool CSetScalDlg::exchange(bool taking) {
  if (taking) return true;
  controls_.showText(IdHorizontalMin, formatFieldNumber(working_.userMinimumX));
  controls_.showText(IdHorizontalMax, formatFieldNumber(working_.userMaximumX));
  controls_.showText(IdVerticalMin, formatFieldNumber(working_.userMinimumY));
  controls_.showText(IdVerticalMax, formatFieldNumber(working_.userMaximumY));
  controls_.showText(IdIndexMin, std::to_string(working_.userFirstBin));
  controls_.showText(IdIndexMax, std::to_string(working_.userLastBin));
  return true;
}

void CSetScalDlg::editDone(int id, const std::string& text) {
  OptionsGraph& w = working_;
  switch (id) {
    case IdHorizontalMin:
      w.userMinimumX = leadingNumber(text);
      w.userFirstBin = floorToInt32(graph_.getBinIndex(w.userMinimumX));
      break;
    case IdHorizontalMax:
      w.userMaximumX = leadingNumber(text);
      w.userLastBin = floorToInt32(graph_.getBinIndex(w.userMaximumX));
      break;
    case IdIndexMin:
      w.userFirstBin = floorToInt32(leadingNumber(text));
      w.userMinimumX = graph_.getBinPosition(w.userFirstBin);
      break;
    case IdIndexMax:
      w.userLastBin = leadingInteger(text);
      w.userMaximumX = graph_.getBinPosition(w.userLastBin);
      break;
    case IdVerticalMin: w.userMinimumY = leadingNumber(text); break;
    case IdVerticalMax: w.userMaximumY = leadingNumber(text); break;
    default: return;
  }
  exchange(false);
}

SettingsDialog::End CSetScalDlg::onOk() {
  for (int id : kEdits)
    if (!controls_.isShownText(id)) onEditDone(id);
  caller_ = working_;
  return End::Accepted;
}
