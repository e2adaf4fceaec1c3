#include "Dialogs/SettingsFieldExchange.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string formatWith(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

FieldMessage fieldMessage(std::string text, int controlId) {
  return FieldMessage{std::move(text), "", controlId, false};
}

std::string rangeMessage(double low, double high, const char* format) {
  return "Please enter a number between " + formatWith(format, low) + " and " + formatWith(format, high) + ".";
}

}  // namespace

std::string formatDoubleField(double value) { return formatWith("%.15g", value); }
std::string formatFloatField(float value) { return formatWith("%.6g", value); }
std::string formatIntField(int64_t value) { return std::to_string(value); }

bool parseDoubleField(const std::string& text, double& value) {
  const std::string t = trimmed(text);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(parsed) || errno == ERANGE) return false;
  value = parsed;
  return true;
}

bool parseSignedField(const std::string& text, int64_t& value) {
  const std::string t = trimmed(text);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(t.c_str(), &end, 10);
  if (end != t.c_str() + t.size() || errno == ERANGE) return false;
  value = parsed;
  return true;
}

FieldError exchangeDouble(const std::string& text, int controlId, double& value) {
  double parsed = 0.0;
  if (!parseDoubleField(text, parsed)) return fieldMessage("Please enter a number.", controlId);
  value = parsed;
  return std::nullopt;
}

FieldError exchangeDoubleInRange(const std::string& text, int controlId, double low, double high, double& value) {
  double parsed = 0.0;
  if (!parseDoubleField(text, parsed) || parsed < low || parsed > high)
    return fieldMessage(rangeMessage(low, high, "%.15g"), controlId);
  value = parsed;
  return std::nullopt;
}

FieldError exchangeFloat(const std::string& text, int controlId, float& value) {
  double parsed = 0.0;
  if (!parseDoubleField(text, parsed) || std::fabs(parsed) > 3.402823466e+38)
    return fieldMessage("Please enter a number.", controlId);
  value = static_cast<float>(parsed);
  return std::nullopt;
}

FieldError exchangeFloatInRange(const std::string& text, int controlId, float low, float high, float& value) {
  double parsed = 0.0;
  if (!parseDoubleField(text, parsed) || parsed < low || parsed > high)
    return fieldMessage(rangeMessage(low, high, "%.6g"), controlId);
  value = static_cast<float>(parsed);
  return std::nullopt;
}

FieldError exchangeUnsigned(const std::string& text, int controlId, int32_t& value) {
  int64_t parsed = 0;
  if (trimmed(text).find('-') != std::string::npos || !parseSignedField(text, parsed) || parsed > INT32_MAX)
    return fieldMessage("Please enter a positive integer.", controlId);
  value = static_cast<int32_t>(parsed);
  return std::nullopt;
}

double leadingNumber(const std::string& text) {
  const std::string t = text.substr(0, kFocusEditTextLimit);
  const double parsed = std::strtod(t.c_str(), nullptr);
  return std::isfinite(parsed) ? parsed : 0.0;
}

int32_t leadingInteger(const std::string& text) {
  const std::string t = text.substr(0, kFocusEditTextLimit);
  const long parsed = std::strtol(t.c_str(), nullptr, 10);
  if (parsed > INT32_MAX) return INT32_MAX;
  if (parsed < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(parsed);
}

int32_t floorToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double f = std::floor(value);
  if (f >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (f <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(f);
}
