#pragma once
// "Translate object(s)": the offset the create-sample dialog moves its selected objects
// by, in nm along x, y and z.

#include <array>
#include <optional>
#include <string>

#include "Dialogs/DialogMessage.h"
#include "Geometry/Vector3.h"

class DialogSampleObjectsTranslate {
 public:
  static constexpr int kDialogId = 248;
  static constexpr int kFirstEditId = 1461;  // x; y and z follow

  explicit DialogSampleObjectsTranslate(Vector3& offset) : offset_(offset) {}

  // Every field starts at 0, whatever the last translation was.
  std::string editText(int axis) const;
  // "X (nm):", "Y (nm):", "Z (nm):".
  static const char* label(int axis);
  // OK with the three texts: the offset is taken, or the message naming the first field
  // that is not a number is shown (the focus on it) and the offset stays untouched.
  std::optional<DialogMessage> onOK(const std::array<std::string, 3>& texts);

 private:
  Vector3& offset_;
};
