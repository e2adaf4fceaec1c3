#pragma once
// What the RANGE and RANGE_SAMPLE name tables map a name to: a stateless maker
// of blank rangers for one field.

#include <any>
#include <memory>
#include <vector>

#include "Script/SimulationRangerAny.h"

class SimulationRangerFactoryAny {
 public:
  virtual ~SimulationRangerFactoryAny() = default;
  // Field accessor bound, range not yet set.
  virtual std::unique_ptr<SimulationRangerAny> newRanger() const = 0;
  // The values must hold the ranger's own value type (std::bad_any_cast otherwise).
  virtual std::unique_ptr<SimulationRangerAny> newRangerFromValues(const std::any& begin, const std::any& end,
                                                                   const std::any& step) const = 0;
};

class SimulationSampleRangerFactoryAny {
 public:
  virtual ~SimulationSampleRangerFactoryAny() = default;
  virtual std::unique_ptr<SimulationRangerAny> newRanger() const = 0;
  virtual std::unique_ptr<SimulationRangerAny> newRangerFromValues(const std::vector<unsigned>& targets,
                                                                   const std::any& begin, const std::any& end,
                                                                   const std::any& step) const = 0;
};
