// Inputs the fuzzer of the simulation file reader found, replayed: each must end in
// a quivex_error of the damaged-file kind (or read), never crash or throw anything else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Simulation/OlderSimulationFiles.h"
#include "Simulation/SimulationFileTestSupport.h"
#include "Simulation/quivex_simulator_rw.h"
#include "fuzz/OpenFuzzInput.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

static const std::string& kProgramDir = useTestProgramDirectory();

TEST(FuzzRegressions, EveryKeptInputFailsCleanly) {
  TempDir scratch;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QUIVEX_FUZZ_REGRESSIONS)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int32_t> codes;
    ASSERT_NO_THROW(codes = openFuzzInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                          scratch.path()))
        << entry.path();
    for (int32_t code : codes) EXPECT_TRUE(code == 0 || code == 3 || code == 9 || code == 10 || code == 11)
        << entry.path() << " gave " << code;
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

// Seeds for the fuzzer (scripts/fuzz.sh): small files of each kind the writer makes.
// Runs only when QUIVEX_FUZZ_SEEDS names the folder to write them to.
TEST(FuzzRegressions, WriteSeeds) {
  const char* folder = std::getenv("QUIVEX_FUZZ_SEEDS");
  if (!folder) GTEST_SKIP() << "QUIVEX_FUZZ_SEEDS not set";
  simfile::CountingFactory factory;
  simulation_* finished = simfile::richSimulation(factory, 1, true);
  simulation_* defined = simfile::definedSimulation(factory, 0.0, true);
  const std::string base = std::string(folder) + "/seed";
  quivex_simulator_rw rw(factory);
  rw.save({finished}, base + "_results.qvx", "qvx");
  rw.save({defined, finished}, base + "_two.sim", "sim");
  rw.save({defined}, base + "_never_run.qvx", "qvx");
  factory.deleteSimulation(finished);
  factory.deleteSimulation(defined);
  // Older layouts, so that their readers are fuzzed too.
  const simulation_options options = simfile::richOptions();
  std::ofstream(base + "_tagged.qvx", std::ios::binary)
      << oldfiles::taggedEntriesFile(30104059, true, options, {1, 2, 0}, {3, 4, 0}, true);
  std::ofstream(base + "_oldest.qvx", std::ios::binary) << oldfiles::oldestFile(options, true, true);
}

}  // namespace
