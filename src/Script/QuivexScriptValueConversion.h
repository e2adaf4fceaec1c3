#pragma once
// A script number converted to the type of the field it is written into. Shared
// by SET and the rangers so both store the same value for the same number.

#include <string>

// Truncated toward zero (2.9 gives 2, -2.9 gives -2). NaN, infinities and values
// whose truncation lies outside the int range raise QuivexScriptError: a cast
// would be undefined and a model code or count from it meaningless.
int convertScriptValueToInt(double value);

// The nearest float. Magnitudes beyond the float range give an infinity, as IEEE
// rounding does, without the undefined cast; NaN stays NaN.
float convertScriptValueToFloat(double value);

// The text of the error convertScriptValueToInt raises for value.
std::string scriptIntRangeErrorText(double value);

template <typename T>
T convertScriptValue(double value);

template <>
inline double convertScriptValue<double>(double value) {
  return value;
}
template <>
inline int convertScriptValue<int>(double value) {
  return convertScriptValueToInt(value);
}
template <>
inline float convertScriptValue<float>(double value) {
  return convertScriptValueToFloat(value);
}
