// The results text export of a real run: the bulk-copper example, run with few
// electrons and every trajectory kept, exported with every option bit set, and read
// back section by section against the simulation.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Displays/ResultsTextExport.h"
#include "Displays/ResultsTextExportFixture.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/SimulatorTestSupport.h"
#include "Simulation/quivex_simulator_rw.h"
#include "support/TestProgramDir.h"

namespace {

namespace fs = std::filesystem;

// The run reads the physical data beside the program: lend it the build's.
const std::string& kProgramDir = useTestProgramDirectoryWithData();

using namespace rtexport;
using Lines = std::vector<std::string>;

// Each row: its label, an empty cell, then one cell per item, or the label alone.
void expectColumns(const Lines& rows, std::size_t items, const std::vector<std::string>& labelOnly,
                   const std::string& table) {
  for (const std::string& row : rows) {
    const std::vector<std::string> c = cells(row);
    // `ASSERT` returns from this helper on a short row, so `c[0]` and `c[1]` are only read when
    // both exist.
    ASSERT_GE(c.size(), 2u) << table << ": " << row;
    // A label listed as label-only must have just the label and the empty cell; any other row has
    // one more cell per item, e.g. five cells for three regions.
    const bool bare = std::find(labelOnly.begin(), labelOnly.end(), c[0]) != labelOnly.end();
    EXPECT_EQ(c.size(), bare ? 2u : 2u + items) << table << ": " << row;
    EXPECT_EQ(c[1], "") << table << ": " << row;
  }
}

// One trajectory as read from the export: `number` stays -1 until a Trajectory line sets it, and
// `nbCollisions` keeps the written text so it can be compared verbatim with `std::to_string`.
struct WrittenTrajectory {
  int number = -1;
  std::string nbCollisions;
  std::size_t collisionLines = 0;
};

// The trajectories of the first scan point's '#' block.
std::vector<WrittenTrajectory> readTrajectories(const Lines& lines) {
  const Lines block = trajectoryBlock(lines);
  std::vector<WrittenTrajectory> written;
  bool inCollisions = false;
  // Skips the block's first three lines; the first hash line after them ends the scan.
  for (std::size_t i = 3; i < block.size(); ++i) {
    const std::string& line = block[i];
    if (line == kHashes) break;
    const std::vector<std::string> c = cells(line);
    // A dashes line closes a collision table, so lines after it are not counted until the next X
    // header.
    if (line == kDashes) {
      inCollisions = false;
    } else if (c.size() == 2 && c[0] == quoted("Trajectory")) {
      written.push_back({std::stoi(c[1]), "", 0});
    } else if (c.size() == 2 && c[0] == quoted("NbCollisions") && !written.empty()) {
      written.back().nbCollisions = c[1];
    } else if (line.rfind("\"X\"\t", 0) == 0) {
      inCollisions = true;
    } else if (inCollisions && !written.empty()) {
      // x, y, z, direction, segment length, energy, type and region: ten values.
      EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 10) << line;
      ++written.back().collisionLines;
    }
  }
  return written;
}

// Returns the first two-cell line with this label, so with one scan point it reads that point's
// values; a missing label fails the test but still returns an empty string, and the comparison
// then fails as well.
std::string valueOf(const Lines& lines, const std::string& label) {
  for (const std::string& line : lines) {
    const std::vector<std::string> c = cells(line);
    if (c.size() == 2 && c[0] == quoted(label)) return c[1];
  }
  ADD_FAILURE() << "no value line " << label;
  return "";
}

