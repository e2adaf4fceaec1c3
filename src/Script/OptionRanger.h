#pragma once
// A ranger over one field of one options group of a simulation's in-force
// options. Getter is the field's OptionGetter, shared with SET so that a name
// both accept writes the same field.

#include <cmath>
#include <memory>
#include <string>

#include "Options/OptionsValidation.h"
#include "Script/ScriptSimulationAccess.h"
#include "Script/SimulationRanger.h"

template <typename Getter, typename Assign = HelperFunc::assign_c<typename Getter::value_type>>
class OptionRanger : public SimulationRanger<typename Getter::value_type> {
 public:
  using T = typename Getter::value_type;
  using Base = SimulationRanger<T>;

  explicit OptionRanger(std::string label) : Base(std::move(label)) {}

  // The current value advances even when the write throws.
  bool applyNext(simulation_* simulation) override {
    struct AdvanceOnExit {
      OptionRanger& ranger;
      ~AdvanceOnExit() { ranger.advance(); }
    } advanceOnExit{*this};
    if (!this->currentInRange()) return false;
    Assign()(field(*simulation), this->current());
    return true;
  }

  void getValue(simulation_* simulation, double& out) const override {
    out = static_cast<double>(field(*simulation));
  }

  void setValue(simulation_* simulation, const double& value) override {
    Assign()(field(*simulation), this->convertValue(value));
  }

  // A range over codes steps from code to code: 0 to 1 by 0.5 would give 0, 0, 1, 1 once
  // truncated, copies of codes nobody wrote.
  void checkBounds(simulation_* simulation, double begin, double end, double step) const override {
    const simulation_options& options = scriptInForceOptions(*simulation);
    const OptionLimit* limit = findOptionLimit(options, &Getter()(options));
    if (!limit || !limit->range.wholeOnly) return;
    for (const double bound : {begin, end, step})
      if (std::isfinite(bound) && bound != std::floor(bound))
        throw QuivexScriptError(this->label() + ": " + invalidOptionText(*limit, bound));
  }

  void checkValues(simulation_* simulation, std::size_t count) const override {
    const simulation_options& options = scriptInForceOptions(*simulation);
    const OptionLimit* limit = findOptionLimit(options, &Getter()(options));
    if (!limit) return;
    this->forEachValue(count, [&](T value) {
      if (!limit->range.contains(value))
        throw QuivexScriptError(this->label() + ": " + invalidOptionText(*limit, value));
    });
  }

  std::unique_ptr<SimulationRangerAny> clone() const override {
    auto copy = std::make_unique<OptionRanger>(this->label());
    this->copyRangeTo(*copy);
    return copy;
  }

 private:
  static T& field(simulation_& simulation) { return Getter()(scriptInForceOptions(simulation)); }
};
