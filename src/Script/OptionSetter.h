#pragma once
// Stores a script number into one option field, converted to the field's type:
// a double unchanged, an int truncated toward zero (checked), a float rounded to
// the nearest. The value itself is not checked against what the engine accepts;
// validation before a run does that.

#include <functional>
#include <utility>

#include "Options/simulation_options.h"
#include "Script/QuivexScriptValueConversion.h"

template <typename T>
class OptionSetter {
 public:
  // Given a simulation's options, a reference to the field (an OptionGetter).
  using Accessor = std::function<T&(simulation_options&)>;

  explicit OptionSetter(Accessor accessor) : accessor_(std::move(accessor)) {}

  // Raises QuivexScriptError, leaving the field unchanged, when an int field
  // cannot hold the value. Without options there is nothing to write.
  void operator()(simulation_options* options, double value) const {
    if (!options) return;
    const T converted = convertScriptValue<T>(value);
    accessor_(*options) = converted;
  }

 private:
  Accessor accessor_;
};
