/*
 * Two dialogs over an OptionsGraph. CGraphOptionsDlg moves its eight fields through DataExchange.
 * CSetScalDlg handles its six edits one at a time: each edit the user leaves goes through
 * editDone, which reads the number, updates working_ and rewrites that edit and its partner, using
 * the GraphData to keep a horizontal limit and its bin index in step. OK copies working_ to the
 * caller only once every edit holds a number.
 */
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

// onOk checks the edits in this order, so the first failing edit in this list is the one refused.
const std::vector<int> CSetScalDlg::kEdits{IdHorizontalMin, IdHorizontalMax, IdIndexMin,
                                           IdIndexMax,      IdVerticalMin,   IdVerticalMax};

namespace {

// The edit that shows the same limit the other way (a position and its bin index).
int partnerEdit(int id) {
  // The vertical limits have no partner; 0 tells editDone to rewrite nothing more.
  switch (id) {
    case CSetScalDlg::IdHorizontalMin: return CSetScalDlg::IdIndexMin;
    case CSetScalDlg::IdIndexMin: return CSetScalDlg::IdHorizontalMin;
    case CSetScalDlg::IdHorizontalMax: return CSetScalDlg::IdIndexMax;
    case CSetScalDlg::IdIndexMax: return CSetScalDlg::IdHorizontalMax;
    default: return 0;
  }
}

}  // namespace

CSetScalDlg::CSetScalDlg(OptionsGraph& caller, const GraphData& graph, const std::string& xTitle,
                         const std::string& yTitle)
    : SettingsDialog(nullptr, kCaption),
      caller_(caller),
      working_(caller),
      graph_(graph),
      xTitle_(xTitle),
      yTitle_(yTitle) {}

std::string CSetScalDlg::editName(int id) {
  switch (id) {
    case IdHorizontalMin: return "Horizontal Min";
    case IdHorizontalMax: return "Horizontal Max";
    case IdIndexMin: return "By Index Min";
    case IdIndexMax: return "By Index Max";
    case IdVerticalMin: return "Vertical Min";
    case IdVerticalMax: return "Vertical Max";
    default: return "";
  }
}

void CSetScalDlg::initDialog() {
  for (int id : kEdits) controls_.setLabel(id, editName(id));
  SettingsDialog::initDialog();
}

void CSetScalDlg::showEdit(int id) {
  switch (id) {
    case IdHorizontalMin: controls_.showText(id, formatFieldNumber(working_.userMinimumX)); break;
    case IdHorizontalMax: controls_.showText(id, formatFieldNumber(working_.userMaximumX)); break;
    case IdVerticalMin: controls_.showText(id, formatFieldNumber(working_.userMinimumY)); break;
    case IdVerticalMax: controls_.showText(id, formatFieldNumber(working_.userMaximumY)); break;
    case IdIndexMin: controls_.showText(id, std::to_string(working_.userFirstBin)); break;
    case IdIndexMax: controls_.showText(id, std::to_string(working_.userLastBin)); break;
    default: break;
  }
}

bool CSetScalDlg::exchange(bool taking) {
  // Taking does nothing here, because editDone writes working_ as each edit is left.
  if (taking) return true;
  for (int id : kEdits) showEdit(id);
  return true;
}

bool CSetScalDlg::editDone(int id, const std::string& text) {
  OptionsGraph& w = working_;
  double number = 0.0;
  int32_t index = 0;
  // Only index-max is read with readLeadingInteger; index-min is read as a number like the
  // positions and then converted with floorToInt32.
  const bool read = id == IdIndexMax ? readLeadingInteger(text, index) : readLeadingNumber(text, number);
  if (!read) return false;
  switch (id) {
    // A position sets its bin from the graph and a bin sets its position, so the partner shown
    // next agrees with the edited field.
    case IdHorizontalMin:
      w.userMinimumX = number;
      w.userFirstBin = floorToInt32(graph_.getBinIndex(w.userMinimumX));
      break;
    case IdHorizontalMax:
      w.userMaximumX = number;
      w.userLastBin = floorToInt32(graph_.getBinIndex(w.userMaximumX));
      break;
    case IdIndexMin:
      w.userFirstBin = floorToInt32(number);
      w.userMinimumX = graph_.getBinPosition(w.userFirstBin);
      break;
    case IdIndexMax:
      w.userLastBin = index;
      w.userMaximumX = graph_.getBinPosition(w.userLastBin);
      break;
    case IdVerticalMin: w.userMinimumY = number; break;
    case IdVerticalMax: w.userMaximumY = number; break;
    // An id outside the six edits changes nothing and counts as read.
    default: return true;
  }
  // A field refused earlier keeps its text for the user to mend.
  showEdit(id);
  if (const int partner = partnerEdit(id)) showEdit(partner);
  return true;
}

SettingsDialog::End CSetScalDlg::onOk() {
  for (int id : kEdits) {
    // Edits that isShownText reports as showing the dialog's own text are skipped. Any other edit
    // is read now through onEditDone, and the first one that fails is refused.
    if (controls_.isShownText(id) || onEditDone(id)) continue;
    refuseField(id, kEnterNumberMessage);
    return End::Open;
  }
  caller_ = working_;
  return End::Accepted;
}
