#include "Dialogs/CMergeRadiusDlg.h"

#include "Dialogs/DialogFieldText.h"

std::string CMergeRadiusDlg::radiusText() const { return formatFieldDouble(values_.radius); }

std::string CMergeRadiusDlg::divisionsText() const { return std::to_string(values_.divisions); }

std::optional<FieldMessage> CMergeRadiusDlg::onOK(const std::string& radius, const std::string& divisions) {
  MergeRadiusValues read;
  if (!parseFieldDouble(radius, read.radius)) return FieldMessage{kEnterNumberMessage, "Error", kRadiusId, true};
  int count = 0;
  if (!parseFieldInt(divisions, count) || count < 0)
    return FieldMessage{kEnterNumberMessage, "Error", kDivisionsId, true};
  read.divisions = static_cast<unsigned>(count);
  const std::string refusal = checkMergeRadiusValues(read);
  if (!refusal.empty())
    return FieldMessage{refusal, "Error", read.divisions > kMaxFilletDivisions ? kDivisionsId : kRadiusId, true};
  values_ = read;
  return std::nullopt;
}
