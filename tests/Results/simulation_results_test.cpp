/*
 * Tests preparing, writing and reading whole-simulation results and the separate runtime-state
 * block. prepare sizes the total and diffused energy matrices from the grid and rebuilds a point
 * spread function graph whose range and bin count follow the grid layout. writeSimulationResults
 * and readSimulationResults round-trip the block byte for byte. Reading dispatches one old version
 * to a caller-supplied legacy reader and maps damaged input to error codes. The runtime-state
 * round trip must preserve doubles bit for bit.
 */
#include "Results/simulation_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "Results/RuntimeStateBlock.h"
#include "Base/StreamUtils.h"
#include "support/BlockBuilder.h"
#include "support/ErrorCode.h"
#include "support/ScanPointTestSupport.h"
#include "support/TestProgramDir.h"

namespace {

static const std::string& kProgramDir = useTestProgramDirectory();

// A grid of 3 x 4 x 2 cells of 2.0 starting at (-3, -4, 0) gives 24 voxels and extents 6 x 8.
simulation_options grid() { return sptest::cartesianGrid(3, 4, 2, 2.0, {-3, -4, 0}); }

// Serializes to a string so that sizes and exact bytes can be compared.
std::string blockOf(const simulation_results& results) {
  std::ostringstream out;
  writeSimulationResults(out, results);
  return out.str();
}

TEST(SimulationResults, PrepareBuildsMatricesAndThePointSpreadFunction) {
  simulation_options options = grid();
  simulation_results results;
  results.prepare(options);
  ASSERT_TRUE(results.totalEnergyMatrix);
  ASSERT_TRUE(results.totalDiffusedEnergyMatrix);
  EXPECT_EQ(results.totalEnergyMatrix->voxels.values.size(), 24u);
  const GraphData& psf = *results.pointSpreadFunction;
  EXPECT_EQ(psf.title(), "PointSpreadFunction");
  EXPECT_EQ(psf.xLabel(), "radius (nm)");
  EXPECT_EQ(psf.yLabel(), "Delta_E (keV/nm\xC2\xB2)");
  // The graph stores explicit positions and its axis starts at 1.0.
  EXPECT_EQ(psf.explicitPositions(), 1);
  EXPECT_EQ(psf.axisMinimum(), 1.0);

  struct Case {
    const char* what;
    void (*set)(OptionsDistributions&);
    double range;
    unsigned bins;
  };
  // Going by the expected values, sizes 25.7 and 40.2 give ranges 25.0 and 40.0 with one bin per
  // division, and a non-finite cartesian size leaves an empty graph with range 0.
  const Case cases[] = {
      // Sizes 6 x 8: R = 10; cells 2 x 2: diagonal 2.83, B = 3.
      {"cartesian", [](OptionsDistributions&) {}, 10.0, 3u},
      {"cylindric",
       [](OptionsDistributions& d) {
         d.energyGridLayout = GridCylindric;
         d.cylindricRadiusSize = 25.7;
         d.cylindricRadiusDivisions = 7;
         d.cylindricDepthSize = 10;
         d.cylindricDepthDivisions = 2;
       },
       25.0, 7u},
      {"spheric",
       [](OptionsDistributions& d) {
         d.energyGridLayout = GridSpheric;
         d.sphericSize = 40.2;
         d.sphericDivisions = 5;
       },
       40.0, 5u},
      {"infinite size", [](OptionsDistributions& d) { d.cartesianSize[0] = std::numeric_limits<double>::infinity(); },
       0.0, 0u},
      {"not a number", [](OptionsDistributions& d) { d.cartesianSize[1] = std::numeric_limits<double>::quiet_NaN(); },
       0.0, 0u},
  };
  for (const Case& c : cases) {
    simulation_options o = grid();
    c.set(o.distributions);
    // The same results object is prepared again for each case, so each prepare must replace the
    // previous graph.
    results.prepare(o);
    EXPECT_EQ(results.pointSpreadFunction->axisMaximum(), c.range) << c.what;
    EXPECT_EQ(results.pointSpreadFunction->size(), c.bins) << c.what;
  }
}

TEST(SimulationResults, BlockRoundTripsAndEmptyFormHasItsSize) {
  simulation_options options = grid();
  auto sample = sptest::boxSample({sptest::Box{{-100, -100, 0}, {100, 100, 100}, 1, 2}});
  simulation_results empty;
  // Tag, version, two 0 flags, end tag.
  EXPECT_EQ(blockOf(empty).size(), 20u + 4 + 2 + 20);

  simulation_results full;
  full.prepare(options);
  // Distinct nonzero values make a lost or reordered voxel show up in the byte comparison.
  for (size_t c = 0; c < 24; ++c) {
    full.totalEnergyMatrix->voxels.values[c] = c * 0.5;
    full.totalDiffusedEnergyMatrix->voxels.values[c] = c * 0.25;
  }
  full.totalDiffusedEnergyMatrix->regionTotals = {{1, 3.0, 0.0}};
  const std::string bytes = blockOf(full);
  // One flag byte precedes each matrix. The bracketed part is the diffused matrix's nested block,
  // with its own 20-byte tags around its 24 values and single region total.
  EXPECT_EQ(bytes.size(), 20u + 4 + 1 + 24 * 8 + 1 + (20 + 4 + 24 * 8 + 16 + 4 + 4 + 24 + 20) + 20);
  simulation_results back;
  std::istringstream in(bytes);
  readSimulationResults(in, back, options, *sample);
  // Writing what was read back must reproduce the original bytes exactly.
  EXPECT_EQ(blockOf(back), bytes);

  // A total matrix without its diffused one gets an empty diffused matrix.
  simulation_results onlyTotal;
  onlyTotal.totalEnergyMatrix.reset(new EnergyMatrix(*full.totalEnergyMatrix));
  std::istringstream in2(blockOf(onlyTotal));
  // This reads into the object already filled by the previous read.
  readSimulationResults(in2, back, options, *sample);
  ASSERT_TRUE(back.totalDiffusedEnergyMatrix);
  EXPECT_EQ(back.totalDiffusedEnergyMatrix->voxels.values.size(), 24u);
  // Reading an empty block empties what was there.
  std::istringstream in3(blockOf(empty));
  // An empty block must reset matrices left over from the earlier read.
  readSimulationResults(in3, back, options, *sample);
  EXPECT_FALSE(back.totalEnergyMatrix);
  EXPECT_FALSE(back.totalDiffusedEnergyMatrix);
}

TEST(SimulationResults, VersionsAndDamagedBlocks) {
  simulation_options options = grid();
  auto sample = sptest::boxSample({sptest::Box{{-100, -100, 0}, {100, 100, 100}, 1, 2}});
  // Builds a minimal block with the given version and both matrix flags zero.
  auto block = [](int32_t version) {
    return BlockBuilder().tag("*SIMRESULTS%%%%").i32(version).byte(0).byte(0).tag("*SIMRESULTSEND").bytes();
  };
  // The legacy form goes to the reader the file reader supplies, and its error is thrown.
  int legacyCalls = 0;
  // Succeeds on the first call only, so the later legacy-version case shows that the reader's
  // error is passed on.
  const LegacySimulationResultsReader legacy = [&](std::istream&) {
    ++legacyCalls;
    return quivex_error(legacyCalls == 1 ? ErrorNone : ErrorInvalidStream);
  };
  simulation_results results;
  std::istringstream l1(block(20031202));
  readSimulationResults(l1, results, options, *sample, legacy);
  EXPECT_EQ(legacyCalls, 1);

  struct Case {
    const char* what;
    std::string bytes;
    int32_t code;
  };
  // 30104074 is accepted and the next lower number, 30104073, gives ErrorFileVersion.
  const std::string good = block(30104074);
  // substr(20) removes the opening tag, dropping the last 20 bytes removes the end tag, and
  // keeping 24 bytes leaves only the tag and version.
  const Case cases[] = {
      {"legacy reader error", block(20031202), ErrorInvalidStream},
      {"too old", block(30104073), ErrorFileVersion},
      {"no opening tag", good.substr(20), ErrorTagNotFound},
      {"no end tag", good.substr(0, good.size() - 20), ErrorTagNotFound},
      {"cut after the version", good.substr(0, 24), ErrorInvalidStream},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.bytes);
    EXPECT_EQ(errorCode([&] { readSimulationResults(in, results, options, *sample, legacy); }), c.code) << c.what;
  }
  std::istringstream current(good);
  // A current-version block needs no legacy reader.
  EXPECT_NO_THROW(readSimulationResults(current, results, options, *sample));
}

