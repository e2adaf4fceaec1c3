/*
 * Writes the fuzz bytes to input.qvx in folder, then opens that one file twice through
 * quivex_simulator_rw, as qvx and as sim, keeping each attempt's quivex_error code, or 0.
 */
#include "fuzz/OpenFuzzInput.h"

#include <fstream>

#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/simulation_.h"
#include "support/ScanPointTestSupport.h"

std::vector<int32_t> openFuzzInput(const uint8_t* data, size_t size, const std::string& folder) {
  const std::string path = folder + "/input.qvx";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  static sptest::PlainItemCreator creator;
  HandleSimulationFactory factory(nullptr, &creator);
  std::vector<int32_t> codes;
  for (const char* extension : {"qvx", "sim"}) {
    std::vector<simulation_*> list;
    int32_t code = 0;
    try {
      quivex_simulator_rw(factory).open(path, extension, list);
    } catch (const quivex_error& error) {
      code = error.code;
    }
    // Simulations the reader produced before failing are freed through the same factory.
    for (simulation_* simulation : list) factory.deleteSimulation(simulation);
    codes.push_back(code);
  }
  return codes;
}
