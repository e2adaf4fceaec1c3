// DATA_ANALYSE after RANGE: one row per copy, each with the source's file name,
// and the ranged scan-point spacing scaling the widths.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Script/QuivexScriptDataAnalyse.h"
#include "Script/QuivexScriptParser.h"
#include "Script/QuivexScriptRangeExecution.h"
#include "Script/QuivexScriptRangeTables.h"
#include "Script/QuivexScriptSetOptionTable.h"
#include "ScriptSimulationSupport.h"
#include "Simulation/scan_point.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

// Initialised when the test binary loads, so the program directory is set before any test runs.
static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

// The simulator's list of simulations, owning them.
class SimulationList : public QuivexScriptRangeSimulations {
 public:
  // Deletes whatever simulations are still listed when the list goes, including the copies RANGE
  // appended.
  ~SimulationList() override {
    for (simulation_* simulation : list) delete simulation;
  }
  // Hands the pointers, and with them ownership, to the caller and leaves the list empty, so the
  // destructor cannot delete them a second time.
  std::vector<simulation_*> takeSimulations() override { return std::exchange(list, {}); }
  void appendSimulation(simulation_* simulation) override { list.push_back(simulation); }
  simulation_* copySimulation(const simulation_& source) override { return source.clone(); }
  void destroySimulation(simulation_* simulation) override { delete simulation; }
  // These scripts run nothing.
  RunMemoryEstimate runBytes(const simulation_&) const override { return {}; }
  double runThreadsBytes(std::size_t) const override { return 0.0; }

  std::vector<simulation_*> list;
};

// RANGE and DATA_ANALYSE as the executer carries them out.
class Runner : public QuivexScriptCommandRunner {
 public:
  Runner(SimulationList& simulations, std::vector<SimulationEntry>& entries)
      : simulations_(simulations), entries_(entries) {}
  // RANGE goes through executeScriptRange, which turns the single entry into one per ranged value
  // (three here) using this list's copy and append hooks.
  void operator()(const QuivexScriptCommandRangeMulti& c) override { executeScriptRange(c, entries_, simulations_); }
  void operator()(const QuivexScriptCommandDataAnalyse& c) override {
    // DATA_ANALYSE reads each entry through simulationExportView and writes the table file named
    // in the script.
    dataAnalyse(c, entries_, simulationExportView, nullptr);
  }
  void operator()(const QuivexScriptCommandSet&) override { unused(); }
  void operator()(const QuivexScriptCommandLoad&) override { unused(); }
  void operator()(const QuivexScriptCommandSim&) override { unused(); }
  void operator()(const QuivexScriptCommandExport&) override { unused(); }
  void operator()(const QuivexScriptCommandAddScanPoint&) override { unused(); }
  void operator()(const QuivexScriptCommandImportScanPoint&) override { unused(); }
  void operator()(const QuivexScriptCommandEraseAllScanPoint&) override { unused(); }

 private:
  // Any command other than RANGE or DATA_ANALYSE throws logic_error, so a script that reaches one
  // fails the test.
  [[noreturn]] static void unused() { throw std::logic_error("not used by these tests"); }
  SimulationList& simulations_;
  std::vector<SimulationEntry>& entries_;
};

// A Gaussian peak of backscattered counts (of 1000 electrons) on a background,
// with a fixed ripple so the plateaus have a noise.
std::vector<int> peakCounts() {
  std::vector<int> counts;
  for (int i = 0; i < 41; ++i) {
    // Index i maps to x = (i - 20) / 4, so x runs from -5 to 5 and the Gaussian has a sigma of 4
    // points; the ripple (i % 3) - 1 is -1, 0 or 1, so for i = 20 the count is 200 + 2 - 1 + 600 =
    // 801.
    const double x = (i - 20) / 4.0;
    counts.push_back(200 + (i % 3) - 1 + static_cast<int>(std::lround(600 * std::exp(-0.5 * x * x))));
  }
  return counts;
}

}  // namespace

TEST(DataAnalyseOverRange, OneRowPerCopyWithTheSourcesName) {
  clearTestSettings();
  TempDir folder;
  SimulationList simulations;
  std::vector<SimulationEntry> entries;
  simulation_* source = newSimulationHandle(nullptr, &script_test::plainCreator());
  simulations.list.push_back(source);
  const std::string name = folder.file("peak.qvx");
  source->setFileName(name);
  const std::vector<int> counts = peakCounts();
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Point i sits at x = i and is marked done with 1000 electrons, so each count is a backscatter
    // tally out of 1000.
    auto* point = new scan_point(static_cast<double>(i), 0, 0, &source->data());
    point->state = ScanPointDone;
    point->electronsDone = 1000;
    point->results.backscatteredCount = counts[i];
    source->addScanPoint(point);
  }
  // The entry's path is the source's file name, which every row of the table must repeat.
  entries.emplace_back(source, name);

  QuivexScriptNameTables tables;
  tables.setOptions = scriptSetOptionTable();
  tables.rangeOptions = scriptRangeOptionTable();
  tables.rangeSampleOptions = scriptRangeSampleTable();
  std::ostringstream out, err;
  QuivexScriptParser parser(std::make_unique<Runner>(simulations, entries), std::move(tables), out, err);
  // scanPtDist from 1 to 3 in steps of 1 yields three copies with spacings 1, 2 and 3; on failure
  // the parser's output and error streams are printed.
  ASSERT_TRUE(parser.parse("RANGE scanPtDist 1 3 1; DATA_ANALYSE BACKSCAT \"" + folder.file("table.txt") + "\";"))
      << out.str() << err.str();
  ASSERT_EQ(entries.size(), 3u);

  // Splits the written table into lines, and each line into tab-separated cells.
  std::istringstream table(readWholeFile(folder.file("table.txt")));
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(table, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    rows.push_back(cells);
  }
  // One header row plus one row per copy.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].front(), "sim name");
  const std::size_t fwhmLeft = 7, radiusRight = 10;
  for (std::size_t r = 1; r < 4; ++r) {
    ASSERT_EQ(rows[r].size(), 11u) << r;
    EXPECT_EQ(rows[r][0], name) << "copies keep the source's name";
    EXPECT_EQ(rows[r][1], rows[1][1]) << "same profile, same signal-to-noise ratio";
    const double spacing = static_cast<double>(r);
    // Row r used spacing r, so its widths are r times those of row 1; row 3's width, for example,
    // is three times row 1's, and the tolerance grows with the spacing.
    EXPECT_NEAR(std::stod(rows[r][fwhmLeft]), spacing * std::stod(rows[1][fwhmLeft]), 1e-4 * spacing);
    EXPECT_NEAR(std::stod(rows[r][radiusRight]), spacing * std::stod(rows[1][radiusRight]), 1e-4 * spacing);
  }
  // Counts: background about 200, peak about 800, half-maximum width 2.3548 sigma.
  EXPECT_NEAR(std::stod(rows[1][2]), 200.0, 5.0);
  // Column 6 must be near the top of the peak: a background of 200 plus a height of 600.
  EXPECT_NEAR(std::stod(rows[1][6]), 800.0, 40.0);
  // At spacing 1 the expected width is 2.3548 x 4 ≈ 9.42, checked to within 10 percent.
  EXPECT_NEAR(std::stod(rows[1][fwhmLeft]), 2.3548 * 4.0, 0.1 * 2.3548 * 4.0);
}