TEST(RuntimeState, RoundTripsBitForBit) {
  SimulationRunState state;
  // 0.3 from 0.1 + 0.2 and a value one step below 1234.5 fill every mantissa bit, so the memcmp
  // below catches any rounding.
  state.beamEnergy = 0.1 + 0.2;
  state.maximumElectronRange = std::nextafter(1234.5, 0.0);
  std::stringstream out;
  EXPECT_EQ(writeRuntimeState(out, state).code, ErrorNone);
  // 20-byte run-state tag, 4-byte version, 20-byte state tag and two 8-byte doubles.
  EXPECT_EQ(out.str().size(), 20u + 4 + 20 + 16);
  SimulationRunState back;
  EXPECT_EQ(readRuntimeState(out, back).code, ErrorNone);
  EXPECT_EQ(std::memcmp(&back.beamEnergy, &state.beamEnergy, sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(&back.maximumElectronRange, &state.maximumElectronRange, sizeof(double)), 0);
}

TEST(RuntimeState, ReturnsItsErrorCodes) {
  auto block = [](int32_t version, const char* stateTag) {
    // Run-state tag, version, inner state tag, then the two stored doubles 20 and 1500.
    return BlockBuilder().tag("*RUNTIMESTATE%%").i32(version).tag(stateTag).f64(20).f64(1500).bytes();
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool failedStream;
    int32_t code;
  };
  const Case cases[] = {
      {"good", block(20031202, "*SIMSTATE%%%%%%"), false, ErrorNone},
      {"stream not readable", block(20031202, "*SIMSTATE%%%%%%"), true, ErrorInvalidStream},
      {"other version", block(20031203, "*SIMSTATE%%%%%%"), false, ErrorFileVersion},
      {"no run-state tag", BlockBuilder().tag("*SOMETHINGELSE%").i32(20031202).bytes(), false, ErrorTagNotFound},
      {"no state tag", block(20031202, "*OTHERSTATE%%%%"), false, ErrorTagNotFound},
      {"cut in the values", block(20031202, "*SIMSTATE%%%%%%").substr(0, 50), false, ErrorInvalidStream},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.bytes);
    // With failbit already set, even well-formed bytes must give ErrorInvalidStream.
    if (c.failedStream) in.setstate(std::ios::failbit);
    SimulationRunState state;
    EXPECT_EQ(readRuntimeState(in, state).code, c.code) << c.what;
    if (c.code == ErrorNone) {
      // The second stored double is checked only after a successful read.
      EXPECT_EQ(state.maximumElectronRange, 1500.0);
    }
  }
}

}  // namespace
