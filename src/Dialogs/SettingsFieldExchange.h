#pragma once
// Text fields of the settings dialogs: the values their edit controls show and the
// checks made when a dialog takes them back (a whole-text number, finite, within
// the field's range). A refused field names its control so that the window layer
// can put the focus on it.

#include <cstdint>
#include <optional>
#include <string>

#include "Dialogs/DialogFieldText.h"

// A message the window layer shows; the dialog stays open.
struct FieldMessage {
  std::string text;
  std::string caption;
  int focusControl = 0;   // 0: leave the focus where it is
  bool stopIcon = false;  // error icon rather than the information icon
};

// What pressing a closing button (OK, a wizard button) gave: accepted, or a
// message and the dialog stays open.
struct DialogOutcome {
  bool accepted = false;
  std::optional<FieldMessage> message;

  static DialogOutcome accept() { return {true, std::nullopt}; }
  static DialogOutcome refuse(FieldMessage m) { return {false, std::move(m)}; }
};

using FieldError = std::optional<FieldMessage>;

// Each sets value only when the text passes; otherwise the framework-style message
// for the field, with the focus on controlId.
FieldError exchangeDouble(const std::string& text, int controlId, double& value);
FieldError exchangeDoubleInRange(const std::string& text, int controlId, double low, double high, double& value);
FieldError exchangeFloat(const std::string& text, int controlId, float& value);
FieldError exchangeFloatInRange(const std::string& text, int controlId, float low, float high, float& value);
// A minus sign is refused rather than wrapped.
FieldError exchangeUnsigned(const std::string& text, int controlId, int32_t& value);
