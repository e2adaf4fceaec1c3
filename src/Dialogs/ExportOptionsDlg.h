#pragma once
// "Select exporting options": one check box per bit of the results text export's
// masks. The record changes only on OK, when the eight masks are rebuilt from the
// boxes; bits without a box are cleared then, except regions 0x1 and 0x4, which
// keep their value, and the reserved mask, which is not touched.

#include <cstdint>
#include <vector>

#include "Dialogs/SettingsDialog.h"
#include "Options/TextExportOptions.h"

struct ExportOptionBox {
  const char* label;
  int controlId;
  uint32_t TextExportOptions::*mask;
  uint32_t bit;
  int group;  // index into exportOptionGroupTitles()
};

class ExportOptionsDlg : public SettingsDialog {
 public:
  static constexpr int kAllId = 1526;
  static constexpr int kCheckId = 1527;
  static constexpr int kUncheckId = 1528;
  static constexpr const char* kCaption = "Select exporting options";

  explicit ExportOptionsDlg(TextExportOptions& options);

  // The boxes in dialog order, grouped; the group titles in display order.
  static const std::vector<ExportOptionBox>& boxes();
  static const std::vector<const char*>& groupTitles();

  bool isChecked(int controlId) const { return controls_.isChecked(controlId); }
  // The user's click on a box: its new state, then "All" and the eight specific
  // trajectory boxes exclude each other.
  void click(int controlId, bool checked);
  // A box clicked in the window, its new state already in the controls.
  void onBoxClicked(int controlId) { click(controlId, controls_.isChecked(controlId)); }
  void checkButton();    // "Check"
  void uncheckButton();  // "Uncheck"
  // Rebuilds the masks into the caller's record.
  End onOk() override;

 private:
  // Shows the masks' bits, or rebuilds the masks from the boxes.
  bool exchange(bool taking) override;

  TextExportOptions& options_;
};
