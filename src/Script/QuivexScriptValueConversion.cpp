#include "Script/QuivexScriptValueConversion.h"

#include <cmath>
#include <limits>

#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptEvaluation.h"

std::string scriptIntRangeErrorText(double value) {
  return "value out of range for an integer option: " + formatScriptValue(value);
}

int convertScriptValueToInt(double value) {
  const double truncated = std::trunc(value);  // NaN and infinities stay as they are
  // Both limits are exact in a double; NaN fails both comparisons.
  if (!(truncated >= static_cast<double>(std::numeric_limits<int>::min()) &&
        truncated <= static_cast<double>(std::numeric_limits<int>::max())))
    throw QuivexScriptError(scriptIntRangeErrorText(value));
  return static_cast<int>(truncated);
}

float convertScriptValueToFloat(double value) {
  // From here on, round-to-nearest gives infinity: the largest float plus half
  // of its last step (a tie, which goes to the even neighbour, infinity).
  const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (std::fabs(value) >= overflow)
    return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}
