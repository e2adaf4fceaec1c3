#pragma once
// The values a setting may take, and the message that names a value outside them.
// Shared by the options and the sample checks, so that every refusal reads alike:
// "Invalid option beamEnergy: -20 keV (allowed above 0 up to 500 keV)".

#include <limits>
#include <string>

struct ValueRange {
  double lowest = -std::numeric_limits<double>::infinity();
  bool lowestIncluded = true;
  double highest = std::numeric_limits<double>::infinity();
  bool highestIncluded = true;
  const char* unit = "";  // empty: a count or a code
  bool wholeOnly = false;  // the values are the codes of a fixed set: whole numbers only

  // Finite values within the bounds; NaN and infinities never.
  bool contains(double value) const;
  // What the message shows after "allowed": "1 to 32", "above 0 up to 500 keV",
  // "0 nm or more", "0 or 1" (the codes of a switch).
  std::string describe() const;
  // The included bound that value prints as (formatValue): -1 the lowest, 1 the
  // highest, 0 neither. A bound a message rounds ("1570.796327" for a right angle in
  // mrad) is taken as that bound when it is typed back as printed.
  int boundPrintedAs(double value) const;

  static ValueRange from(double lowest, double highest, const char* unit = "") {
    return {lowest, true, highest, true, unit};
  }
  // The codes lowest, lowest + 1, ... highest of an enumeration or a switch.
  static ValueRange codes(double lowest, double highest) { return {lowest, true, highest, true, "", true}; }
  static ValueRange atLeast(double lowest, const char* unit = "") {
    return {lowest, true, std::numeric_limits<double>::infinity(), true, unit};
  }
  static ValueRange above(double lowest, const char* unit = "") {
    return {lowest, false, std::numeric_limits<double>::infinity(), true, unit};
  }
  static ValueRange aboveUpTo(double lowest, double highest, const char* unit = "") {
    return {lowest, false, highest, true, unit};
  }
  static ValueRange finite(const char* unit = "") {
    return {-std::numeric_limits<double>::infinity(), true, std::numeric_limits<double>::infinity(), true, unit};
  }
};

// A number as the messages show it: 10 significant digits ("-20", "0.05",
// "1.570796327"), a whole number below 10^15 with all its digits ("4294967295"),
// "nan" and "inf" as such.
std::string formatValue(double value);

// "Invalid <subject>: <value> <unit> (allowed <range>)"; a value that is not a
// finite number is said to be so, whatever the range.
std::string invalidValueText(const std::string& subject, double value, const ValueRange& range);
