// Writes the example simulations the console program runs: the console cannot
// build samples, so they are built here through the engine and saved as ".sim".
//
//   make_examples OUTPUT_FOLDER
//
// bulk_cu_20keV.sim        bulk copper, 20 keV, one scan point at the surface
// gold_sphere_linescan.sim a gold sphere (radius 50 nm) resting on silicon, 15 keV,
//                          a line of 21 scan points across it, 10 nm apart

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "SampleObjects/Sphere.h"
#include "Simulation/SimulationFactory.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/simulation_.h"
#include "Base/Utilities.h"

namespace {

void setComposition(quivex_sample& sample, const std::string& regionName, const std::string& formula) {
  for (auto& entry : sample.regions)
    if (entry.second->name == regionName) entry.second->setComposition(formula);
}

// Without a colour a region draws black, and the program's sample previews show a
// black field: the substrates are grey, the gold sphere gold.
void setColour(quivex_sample& sample, const std::string& regionName, double r, double g, double b) {
  for (auto& entry : sample.regions)
    if (entry.second->name == regionName) {
      entry.second->color[0] = r;
      entry.second->color[1] = g;
      entry.second->color[2] = b;
    }
}

// The settings both examples share: the engine's default models, no secondary
// electrons, no noise.
void commonOptions(simulation_options& options, double energy, int electrons) {
  options.microscope.beamEnergy = energy;
  options.microscope.electronCount = electrons;
  options.microscope.generateSecondaryElectrons = 0;
  options.microscope.simulateNoise = 0;
}

// The substrate is a block of the given size; it must be much larger than the
// electron range, or electrons leaving through its sides and bottom are lost to
// backscattering. 20 um holds 20 keV electrons in anything denser than carbon.
constexpr double kSubstrateSize = 20000.0;  // nm

void bulkCopper(simulation_& simulation) {
  simulation_data& data = simulation.data();
  commonOptions(data.definedOptions(), 20.0, 2000);
  quivex_sample& sample = data.definedSample();
  sample.hasSubstrate = 1;
  sample.substrate.scale = Vector3(kSubstrateSize, kSubstrateSize, kSubstrateSize);
  sample.generateRegions();
  setComposition(sample, "Substrate Inside", "Cu");
  setColour(sample, "Substrate Inside", 0.7, 0.7, 0.7);
  data.definedPositions = {{0.0, 0.0, 0.0}};
}

void goldSphereLineScan(simulation_& simulation) {
  simulation_data& data = simulation.data();
  commonOptions(data.definedOptions(), 15.0, 500);
  data.definedOptions().microscope.scanPointSpacing = 10.0f;
  quivex_sample& sample = data.definedSample();
  sample.hasSubstrate = 1;
  sample.substrate.scale = Vector3(kSubstrateSize, kSubstrateSize, kSubstrateSize);
  auto* sphere = new Sphere();
  sphere->radius = 50.0;
  // Material lies at z > 0: the sphere sits just above the silicon surface.
  sphere->translation = Vector3(0.0, 0.0, -51.0);
  sample.addObject(sphere);
  sample.generateRegions();
  setComposition(sample, "Substrate Inside", "Si");
  setComposition(sample, sphere->name + " Inside", "Au");
  setColour(sample, "Substrate Inside", 0.7, 0.7, 0.7);
  setColour(sample, sphere->name + " Inside", 0.85, 0.65, 0.13);
  // The beam starts above the sphere.
  for (int i = -10; i <= 10; ++i) data.definedPositions.push_back({10.0 * i, 0.0, -120.0});
}

void write(HandleSimulationFactory& factory, const std::string& path, void (*build)(simulation_&)) {
  simulation_* simulation = factory.newSimulation();
  try {
    build(*simulation);
    simulation->applyDefinedSettings();
    quivex_simulator_rw writer(factory);
    writer.save({simulation}, path, "sim");
  } catch (...) {
    factory.deleteSimulation(simulation);
    throw;
  }
  factory.deleteSimulation(simulation);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_examples OUTPUT_FOLDER" << std::endl;
    return 2;
  }
  const std::string folder = argv[1];
  try {
    std::filesystem::create_directories(folder);
    ThreadableItemInterfaceCreator_impl<ThreadableItem> creator{boost::any(false)};
    HandleSimulationFactory factory(nullptr, &creator);
    write(factory, joinPath(folder, "bulk_cu_20keV.sim"), bulkCopper);
    write(factory, joinPath(folder, "gold_sphere_linescan.sim"), goldSphereLineScan);
  } catch (const quivex_error& error) {
    std::cerr << "make_examples: " << getErrorMessage(error) << std::endl;
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "make_examples: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
