/*
 * Turns an edit control's text into a double, float or 32-bit integer, setting the target only
 * when the text parses and, for the ranged forms, lies within [low, high] inclusive; a refusal
 * comes back as a stop-icon FieldMessage with an empty caption and the focus on controlId.
 */
#include "Dialogs/SettingsFieldExchange.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

FieldMessage fieldMessage(std::string text, int controlId) {
  return FieldMessage{std::move(text), "", controlId, true};  // a refusal: the stop icon
}

std::string rangeMessage(double low, double high) {
  return "Please enter a number between " + formatFieldNumber(low) + " and " + formatFieldNumber(high) + ".";
}

}  // namespace

FieldError exchangeDouble(const std::string& text, int controlId, double& value) {
  double parsed = 0.0;
  if (!parseFieldNumber(text, parsed)) return fieldMessage("Please enter a number.", controlId);
  value = parsed;
  return std::nullopt;
}

FieldError exchangeDoubleInRange(const std::string& text, int controlId, double low, double high, double& value) {
  double parsed = 0.0;
  // A text that does not parse gets this same range message rather than "Please enter a number.",
  // so the user sees the bounds either way.
  if (!parseFieldNumber(text, parsed) || parsed < low || parsed > high)
    return fieldMessage(rangeMessage(low, high), controlId);
  value = parsed;
  return std::nullopt;
}

FieldError exchangeFloat(const std::string& text, int controlId, float& value) {
  if (!parseFieldFloat(text, value)) return fieldMessage("Please enter a number.", controlId);
  return std::nullopt;
}

FieldError exchangeFloatInRange(const std::string& text, int controlId, float low, float high, float& value) {
  // The text is parsed as a double and compared with the float bounds widened to double. The value
  // is narrowed to float only after it passes.
  double parsed = 0.0;
  if (!parseFieldNumber(text, parsed) || parsed < low || parsed > high)
    return fieldMessage(rangeMessage(low, high), controlId);
  value = static_cast<float>(parsed);
  return std::nullopt;
}

FieldError exchangeUnsigned(const std::string& text, int controlId, int32_t& value) {
  long long parsed = 0;
  // The minus test runs before parsing, so "-0" is refused too. A text above INT32_MAX is refused
  // rather than cut down by the cast below.
  if (text.find('-') != std::string::npos || !parseFieldInteger(text, parsed) || parsed > INT32_MAX)
    return fieldMessage("Please enter a positive integer.", controlId);
  value = static_cast<int32_t>(parsed);
  return std::nullopt;
}
