#pragma once
// What every ranger shares: the range in the field's own type and the sequence
// it gives, begin, begin + step, ... accumulated one addition at a time in that
// type, while the value does not pass end in the step's direction.

#include <cmath>
#include <cstddef>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptEvaluation.h"
#include "Script/QuivexScriptValueConversion.h"
#include "Script/SimulationRangerAny.h"

namespace HelperFunc {
// How a ranger stores a value that already has the field's type.
template <typename T>
struct assign_c {
  void operator()(T& field, const T& value) const { field = value; }
};
}  // namespace HelperFunc

template <typename T>
class SimulationRanger : public SimulationRangerAny {
 public:
  using value_type = T;

  // label names the range in error messages ("RANGE ENERGY").
  explicit SimulationRanger(std::string label) : label_(std::move(label)) {}

  void setTargets(const std::vector<unsigned>& indices) override {
    targets_.insert(targets_.end(), indices.begin(), indices.end());
  }

  // A bound that is not finite would give a range that never ends (every test
  // false with NaN, -inf + step staying -inf), so it is refused.
  void setRange(double begin, double end, double step) override {
    const T convertedBegin = convertBound("begin", begin);
    const T convertedEnd = convertBound("end", end);
    const T convertedStep = convertBound("step", step);
    begin_ = convertedBegin;
    end_ = convertedEnd;
    step_ = convertedStep;
    cursor_ = Cursor{begin_, false};
  }

  const std::string& label() const { return label_; }
  std::string rangeLabel() const override { return label_; }
  std::size_t valueCount(std::size_t most) const override {
    std::size_t count = 0;
    Cursor cursor{begin_, false};
    for (; count <= most && inRange(cursor); advance(cursor)) ++count;
    if (count <= most) refuseStall(cursor);
    return count;
  }
  // A sequence is empty only for a step of 0 or one pointing away from the end.
  std::string noValueReason() const override {
    if (step_ == T(0)) return "its step is 0 (a step must not be 0)";
    const auto text = [](T value) { return formatScriptValue(static_cast<double>(value)); };
    const bool up = begin_ < end_;
    return "its step " + text(step_) + " leads away from the end (from " + text(begin_) + (up ? " up" : " down") +
           " to " + text(end_) + " a step must be " + (up ? "positive" : "negative") + ")";
  }
  const std::vector<unsigned>& targets() const { return targets_; }
  T begin() const { return begin_; }
  T end() const { return end_; }
  T step() const { return step_; }
  T current() const { return cursor_.value; }

 protected:
  // Whether the current value still lies in the range.
  bool currentInRange() const { return inRange(cursor_); }
  void advance() { advance(cursor_); }

  // Calls f with the first count values of the sequence from begin, as applyNext
  // would give them, without moving the current value.
  template <typename F>
  void forEachValue(std::size_t count, F f) const {
    std::size_t given = 0;
    for (Cursor cursor{begin_, false}; given < count && inRange(cursor); advance(cursor), ++given) f(cursor.value);
  }

  // A value converted to T for setValue; conversion errors name the range.
  T convertValue(double value) const {
    try {
      return convertScriptValue<T>(value);
    } catch (const QuivexScriptError& error) {
      throw QuivexScriptError(label_ + ": " + error.what());
    }
  }

  // The clone's range: same bounds and targets, current back at begin.
  void copyRangeTo(SimulationRanger& other) const {
    other.begin_ = begin_;
    other.end_ = end_;
    other.step_ = step_;
    other.cursor_ = Cursor{begin_, false};
    other.targets_ = targets_;
  }

 private:
  struct Cursor {
    T value;
    bool exhausted;
  };

  bool inRange(const Cursor& cursor) const {
    if (cursor.exhausted) return false;
    const T v = cursor.value, e = end_, s = step_;
    if (s == T(0)) return false;
    if (s > T(0) && v > e) return false;
    if (s < T(0) && v < e) return false;
    return true;
  }

  // value += step in T. A sum that would overflow an int, or that no longer
  // moves (a float at 16777216 plus 1), ends the range instead of repeating or
  // wrapping forever.
  void advance(Cursor& cursor) const {
    if (cursor.exhausted || step_ == T(0)) return;
    if constexpr (std::is_integral_v<T>) {
      T next;
      if (__builtin_add_overflow(cursor.value, step_, &next)) {
        cursor.exhausted = true;
        return;
      }
      cursor.value = next;
    } else {
      const T next = static_cast<T>(cursor.value + step_);
      if (next == cursor.value) cursor.exhausted = true;
      cursor.value = next;
    }
  }

  // A float at 16777216 plus 1, or 10 plus 1e-300, is the same number: the range
  // would end there, short of its end, with fewer copies than it was written for.
  void refuseStall(const Cursor& stopped) const {
    if constexpr (std::is_floating_point_v<T>) {
      if (!stopped.exhausted || step_ == T(0)) return;
      const double value = static_cast<double>(stopped.value);
      const double left = step_ > T(0) ? static_cast<double>(end_) - value : value - static_cast<double>(end_);
      if (left < std::abs(static_cast<double>(step_))) return;
      throw QuivexScriptError(label_ + ": the range stops at " + exactText(stopped.value) + ", short of its end " +
                              exactText(end_) + ": the option, a " + std::to_string(8 * sizeof(T)) +
                              "-bit floating-point number, holds " + exactText(stopped.value) + " plus the step " +
                              exactText(step_) + " as the same number (a larger step reaches the end)");
    }
  }

  // As other values are shown (six significant digits), with more where six do not
  // give the value back: they would show 16777216 and 16777218 both as 1.67772e+07.
  static std::string exactText(T value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    for (int digits = 6; digits <= std::numeric_limits<T>::max_digits10; ++digits) {
      text.str("");
      text << std::setprecision(digits) << static_cast<double>(value);
      std::istringstream back(text.str());
      back.imbue(std::locale::classic());
      double read = 0.0;
      if (back >> read && static_cast<T>(read) == value) break;
    }
    return text.str();
  }

  T convertBound(const char* which, double value) const {
    if (!std::isfinite(value))
      throw QuivexScriptError(label_ + ": the range " + which + " is not a finite number: " +
                              (std::isnan(value) ? std::string("nan") : formatScriptValue(value)));
    const T converted = convertValue(value);
    if (!std::isfinite(static_cast<double>(converted)))
      throw QuivexScriptError(label_ + ": the range " + which + " does not fit the option: " +
                              formatScriptValue(value));
    return converted;
  }

  std::string label_;
  T begin_{};
  T end_{};
  T step_{};
  Cursor cursor_{};
  std::vector<unsigned> targets_;
};
