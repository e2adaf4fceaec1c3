#pragma once
// The names SET, RANGE and RANGE_SAMPLE accept, handed to the grammar by whoever
// owns the option setters and ranger factories. Records keep shared handles to
// what they matched, so they stay valid after the grammar that read them is gone.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Script/SimulationRangerFactoryAny.h"

class simulation_options;

// Stores a value, converted to the field's type, into one option field.
using QuivexScriptOptionSetter = std::function<void(simulation_options*, double)>;

struct QuivexScriptNameTables {
  template <typename T>
  using Table = std::vector<std::pair<std::string, std::shared_ptr<const T>>>;

  // Names are matched case-sensitively, longest first; a name given twice keeps
  // its first value.
  Table<QuivexScriptOptionSetter> setOptions;
  Table<SimulationRangerFactoryAny> rangeOptions;
  Table<SimulationSampleRangerFactoryAny> rangeSampleOptions;
};

// The export-type names of EXPORT INTENSITY and DATA_ANALYSE with their codes, in
// table order: BACKSCAT 0 ... TRANSMITTED_SENSOR 6.
const std::vector<std::pair<std::string, int>>& scriptExportTypeNames();
