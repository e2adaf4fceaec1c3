/*
 * Builds name tables for grammar tests in which each SET setter and RANGE factory only identifies
 * itself. languageTables fills all three tables from the name lists below, in list order; each SET
 * setter stores the value it gets in a shared SetterProbe, and each range factory keeps its name
 * and makes a FixedRanger. factoryName reads that name back from a parsed range record, so a test
 * can check which table entry the parser matched.
 */
#pragma once
// Name tables for grammar tests: setters and factories that only say which name
// they were made for, so a parsed record shows what it matched.

#include <memory>
#include <string>
#include <vector>

#include "Script/QuivexScriptNameTables.h"

namespace script_test {

// Stands for a ranger in tests: getValue reports a fixed value, whatever the simulation.
class FixedRanger : public SimulationRangerAny {
 public:
  // liveCount, when given, counts FixedRanger objects alive: construction adds one and destruction
  // subtracts one, so a test can check every ranger was freed.
  explicit FixedRanger(double value, int* liveCount = nullptr) : value_(value), liveCount_(liveCount) {
    if (liveCount_) ++*liveCount_;
  }
  ~FixedRanger() override {
    if (liveCount_) --*liveCount_;
  }
  // applyNext always returns false; targets, range and value checks are ignored.
  bool applyNext(simulation_*) override { return false; }
  void setTargets(const std::vector<unsigned>&) override {}
  void setRange(double, double, double) override {}
  // Returns the stored value whatever simulation is passed; setValue replaces it, so a later
  // getValue sees the new value.
  void getValue(simulation_*, double& out) const override { out = value_; }
  void setValue(simulation_*, const double& value) override { value_ = value; }
  // Clones share the counter, so each clone is counted too.
  std::unique_ptr<SimulationRangerAny> clone() const override {
    return std::make_unique<FixedRanger>(value_, liveCount_);
  }
  void checkValues(simulation_*, std::size_t) const override {}
  // Reports one value whatever its argument.
  std::size_t valueCount(std::size_t) const override { return 1; }
  std::string rangeLabel() const override { return "RANGE FIXED"; }
  double value() const { return value_; }

 private:
  double value_;
  int* liveCount_;
};

// Rangers made here carry 0.0 and no live counter; the value arguments are ignored.
struct NamedRangerFactory : SimulationRangerFactoryAny {
  explicit NamedRangerFactory(std::string n) : name(std::move(n)) {}
  std::unique_ptr<SimulationRangerAny> newRanger() const override { return std::make_unique<FixedRanger>(0.0); }
  std::unique_ptr<SimulationRangerAny> newRangerFromValues(const std::any&, const std::any&,
                                                           const std::any&) const override {
    return newRanger();
  }
  // The name factoryName returns.
  std::string name;
};

// Sample-range counterpart; the object ids and values are ignored as well.
struct NamedSampleRangerFactory : SimulationSampleRangerFactoryAny {
  explicit NamedSampleRangerFactory(std::string n) : name(std::move(n)) {}
  std::unique_ptr<SimulationRangerAny> newRanger() const override { return std::make_unique<FixedRanger>(0.0); }
  std::unique_ptr<SimulationRangerAny> newRangerFromValues(const std::vector<unsigned>&, const std::any&,
                                                           const std::any&, const std::any&) const override {
    return newRanger();
  }
  std::string name;
};

// A setter that records the name it was made for and the last value given.
struct SetterProbe {
  // name is set by languageTables; lastValue is written on each setter call and stays 0.0 until
  // the first.
  std::string name;
  double lastValue = 0.0;
};

// Listed unsorted; the real SET table must hold exactly these names, sorted.
inline const std::vector<std::string>& setNames() {
  static const std::vector<std::string> names = {
      "ENERGY", "FGenerateSecondary", "Beam_Radius", "Beam_Semi_Angle", "Trajectories_Number", "scanPtDist",
      "scanning_mode", "TRANSMITTED_ANGLE_MAX", "TRANSMITTED_ANGLE_MIN", "Residual_Energy_Loss",
      "max_secondary_order", "Min_Energy_Nosec", "Min_Energy_With_Sec", "Min_Gen_Secondary_Energy", "FRan", "FDeds",
      "FTotalCross", "FPartialCross", "FSecIon", "FPotMoy"};
  return names;
}

// SET's names less Beam_Semi_Angle and scanning_mode, plus MICROSCOPE.Z_PLANE_POSITION: 19 names.
inline const std::vector<std::string>& rangeNames() {
  static const std::vector<std::string> names = {
      "ENERGY", "MICROSCOPE.Z_PLANE_POSITION", "FGenerateSecondary", "Beam_Radius", "Trajectories_Number",
      "scanPtDist", "TRANSMITTED_ANGLE_MAX", "TRANSMITTED_ANGLE_MIN", "Residual_Energy_Loss", "max_secondary_order",
      "Min_Energy_Nosec", "Min_Energy_With_Sec", "Min_Gen_Secondary_Energy", "FRan", "FDeds", "FTotalCross",
      "FPartialCross", "FSecIon", "FPotMoy"};
  return names;
}

// Names of ranges over sample objects, kept in their own table.
inline const std::vector<std::string>& rangeSampleNames() {
  static const std::vector<std::string> names = {"TRANSLATION.z", "RADIUS", "SCALE", "DIVTHETA"};
  return names;
}

// The tables of the script language, with probes in place of the real setters
// and factories. probes receives one probe per SET name, in table order.
inline QuivexScriptNameTables languageTables(std::vector<std::shared_ptr<SetterProbe>>* probes = nullptr) {
  // Each probe is held by its setter's lambda and, when asked, by probes, so it lives as long as
  // the tables even when probes is null.
  QuivexScriptNameTables tables;
  for (const auto& name : setNames()) {
    auto probe = std::make_shared<SetterProbe>();
    probe->name = name;
    if (probes) probes->push_back(probe);
    // The setter ignores the options pointer, so it can be called with a null one.
    tables.setOptions.emplace_back(
        name, std::make_shared<const QuivexScriptOptionSetter>(
                  [probe](simulation_options*, double value) { probe->lastValue = value; }));
  }
  for (const auto& name : rangeNames())
    tables.rangeOptions.emplace_back(name, std::make_shared<const NamedRangerFactory>(name));
  for (const auto& name : rangeSampleNames())
    tables.rangeSampleOptions.emplace_back(name, std::make_shared<const NamedSampleRangerFactory>(name));
  return tables;
}

// dynamic_cast to a reference throws std::bad_cast when the factory was not made by
// languageTables, and std::get throws std::bad_variant_access if range holds neither range record,
// so use this only on records parsed with those tables.
inline std::string factoryName(const QuivexScriptRangeAny& range) {
  if (const auto* plain = std::get_if<QuivexScriptCommandRange>(&range))
    return dynamic_cast<const NamedRangerFactory&>(*plain->factory).name;
  return dynamic_cast<const NamedSampleRangerFactory&>(*std::get<QuivexScriptCommandRangeSample>(range).factory).name;
}

}  // namespace script_test
