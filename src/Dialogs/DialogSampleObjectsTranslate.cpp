#include "Dialogs/DialogSampleObjectsTranslate.h"

#include <cmath>

#include "Dialogs/DialogFieldText.h"

std::string DialogSampleObjectsTranslate::editText(int /*axis*/) const { return "0"; }

std::optional<FieldMessage> DialogSampleObjectsTranslate::onOK(const std::array<std::string, 3>& texts) {
  double values[3] = {};
  for (int axis = 0; axis < 3; ++axis)
    // An infinite offset would leave the objects nowhere.
    if (!parseFieldDouble(texts[axis], values[axis]) || !std::isfinite(values[axis]))
      return FieldMessage{kEnterNumberMessage, "Error", kFirstEditId + axis, true};
  offset_ = Vector3(values[0], values[1], values[2]);
  return std::nullopt;
}
