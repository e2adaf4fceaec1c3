#pragma once
// Simulations for script tests: in-memory simulations made without a simulator,
// and a sample with named objects in a known id order.

#include <memory>
#include <string>

#include "Sample/quivex_sample.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/Sphere.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Simulation/simulation_.h"

namespace script_test {

inline ThreadableItemInterfaceCreator& plainCreator() {
  static ThreadableItemInterfaceCreator_impl<ThreadableItem> creator{boost::any(false)};
  return creator;
}

struct SimulationDeleter {
  void operator()(simulation_* simulation) const { delete simulation; }
};
using SimulationPtr = std::unique_ptr<simulation_, SimulationDeleter>;

inline SimulationPtr newTestSimulation() { return SimulationPtr(newSimulationHandle(nullptr, &plainCreator())); }

// Stores the object under the given id with exactly that name.
inline SampleObject* putObject(quivex_sample& sample, int32_t id, SampleObject* object, const std::string& name) {
  object->name = name;
  sample.objects[id] = ClonePtr<SampleObject>(object);
  return object;
}

// The in-force sample gets "Sphere_0" (id 0) and "Box_0" (id 1).
inline void giveSphereAndBox(simulation_& simulation) {
  quivex_sample& sample = simulation.data().inForceSample();
  putObject(sample, 0, new Sphere, "Sphere_0");
  putObject(sample, 1, new Box, "Box_0");
}

}  // namespace script_test
