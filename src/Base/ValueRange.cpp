/*
 * Checks a value against a range's bounds and turns the range into the wording of an error
 * message. formatValue prints every number those messages show, so a bound and a typed value print
 * alike. boundPrintedAs relies on this to match a value typed back from a message to its bound.
 */
#include "Base/ValueRange.h"

#include <cmath>
#include <iomanip>
#include <sstream>

bool ValueRange::contains(double value) const {
  if (!std::isfinite(value)) return false;
  // Each bound is closed or open by its flag: above(0) refuses 0 itself, while atLeast(0) accepts
  // it.
  if (lowestIncluded ? value < lowest : value <= lowest) return false;
  if (highestIncluded ? value > highest : value >= highest) return false;
  // wholeOnly refuses fractions too: codes(0, 1) refuses 0.5.
  return !wholeOnly || value == std::floor(value);
}

namespace {

std::string withUnit(double value, const char* unit) {
  std::string text = formatValue(value);
  if (*unit) text += std::string(" ") + unit;
  return text;
}

}  // namespace

std::string ValueRange::describe() const {
  const bool bounded = std::isfinite(lowest);
  const bool capped = std::isfinite(highest);
  if (bounded && capped) {
    // Two adjacent codes read as a choice: codes(0, 1) gives "0 or 1" rather than "0 to 1".
    if (wholeOnly && highest == lowest + 1) return formatValue(lowest) + " or " + formatValue(highest);
    const std::string low = formatValue(lowest);
    // Only the upper bound carries the unit, as in "above 0 up to 500 keV".
    const std::string high = withUnit(highest, unit);
    if (lowestIncluded && highestIncluded) return low + " to " + high;
    if (!lowestIncluded && highestIncluded) return "above " + low + " up to " + high;
    if (lowestIncluded) return "from " + low + ", below " + high;
    return "above " + low + ", below " + high;
  }
  if (bounded) return lowestIncluded ? withUnit(lowest, unit) + " or more" : "above " + withUnit(lowest, unit);
  if (capped) return highestIncluded ? withUnit(highest, unit) + " or less" : "below " + withUnit(highest, unit);
  return "any finite number";
}

int ValueRange::boundPrintedAs(double value) const {
  if (!std::isfinite(value)) return 0;
  const std::string printed = formatValue(value);
  // Printed texts are compared, not values: a bound of 1570.7963267949 prints "1570.796327", so
  // that typed value gives -1.
  if (lowestIncluded && std::isfinite(lowest) && printed == formatValue(lowest)) return -1;
  if (highestIncluded && std::isfinite(highest) && printed == formatValue(highest)) return 1;
  return 0;
}

std::string formatValue(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  std::ostringstream text;
  // A count typed beyond its limit reads as typed, not as "1e+11".
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    text << std::fixed << std::setprecision(0) << value;
    // std::fixed prints negative zero as "-0", which is shown as "0".
    return text.str() == "-0" ? "0" : text.str();
  }
  // Other values get 10 significant digits in the default notation, which uses an exponent for
  // large whole numbers: 1e20 prints "1e+20".
  text.precision(10);
  text << value;
  return text.str();
}

std::string invalidValueText(const std::string& subject, double value, const ValueRange& range) {
  // A non-finite value is named as such and the range left out: NaN gives "Invalid x: not a finite
  // number".
  if (!std::isfinite(value)) return "Invalid " + subject + ": not a finite number";
  return "Invalid " + subject + ": " + withUnit(value, range.unit) + " (allowed " + range.describe() + ")";
}
