#pragma once
// Simulation files for the console tests, written and read through the engine in
// the test process: a small sample that runs fast (analytic cross sections, few
// electrons, no secondary electrons).

#include <memory>
#include <string>
#include <vector>

#include "SampleObjects/Box.h"
#include "SampleObjects/Sphere.h"
#include "Simulation/SimulationFactory.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/simulation_.h"

namespace console_test {

inline ThreadableItemInterfaceCreator& plainCreator() {
  static ThreadableItemInterfaceCreator_impl<ThreadableItem> creator{boost::any(false)};
  return creator;
}

// Owns the simulations it reads or builds.
class Simulations {
 public:
  Simulations() : factory_(nullptr, &plainCreator()) {}
  ~Simulations() {
    for (simulation_* simulation : list) factory_.deleteSimulation(simulation);
  }
  Simulations(const Simulations&) = delete;
  Simulations& operator=(const Simulations&) = delete;

  // "base": silicon substrate, a gold sphere "Sphere_0" (radius 25 nm) and a copper
  // box "Box_0" above it, 5 keV, 20 electrons per scan point, no scan point.
  // "nosample": the same options without any sample.
  simulation_& add(bool withSample = true) {
    simulation_* simulation = factory_.newSimulation();
    list.push_back(simulation);
    simulation_options& options = simulation->data().definedOptions();
    options.physicModel.totalCrossSectionModel = CrossSectionRutherford;
    options.physicModel.partialCrossSectionModel = CrossSectionRutherford;
    options.microscope.generateSecondaryElectrons = 0;
    options.microscope.electronCount = 20;
    options.microscope.beamEnergy = 5.0;
    if (withSample) {
      quivex_sample& sample = simulation->data().definedSample();
      sample.hasSubstrate = 1;
      auto* sphere = new Sphere();
      sphere->radius = 25.0;
      sphere->translation = Vector3(0.0, 0.0, -30.0);
      sample.addObject(sphere);
      auto* box = new Box();
      box->translation = Vector3(100.0, 0.0, -20.0);
      sample.addObject(box);
      sample.generateRegions();
      for (auto& entry : sample.regions) {
        Region_Info& region = *entry.second;
        if (region.name == "Substrate Inside") region.setComposition("Si");
        if (region.name == "Sphere_0 Inside") region.setComposition("Au");
        if (region.name == "Box_0 Inside") region.setComposition("Cu");
      }
    }
    simulation->applyDefinedSettings();
    return *simulation;
  }

  // Saves every simulation of the list into one file (extension "sim" or "qvx").
  void save(const std::string& path, const std::string& extension = "sim") {
    quivex_simulator_rw writer(factory_);
    writer.save(list, path, extension);
  }

  void read(const std::string& path, const std::string& extension = ".qvx") {
    quivex_simulator_rw reader(factory_);
    reader.open(path, extension, list);
  }

  std::vector<simulation_*> list;

 private:
  HandleSimulationFactory factory_;
};

// Writes the base simulation (copies times in one file).
inline void writeBaseSimulation(const std::string& path, int copies = 1, bool withSample = true) {
  Simulations simulations;
  for (int i = 0; i < copies; ++i) simulations.add(withSample);
  simulations.save(path, "sim");
}

// Writes the base simulation with its defined options changed by edit.
template <class Edit>
void writeBaseSimulation(const std::string& path, Edit edit) {
  Simulations simulations;
  simulation_& simulation = simulations.add();
  edit(simulation.data().definedOptions());
  simulation.applyDefinedSettings();
  simulations.save(path, "sim");
}

}  // namespace console_test
