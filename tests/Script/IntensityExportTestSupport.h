#pragma once
// Stand-ins for the simulations the intensity exports read: scan points with
// chosen counts, held in memory, and the script entries that name them.

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Simulation/IntensityScanSource.h"
#include "Script/IntensityExportProfile.h"
#include "Script/QuivexScriptTaggedString.h"
#include "Script/SimulationEntry.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "support/FakeIntensitySource.h"
#include "support/ScanPointTestSupport.h"

namespace exporttest {

class FakeSimulation : public FakeIntensitySource {
 public:
  explicit FakeSimulation(std::string fileName = "sim.qvx") : fileName(std::move(fileName)) {
    owner.options.microscope.scanPointSpacing = 1.0f;
  }

  // A done point with `electrons` electrons, `backscattered` of them backscattered
  // and `secondary` secondary electrons.
  scan_point& add(double x, double y, double z, int32_t backscattered, int32_t secondary = 0, int32_t electrons = 100) {
    scan_point& p = addPoint(x, y, z);
    p.state = ScanPointDone;
    p.electronsDone = electrons;
    p.results.backscatteredCount = backscattered;
    p.results.secondaryCount = secondary;
    p.computeCoefficients();
    return p;
  }
  // A line scan along x, `spacing` apart, one point per count.
  void addLine(const std::vector<int32_t>& counts, double spacing = 10.0) {
    for (std::size_t i = 0; i < counts.size(); ++i) add(spacing * static_cast<double>(i), 0, 0, counts[i]);
  }

  std::string fileName;
};

// Entries over fake simulations. Entry paths are the simulations' file names (the
// $(sim_name) tag reads them). Each entry names an empty simulation of its own, as
// a loaded entry does; the resolver gives the entry's fake in its place.
class Entries {
 public:
  FakeSimulation& add(const std::string& fileName) {
    simulations_.push_back(std::make_unique<FakeSimulation>(fileName));
    static ThreadableItemInterfaceCreator_impl<ThreadableItem> creator{boost::any(false)};
    placeholders_.emplace_back(newSimulationHandle(nullptr, &creator));
    list.emplace_back(placeholders_.back().get(), fileName);
    return *simulations_.back();
  }

  IntensityExportResolver resolver() {
    return [this](const SimulationEntry& entry) {
      for (std::size_t i = 0; i < list.size(); ++i)
        if (&list[i] == &entry) return IntensityExportSimulation{simulations_[i].get(), simulations_[i]->fileName};
      return IntensityExportSimulation{};
    };
  }

  std::vector<SimulationEntry> list;

 private:
  std::vector<std::unique_ptr<FakeSimulation>> simulations_;
  std::vector<std::unique_ptr<simulation_>> placeholders_;
};

inline QuivexScriptTaggedString literal(const std::string& text) {
  QuivexScriptTaggedString s;
  s.appendText(text);
  return s;
}

// The lines of a text, without their line ends; a last line without one counts too.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A path tag that has no value outside a RANGE: evaluating it is a script error.
inline QuivexScriptTag tagWithoutValue() {
  QuivexScriptTag tag;
  tag.kind = TagRangedValue1;
  tag.name = "ranged_value1";
  return tag;
}

}  // namespace exporttest
