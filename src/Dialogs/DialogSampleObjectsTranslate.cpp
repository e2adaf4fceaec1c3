/*
 * Parses the three axis texts in x, y, z order and stops at the first one that is not a number.
 * That refusal comes back as a Stop message whose focus is that axis's edit (kFirstEditId plus the
 * axis). Only when all three parse is the caller's offset overwritten.
 */
#include "Dialogs/DialogSampleObjectsTranslate.h"

#include "Dialogs/DialogFieldText.h"

std::string DialogSampleObjectsTranslate::editText(int /*axis*/) const { return "0"; }

const char* DialogSampleObjectsTranslate::label(int axis) {
  static const char* const labels[3] = {"X (nm):", "Y (nm):", "Z (nm):"};
  // axis must be 0, 1 or 2; it indexes the array unchecked.
  return labels[axis];
}

std::optional<DialogMessage> DialogSampleObjectsTranslate::onOK(const std::array<std::string, 3>& texts) {
  double values[3] = {};
  for (int axis = 0; axis < 3; ++axis)
    if (!parseFieldNumber(texts[axis], values[axis]))
      return DialogMessage{namedFieldMessage(label(axis), kEnterNumberMessage), "Error", MessageIcon::Stop,
                           kFirstEditId + axis};
  offset_ = Vector3(values[0], values[1], values[2]);
  return std::nullopt;
}
