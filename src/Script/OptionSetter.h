#pragma once
// Stores a script number into one option field, converted to the field's type:
// a double unchanged, an int truncated toward zero (checked), a float rounded to
// the nearest. A value outside the field's own range (the limits a run checks),
// or the code of an enumeration or a switch that is not one as written (2.5), is
// refused; how it relates to other fields is checked before the run, since the
// script may set them in any order.

#include <functional>
#include <utility>

#include "Options/OptionsValidation.h"
#include "Options/simulation_options.h"
#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptValueConversion.h"

template <typename T>
class OptionSetter {
 public:
  // Given a simulation's options, a reference to the field (an OptionGetter).
  using Accessor = std::function<T&(simulation_options&)>;

  explicit OptionSetter(Accessor accessor) : accessor_(std::move(accessor)) {}

  // Raises QuivexScriptError, leaving the field unchanged, when an int field
  // cannot hold the value or a run could not use it. Without options there is
  // nothing to write.
  void operator()(simulation_options* options, double value) const {
    if (!options) return;
    const T converted = convertScriptValue<T>(value);
    T& field = accessor_(*options);
    const OptionLimit* limit = findOptionLimit(*options, &field);
    // A code is judged as written: 2.5 is no scanning mode, though it truncates to one.
    const double judged = limit && limit->range.wholeOnly ? value : static_cast<double>(converted);
    if (limit && !limit->range.contains(judged)) throw QuivexScriptError(invalidOptionText(*limit, judged));
    field = converted;
  }

 private:
  Accessor accessor_;
};