// Uses the default stream format of six significant digits, so e.g. 0.123456789 must be written as
// 0.123457 to match.
std::string formatted(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

using BulkCopperExport = simtest::Simulator;

TEST_F(BulkCopperExport, EveryBitOnMatchesTheSimulation) {
  const std::string example = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";
  ASSERT_TRUE(fs::exists(example)) << example << " (built by the examples target)";
  // Without the tabulated physical data the run cannot proceed, so the test is skipped rather than
  // failed.
  if (!fs::is_directory(kProgramDir + "/Tabulated")) GTEST_SKIP() << "physical data not built";

  quivex_simulator simulator(&ui, true);
  // Keeping every trajectory is what lets the test later find at least one kept trajectory per
  // electron.
  simulator.runtimeOptions().keepTrajectoriesMode = KeepAll;
  SimulatorFactory<quivex_simulator> factory(simulator);
  std::vector<simulation_*> opened;
  quivex_simulator_rw(factory).open(example, ".sim", opened);
  ASSERT_EQ(opened.size(), 1u);
  // The simulation is handed to a pointer whose deleter carries the simulator, so it is released
  // through the simulator when the test ends.
  simtest::SimulationPtr simulation(opened[0], simtest::SimulationDeleter{&simulator});
  // The electron count is changed in the defined options and only then applied, so the run uses 60
  // electrons.
  simulation->data().definedOptions().microscope.electronCount = 60;
  simulation->applyDefinedSettings();
  const quivex_error run = simulator.runSimulation(simulation.get());
  ASSERT_EQ(run.code, ErrorNone) << run.detail;
  ASSERT_TRUE(simtest::leavesTheLauncher(simulator));
  ASSERT_EQ(simulation->getState(), SimulationFinished);

  TextExportOptions every;
  // All nine option words are set to all ones, so every section and column of the export is
  // switched on.
  for (uint32_t* word : {&every.collisions, &every.trajectories, &every.scanPoint, &every.elementsExtra,
                         &every.elements, &every.regions, &every.sampleObjects, &every.reserved, &every.collisionTypes})
    *word = 0xFFFFFFFF;
  std::ostringstream out;
  ASSERT_EQ(exportResultsAsText(*simulation, every, out, simulator.runtimeOptions()).code, ErrorNone);
  const Lines lines = splitLines(out.str());

  // The first three lines are the program title between two lines of equals signs.
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3), (Lines{kEquals, quoted("WinQuivex 3.3.0.4"), kEquals}));
  const quivex_sample& sample = simulation->data().inForceSample();
  const Lines objects = tableRows(lines, "Sample Info : ");
  // The table row counts are fixed by the export's layout, while the column counts follow the
  // sample.
  EXPECT_EQ(objects.size(), 7u);
  expectColumns(objects, sample.objects.size(), {}, "sample");
  const Lines regions = tableRows(lines, "Regions Info : ");
  EXPECT_EQ(regions.size(), 15u);
  expectColumns(regions, sample.regions.size(),
                {quoted("Nb Elements"), quoted("Energy Intensity"), quoted("Avg Atomic Nb")}, "regions");
  std::size_t elements = 0;
  // Each element of each region gets its own column in the element table.
  for (const auto& entry : sample.regions) elements += entry.second->elements.size();
  ASSERT_GE(elements, 1u);
  const Lines elementRows = tableRows(lines, "Element Info : ");
  EXPECT_EQ(elementRows.size(), 22u);
  expectColumns(elementRows, elements,
                {quoted("Secondary Minimum Energy"), quoted("Plasmon Energy"), quoted("Work Function"), quoted("NVE")},
                "elements");
  // The first element row ends with the copper sample's element symbol.
  EXPECT_EQ(cells(elementRows.at(0)).back(), "Cu");
  EXPECT_EQ(valueOf(lines, "initial energy"), "20");

  int points = 0;
  simulation->forEachScanPoint([&](scan_point& point) {
    ++points;
    EXPECT_EQ(valueOf(lines, "Scan Point"), "0");
    EXPECT_EQ(valueOf(lines, "Initial Energy"), "20");
    EXPECT_EQ(valueOf(lines, "nb backscattered"), formatted(point.results.backscatteredCount));
    EXPECT_EQ(valueOf(lines, "BackScattering Coefficient"), formatted(point.results.backscatteredCoefficient));
    EXPECT_EQ(valueOf(lines, "nb transmitted"), "0");

    // Every kept trajectory that ended somewhere or stayed in the box is written, with
    // one line per collision; the numbers count the others too.
    std::vector<WrittenTrajectory> expected;
    const auto& kept = point.keptTrajectories;
    // With 60 electrons and every trajectory kept, there must be at least 60.
    ASSERT_GE(kept.size(), 60u);
    for (std::size_t t = 0; t < kept.size(); ++t) {
      // A trajectory is expected only if it has any bit of 0x1F set and at least one collision;
      // its index `t` is the number the export writes.
      if (!(kept[t]->flags & 0x1F) || kept[t]->collisions.empty()) continue;
      expected.push_back({static_cast<int>(t), std::to_string(kept[t]->collisions.size()), kept[t]->collisions.size()});
    }
    const std::vector<WrittenTrajectory> written = readTrajectories(lines);
    // The sizes must match before the lists are compared pair by pair.
    ASSERT_EQ(written.size(), expected.size());
    ASSERT_FALSE(written.empty());
    for (std::size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i].number, expected[i].number) << i;
      EXPECT_EQ(written[i].nbCollisions, expected[i].nbCollisions) << i;
      EXPECT_EQ(written[i].collisionLines, expected[i].collisionLines) << i;
    }
  });
  // The callback must have run for exactly one scan point.
  EXPECT_EQ(points, 1);
  // One '#' block of three title lines and a closing line.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kHashes), 3);
}

}  // namespace
