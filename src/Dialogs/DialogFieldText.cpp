/*
 * Formats and parses the numbers of dialog fields. The strict parsers trim blanks and require
 * strtod or strtoll to use up the whole rest of the text. The float and int parsers narrow a
 * double or long long only after checking its range. The leading readers cut the text to
 * kFocusEditTextLimit characters and take whatever number it starts with.
 */
#include "Dialogs/DialogFieldText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

const char* const kEnterNumberMessage = "Please enter a number.";
const char* const kEnterIntegerMessage = "Please enter an integer.";

namespace {

// "  12 \n" gives "12"; a text of blanks only gives an empty string.
std::string trimmed(const std::string& text) {
  const char* const blanks = " \t\r\n";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string formatWith(const char* format, double value) {
  char buffer[64];
  // 64 bytes is well above the longest %.15g or %.7g output of a finite or infinite double, so
  // nothing is cut.
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string fieldName(const std::string& label) {
  // "Energy :" gives "Energy". A label made only of colons and blanks gives an empty name, and
  // namedFieldMessage then shows the bare text.
  const auto end = label.find_last_not_of(" :\t");
  return end == std::string::npos ? std::string() : label.substr(0, end + 1);
}

std::string namedFieldMessage(const std::string& label, const std::string& text) {
  const std::string name = fieldName(label);
  return name.empty() ? text : name + ": " + text;
}

std::string formatFieldNumber(double value) { return formatWith("%.15g", value); }

std::string formatFieldFloat(float value) { return formatWith("%.7g", static_cast<double>(value)); }

std::string formatSignificant(double value, int digits) {
  std::ostringstream out;
  out.precision(digits);
  out << value;
  return out.str();
}

bool parseFieldNumber(const std::string& text, double& value) {
  const std::string body = trimmed(text);
  if (body.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // strtod skips leading blanks itself; trimming the trailing ones is what lets *end reach the
  // terminator. "12abc" stops at 'a' and is refused, and "inf" or "nan" parse but fail isfinite.
  const double parsed = std::strtod(body.c_str(), &end);
  // ERANGE also refuses an underflow: a typed 1e-999 is not silently 0.
  if (*end != '\0' || errno == ERANGE || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool parseFieldFloat(const std::string& text, float& value) {
  double parsed = 0.0;
  // 1e39 is a finite double but beyond a float, so it is refused rather than turning into
  // infinity.
  if (!parseFieldNumber(text, parsed) || std::fabs(parsed) > std::numeric_limits<float>::max()) return false;
  value = static_cast<float>(parsed);
  return true;
}

bool parseFieldInteger(const std::string& text, long long& value) {
  const std::string body = trimmed(text);
  if (body.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Base 10 only: "0x10" stops at 'x' and is refused.
  const long long parsed = std::strtoll(body.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) return false;
  value = parsed;
  return true;
}

bool parseFieldInt(const std::string& text, int& value) {
  long long parsed = 0;
  // "3000000000" fits a long long but not an int, so it is refused.
  if (!parseFieldInteger(text, parsed) || parsed < INT_MIN || parsed > INT_MAX) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool readLeadingNumber(const std::string& text, double& value) {
  // Text past the limit is dropped before parsing, so a longer number is read only up to its 89th
  // character.
  const std::string start = text.substr(0, kFocusEditTextLimit);
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(start.c_str(), &end);
  // Only a missing number fails; trailing text is allowed, so "12 nm" gives 12.
  if (end == start.c_str() || errno == ERANGE || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool readLeadingInteger(const std::string& text, int32_t& value) {
  const std::string start = text.substr(0, kFocusEditTextLimit);
  char* end = nullptr;
  // errno is not checked; on overflow strtol returns LONG_MAX or LONG_MIN, which the clamp below
  // turns into the int32 limits.
  const long parsed = std::strtol(start.c_str(), &end, 10);
  if (end == start.c_str()) return false;
  value = parsed > INT32_MAX ? INT32_MAX : parsed < INT32_MIN ? INT32_MIN : static_cast<int32_t>(parsed);
  return true;
}

double leadingNumber(const std::string& text) {
  double value = 0.0;
  return readLeadingNumber(text, value) ? value : 0.0;
}

int32_t leadingInteger(const std::string& text) {
  int32_t value = 0;
  return readLeadingInteger(text, value) ? value : 0;
}

int32_t floorToInt32(double value) {
  // Flooring comes before the clamp, so -0.5 gives -1; infinities clamp to the matching limit.
  if (std::isnan(value)) return 0;
  const double f = std::floor(value);
  if (f >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (f <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(f);
}
