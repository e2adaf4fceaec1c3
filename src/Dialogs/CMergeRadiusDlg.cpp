/*
 * The two getters format values_ for the edits. onOK parses both texts, checks them with
 * checkMergeRadiusValues, and either stores them or returns a message with the control to focus.
 */
#include "Dialogs/CMergeRadiusDlg.h"

#include "Dialogs/DialogFieldText.h"

std::string CMergeRadiusDlg::radiusText() const { return formatFieldNumber(values_.radius); }

std::string CMergeRadiusDlg::divisionsText() const { return std::to_string(values_.divisions); }

std::optional<DialogMessage> CMergeRadiusDlg::onOK(const std::string& radius, const std::string& divisions) {
  MergeRadiusValues read;
  if (!parseFieldNumber(radius, read.radius))
    return DialogMessage{namedFieldMessage(kRadiusLabel, kEnterNumberMessage), "Error", MessageIcon::Stop, kRadiusId};
  int count = 0;
  // A negative count is refused before the cast to unsigned, which would turn it into a huge
  // count.
  if (!parseFieldInt(divisions, count) || count < 0)
    return DialogMessage{namedFieldMessage(kDivisionsLabel, kEnterNumberMessage), "Error", MessageIcon::Stop,
                         kDivisionsId};
  read.divisions = static_cast<unsigned>(count);
  const std::string refusal = checkMergeRadiusValues(read);
  if (!refusal.empty())
    return DialogMessage{refusal, "Error", MessageIcon::Stop,
                         read.divisions > kMaxFilletDivisions ? kDivisionsId : kRadiusId};
  // values_ changes only after every check has passed.
  values_ = read;
  return std::nullopt;
}
