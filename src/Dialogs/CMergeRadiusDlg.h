#pragma once
// "Merge Options": the radius of the blending zone and the number of fillet steps the
// merge and cut tools of the create-sample dialog take.

#include <optional>
#include <string>

#include "Dialogs/MergeRadiusValues.h"
#include "Dialogs/DialogMessage.h"

class CMergeRadiusDlg {
 public:
  static constexpr int kDialogId = 201;
  static constexpr int kRadiusId = 1267;  // nm
  static constexpr int kDivisionsId = 1268;
  static constexpr const char* kRadiusLabel = "Radius of Blending Zone:";
  static constexpr const char* kDivisionsLabel = "Number of Divisions:";

  explicit CMergeRadiusDlg(MergeRadiusValues& values) : values_(values) {}

  std::string radiusText() const;
  std::string divisionsText() const;
  // OK with the fields' texts: the values are taken, or the message (naming a field
  // that holds no number) is shown and the dialog stays open with the values
  // untouched.
  std::optional<DialogMessage> onOK(const std::string& radius, const std::string& divisions);

 private:
  MergeRadiusValues& values_;
};
