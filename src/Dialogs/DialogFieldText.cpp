#include "Dialogs/DialogFieldText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

const char* const kEnterNumberMessage = "Please enter a number.";
const char* const kEnterIntegerMessage = "Please enter an integer.";

std::string formatFieldDouble(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

std::string formatSignificant(double value, int digits) {
  std::ostringstream out;
  out.precision(digits);
  out << value;
  return out.str();
}

namespace {

bool onlyBlanksFrom(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '\0';
}

}  // namespace

bool parseFieldDouble(const std::string& text, double& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE || !onlyBlanksFrom(end)) return false;
  value = parsed;
  return true;
}

bool parseFieldInt(const std::string& text, int& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE || !onlyBlanksFrom(end) || parsed < -2147483647L - 1 || parsed > 2147483647L)
    return false;
  value = static_cast<int>(parsed);
  return true;
}

