// RANGE carried out over simulation entries: lockstep within a command, product
// across commands, tags read before the range, sample objects, and that nothing
// is left alive or listed wrongly, also when the command fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/Utilities.h"
#include "Options/OptionsRuntime.h"
#include "Sample/OctTree.h"
#include "Script/QuivexScriptParser.h"
#include "Script/QuivexScriptRangeExecution.h"
#include "Script/QuivexScriptRangeTables.h"
#include "Script/QuivexScriptSetOptionTable.h"
#include "ScriptSimulationSupport.h"
#include "support/CapturedLog.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

// The simulator's list, with every simulation it made or was given tracked
// until destroyed, so leaks and double frees show.
class TrackedSimulations : public QuivexScriptRangeSimulations {
 public:
  ~TrackedSimulations() override {
    for (simulation_* simulation : list) destroy(simulation);
  }

  simulation_* adopt(simulation_* simulation) {
    alive.insert(simulation);
    list.push_back(simulation);
    return simulation;
  }

  std::vector<simulation_*> takeSimulations() override { return std::exchange(list, {}); }
  void appendSimulation(simulation_* simulation) override { list.push_back(simulation); }
  simulation_* copySimulation(const simulation_& source) override {
    simulation_* copy = source.clone();
    alive.insert(copy);
    ++copies;
    return copy;
  }
  void destroySimulation(simulation_* simulation) override { destroy(simulation); }
  RunMemoryEstimate runBytes(const simulation_& source) const override {
    return estimateRunBytes(source, runtime, false);
  }
  double runThreadsBytes(std::size_t workerThreads) const override { return threadBytes * workerThreads; }
  // The machine's memory stays out of the tests unless one sets it.
  Platform::MemoryRoom memoryRoom() const override { return {available, addressSpace}; }

  // Exactly the listed simulations exist.
  bool onlyListedAlive() const { return alive == std::set<simulation_*>(list.begin(), list.end()); }

  std::vector<simulation_*> list;
  std::set<simulation_*> alive;
  int copies = 0;
  std::optional<std::uint64_t> available;
  std::optional<std::uint64_t> addressSpace;
  double threadBytes = 0.0;
  OptionsRuntime runtime;

 private:
  void destroy(simulation_* simulation) {
    if (alive.erase(simulation) != 1) throw std::logic_error("destroyed a simulation that does not exist");
    delete simulation;
  }
};

// The parts of the executer RANGE needs: entries, SET and RANGE; a SIM is only
// read ahead by the RANGE before it.
class RangeRunner : public QuivexScriptCommandRunner {
 public:
  explicit RangeRunner(TrackedSimulations& simulations, std::vector<SimulationEntry>& entries)
      : simulations_(simulations), entries_(entries) {}
  void operator()(const QuivexScriptCommandSet& c) override {
    for (auto& entry : entries_) (*c.setter)(&entry.simulation->data().inForceOptions(), c.value);
  }
  void operator()(const QuivexScriptCommandRangeMulti& c) override { executeScriptRange(c, entries_, simulations_); }
  void operator()(const QuivexScriptCommandLoad&) override { unused(); }
  void operator()(const QuivexScriptCommandSim&) override {}
  void operator()(const QuivexScriptCommandExport&) override { unused(); }
  void operator()(const QuivexScriptCommandDataAnalyse&) override { unused(); }
  void operator()(const QuivexScriptCommandAddScanPoint&) override { unused(); }
  void operator()(const QuivexScriptCommandImportScanPoint&) override { unused(); }
  void operator()(const QuivexScriptCommandEraseAllScanPoint&) override { unused(); }

 private:
  [[noreturn]] static void unused() { throw std::logic_error("not used by these tests"); }
  TrackedSimulations& simulations_;
  std::vector<SimulationEntry>& entries_;
};

class RangeExecutionTest : public ::testing::Test {
 protected:
  // A simulation as LOAD leaves it: listed, with an entry, "Sphere_0" and "Box_0"
  // in its sample, energy 15 in force and in the defined options.
  simulation_* load(const std::string& path, bool withObjects = true) {
    simulation_* simulation = simulations_.adopt(newSimulationHandle(nullptr, &script_test::plainCreator()));
    if (withObjects) script_test::giveSphereAndBox(*simulation);
    simulation->data().inForceOptions().microscope.beamEnergy = 15;
    simulation->data().definedOptions().microscope.beamEnergy = 15;
    simulation->setFileName(path);
    entries_.emplace_back(simulation, path);
    return simulation;
  }

  bool run(const std::string& script) {
    QuivexScriptNameTables tables;
    tables.setOptions = scriptSetOptionTable();
    tables.rangeOptions = scriptRangeOptionTable();
    tables.rangeSampleOptions = scriptRangeSampleTable();
    QuivexScriptParser parser(std::make_unique<RangeRunner>(simulations_, entries_), std::move(tables), out_, err_);
    return parser.parse(script);
  }

  // Each entry's value of ranger k.
  std::vector<double> rangedValues(std::size_t k) const {
    std::vector<double> values;
    for (const auto& entry : entries_) {
      double value = 0;
      entry.rangers.at(k)->getValue(entry.simulation, value);
      values.push_back(value);
    }
    return values;
  }

  std::vector<double> energies() const {
    std::vector<double> values;
    for (const auto& entry : entries_) values.push_back(entry.simulation->data().inForceOptions().microscope.beamEnergy);
    return values;
  }

  // The entries list the simulator's simulations, in the same order, and nothing
  // else is alive.
  void expectConsistent() const {
    ASSERT_EQ(entries_.size(), simulations_.list.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) EXPECT_EQ(entries_[i].simulation, simulations_.list[i]) << i;
    EXPECT_TRUE(simulations_.onlyListedAlive());
  }

  // Runs the script over one new entry holding a copy of source, counting the copies
  // made from here on; what it printed is in out_.
  bool runOverACopyOf(const simulation_& source, const std::string& script) {
    entries_.emplace_back(simulations_.adopt(source.clone()), "A.sim");
    simulations_.copies = 0;
    out_.str("");
    return run(script);
  }

  // The same, then every entry and simulation goes, for the next case.
  void expectConsistentAndForget() {
    expectConsistent();
    entries_.clear();
    for (simulation_* simulation : simulations_.takeSimulations()) simulations_.destroySimulation(simulation);
  }

  CapturedLog log_;
  TrackedSimulations simulations_;
  std::vector<SimulationEntry> entries_;
  std::ostringstream out_, err_;
};

TEST_F(RangeExecutionTest, RangesOfOneCommandAdvanceTogetherAndStopAtTheShortest) {
  simulation_* loaded = load("base.sim");
  ASSERT_TRUE(run("RANGE ENERGY 10 30 10 && RANGE Beam_Radius 1 2 1;")) << out_.str();
  expectConsistent();
  EXPECT_EQ(rangedValues(0), (std::vector<double>{10, 20}));
  EXPECT_EQ(rangedValues(1), (std::vector<double>{1, 2}));
  EXPECT_EQ(simulations_.alive.count(loaded), 0u) << "the loaded simulation is replaced";
  // The last round makes a copy, finds a range ended and throws it away.
  EXPECT_EQ(simulations_.copies, 3);
  for (const auto& entry : entries_) {
    EXPECT_EQ(entry.path, "base.sim");
    EXPECT_EQ(entry.simulation->getFileName(), "base.sim");
    EXPECT_EQ(entry.simulation->data().definedOptions().microscope.beamEnergy, 15) << "only in-force fields are ranged";
  }
}

TEST_F(RangeExecutionTest, SuccessiveCommandsMultiplyInEntryOrder) {
  load("A.sim");
  load("B.sim");
  ASSERT_TRUE(run("RANGE ENERGY 10 30 10; RANGE Beam_Radius 1 2 1;")) << out_.str();
  expectConsistent();
  ASSERT_EQ(entries_.size(), 12u);
  std::vector<std::string> seen;
  for (const auto& entry : entries_) {
    const auto& microscope = entry.simulation->data().inForceOptions().microscope;
    seen.push_back(entry.path + " " + std::to_string(int(microscope.beamEnergy)) + " " +
                   std::to_string(int(microscope.beamRadius)));
  }
  const std::vector<std::string> expected = {"A.sim 10 1", "A.sim 10 2", "A.sim 20 1", "A.sim 20 2",
                                             "A.sim 30 1", "A.sim 30 2", "B.sim 10 1", "B.sim 10 2",
                                             "B.sim 20 1", "B.sim 20 2", "B.sim 30 1", "B.sim 30 2"};
  EXPECT_EQ(seen, expected);
  // Each entry keeps the rangers that made it: the earlier command's first.
  for (const auto& entry : entries_) EXPECT_EQ(entry.rangers.size(), 2u);
}

TEST_F(RangeExecutionTest, RangesWithoutValuesOrWithTooManyCopiesAreRefusedBeforeAnyCopy) {
  const char* const noCopy = ": the range gives no copy: ";
  const struct {
    const char* script;
    std::string message;  // empty: the command runs
  } cases[] = {
      {"RANGE ENERGY 1 2 0;", std::string("RANGE ENERGY") + noCopy + "its step is 0 (a step must not be 0)"},
      {"RANGE ENERGY 1 10 (-1);", std::string("RANGE ENERGY") + noCopy +
                                    "its step -1 leads away from the end (from 1 up to 10 a step must be positive)"},
      {"RANGE ENERGY 2 1 1;", std::string("RANGE ENERGY") + noCopy +
                                  "its step 1 leads away from the end (from 2 down to 1 a step must be negative)"},
      {"RANGE_SAMPLE RADIUS Sphere_0 1 2 0;",
       std::string("RANGE_SAMPLE RADIUS") + noCopy + "its step is 0 (a step must not be 0)"},
      // The copies of both entries count: 2 x 60 000.
      {"RANGE max_secondary_order 1 60000 1;",
       "RANGE max_secondary_order: the command would make 120000 copies (at most 100000 are allowed)"},
      {"RANGE ENERGY 1 10 0.00001;", "RANGE ENERGY: the command would make 1800002 copies (at most 100000 are allowed)"},
      {"RANGE ENERGY 1 10 1e-9;",
       "RANGE ENERGY: the command would make more than 10000000 copies (at most 100000 are allowed)"},
      // Ranges of one command advance together: the shortest decides, and only the
      // values the copies take are walked.
      {"RANGE ENERGY 1 10 1e-12 && RANGE max_secondary_order 1 3 1;", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    load("A.sim");
    load("B.sim");
    simulations_.copies = 0;
    out_.str("");
    EXPECT_EQ(run(c.script), c.message.empty()) << out_.str();
    EXPECT_EQ(out_.str(), c.message.empty() ? "" : c.message + "\n");
    // 3 copies per entry kept, and the one that found the shortest range at its end.
    EXPECT_EQ(simulations_.copies, c.message.empty() ? 8 : 0);
    expectConsistentAndForget();
  }
}

// A code is a whole number of its set: a range over codes whose begin, end or step has
// a fraction is refused before any copy, naming that number (0 to 1 by 0.5 gave codes
// 0, 0, 1, 1). A count still takes the truncation of what is written.
TEST_F(RangeExecutionTest, ARangeOfCodesWithAFractionIsRefusedBeforeAnyCopy) {
  const struct {
    const char* script;
    std::string message;  // empty: the command runs
  } cases[] = {
      {"RANGE FGenerateSecondary 0 1 0.5;",
       "RANGE FGenerateSecondary: Invalid option generateSecondaryElectrons: 0.5 (allowed 0 or 1)"},
      {"RANGE FPartialCross 0.5 2 1;",
       "RANGE FPartialCross: Invalid option partialCrossSectionModel: 0.5 (allowed 0 to 5)"},
      {"RANGE FRan 2 (-0.5) (-1);", "RANGE FRan: Invalid option randomNumberGenerator: -0.5 (allowed 0 to 3)"},
      {"RANGE max_secondary_order 1.5 3 1;", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    load("A.sim");
    simulations_.copies = 0;
    out_.str("");
    EXPECT_EQ(run(c.script), c.message.empty()) << out_.str();
    EXPECT_EQ(out_.str(), c.message.empty() ? "" : c.message + "\n");
    EXPECT_EQ(simulations_.copies, c.message.empty() ? 4 : 0);  // with the one that finds the end
    expectConsistentAndForget();
  }
}

TEST_F(RangeExecutionTest, AnErrorAtALaterEntryStopsTheCommandBeforeAnyCopy) {
  load("base.sim");
  load("nosphere.sim", false);
  EXPECT_FALSE(run("RANGE_SAMPLE RADIUS Sphere_0 20 30 10;"));
  EXPECT_EQ(out_.str(), "RANGE_SAMPLE RADIUS: the sample holds no object named \"Sphere_0\"\n");
  EXPECT_EQ(simulations_.copies, 0);
  EXPECT_TRUE(entries_.empty());
  expectConsistent();
}

TEST_F(RangeExecutionTest, StepZeroOnAnObjectWithoutRadiusIsRefusedWritingNothing) {
  load("base.sim");
  EXPECT_FALSE(run("RANGE_SAMPLE RADIUS Box_0 1 2 0;"));
  EXPECT_EQ(out_.str(), "RANGE_SAMPLE RADIUS: the range gives no copy: its step is 0 (a step must not be 0)\n");
  EXPECT_TRUE(entries_.empty());
  expectConsistent();
}

// A copy is counted for what it holds, here a sample tree of some 10 000 triangles, and
// copies that would not fit are refused before the first, against the memory
// available and against what one command may take.
TEST_F(RangeExecutionTest, CopiesTooLargeForTheMemoryAreRefusedBeforeAnyCopyNamingCountAndSize) {
  const script_test::SimulationPtr source = script_test::newTestSimulation();
  source->data().inForceOptions().microscope.beamEnergy = 15;
  quivex_sample& sample = source->data().inForceSample();
  auto* sphere = new Sphere;
  sphere->radius = 100;
  sphere->divisionsTheta = 100;
  sphere->divisionsPhi = 50;
  script_test::putObject(sample, 0, sphere, "Sphere_0");
  ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  ASSERT_GT(sample.tree->triangleCount(), 5000u);
  const double each = simulations_.copyBytes(*source);
  EXPECT_GT(each, static_cast<double>(sample.tree->triangleCount() * sizeof(CTriangle) +
                                      sample.tree->countNodes() * sizeof(OctTreeNode)));

  const auto megabytes = [](double bytes) { return std::to_string(static_cast<long long>(bytes / 1048576.0)); };
  const auto refusal = [&](int copies, const std::string& most) {
    return "RANGE ENERGY: the " + std::to_string(copies) + " copies would need about " + megabytes(copies * each) +
           " MB of memory (about " + std::to_string(static_cast<long long>(each / 1024.0)) + " KB each), more than the " +
           most + "\n";
  };
  const std::uint64_t room = static_cast<std::uint64_t>(100 * each);
  const struct {
    std::optional<std::uint64_t> available;
    const char* script;
    std::string message;  // empty: the command runs
  } cases[] = {
      {room, "RANGE ENERGY 1 200 1;", refusal(200, megabytes(static_cast<double>(room)) + " MB available")},
      {room, "RANGE ENERGY 1 20 1;", ""},
      // The machine's room does not lift the ceiling of one command.
      {std::nullopt, "RANGE ENERGY 1 99000 1;", refusal(99000, "4096 MB one command may take")},
      {std::uint64_t(1) << 50, "RANGE ENERGY 1 99000 1;", refusal(99000, "4096 MB one command may take")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    simulations_.available = c.available;
    EXPECT_EQ(runOverACopyOf(*source, c.script), c.message.empty()) << out_.str();
    EXPECT_EQ(out_.str(), c.message);
    // 20 copies kept and the one that found the range at its end.
    EXPECT_EQ(simulations_.copies, c.message.empty() ? 21 : 0);
    expectConsistentAndForget();
  }
}

// A simulation at 15 keV whose runs fill an n^3 energy grid.
script_test::SimulationPtr gridSimulation(int32_t n) {
  script_test::SimulationPtr simulation = script_test::newTestSimulation();
  simulation_options& options = simulation->data().inForceOptions();
  options.microscope.beamEnergy = 15;
  for (int32_t& divisions : options.distributions.cartesianDivisions) divisions = n;
  return simulation;
}

// A simulation with a 200^3 energy grid copies in a few kilobytes, but each run a SIM
// keeps holds two matrices of that grid (128 MB): the command counts them for every
// copy when a SIM after it keeps its results, for one run when SIM DELETE frees them,
// and not at all without a SIM before the next RANGE.
TEST_F(RangeExecutionTest, WhatTheRunsAfterTheCommandKeepCountsBeforeAnyCopy) {
  const script_test::SimulationPtr source = gridSimulation(200);
  const double grid = 2.0 * 8.0 * 200 * 200 * 200;
  EXPECT_LT(simulations_.copyBytes(*source), grid / 1000);
  EXPECT_GE(simulations_.runBytes(*source).kept, grid);
  EXPECT_LT(simulations_.runBytes(*source).kept, 1.1 * grid);

  const std::string kept = " MB for the results their runs keep), more than the 3072 MB available\n";
  const struct {
    const char* script;
    std::string refusedBy;  // empty: the commands run
    int copies;
  } cases[] = {
      {"RANGE ENERGY 1 40 1; SIM x_$(ranged_value1).qvx;", "RANGE ENERGY", 0},
      {"RANGE ENERGY 1 40 1; SIM DELETE a_$(ranged_value1).qvx; SIM b_$(ranged_value1).qvx;", "RANGE ENERGY", 0},
      {"RANGE ENERGY 1 40 1; SIM DELETE x_$(ranged_value1).qvx;", "", 41},
      {"RANGE ENERGY 1 40 1;", "", 41},
      {"RANGE ENERGY 1 20 1; SIM x_$(ranged_value1).qvx;", "", 21},
      // The second command's copies replace the first's: only they are run.
      {"RANGE ENERGY 1 40 1; RANGE Beam_Radius 1 1 1; SIM x_$(ranged_value1).qvx;", "RANGE Beam_Radius", 41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    simulations_.available = std::uint64_t(3) << 30;
    EXPECT_EQ(runOverACopyOf(*source, c.script), c.refusedBy.empty()) << out_.str();
    EXPECT_EQ(simulations_.copies, c.copies);
    if (!c.refusedBy.empty()) {
      EXPECT_EQ(out_.str().rfind(c.refusedBy + ": the 40 copies would need about ", 0), 0u) << out_.str();
      EXPECT_NE(out_.str().find(kept), std::string::npos) << out_.str();
    }
    expectConsistentAndForget();
  }
}

// Under an address-space limit the run's threads count too (their stacks and allocator
// arenas are mapped whether touched or not), against that limit only: one run of a
// 200^3 grid keeps 244 MB, and its worker maps 72 MB more.
TEST_F(RangeExecutionTest, TheThreadsOfTheRunCountAgainstTheAddressSpaceLimitOnly) {
  const script_test::SimulationPtr source = gridSimulation(200);
  constexpr std::uint64_t MB = 1024 * 1024;
  const double copy = simulations_.copyBytes(*source);
  const RunMemoryEstimate oneRun = simulations_.runBytes(*source);
  ASSERT_EQ(oneRun.workerThreads, 1u);
  // The worker's 72 MB and 4 MB for what the run maps besides.
  const double space = 8 * copy + oneRun.kept + oneRun.working + 76.0 * MB;
  const struct {
    const char* script;
    std::optional<std::uint64_t> memory, addressSpace;
    std::string refusal;  // empty: the command runs
  } cases[] = {
      {"RANGE ENERGY 1 8 1; SIM DELETE x_$(ranged_value1).qvx;", 300 * MB, std::nullopt, ""},
      {"RANGE ENERGY 1 8 1; SIM DELETE x_$(ranged_value1).qvx;", 300 * MB, 400 * MB, ""},
      {"RANGE ENERGY 1 8 1; SIM DELETE x_$(ranged_value1).qvx;", std::nullopt, 300 * MB,
       "RANGE ENERGY: the 8 copies would need about " + megabytesText(space) + " of address space (about " +
           std::to_string(static_cast<long long>(copy / 1024)) + " KB each, about " +
           megabytesText(oneRun.kept + oneRun.working) +
           " for the results of one run at a time and about 76 MB for the stacks and allocator arenas of its threads), "
           "more than the 300 MB left under the process's address-space limit (ulimit -v)\n"},
      // Without a run nothing but the copies counts.
      {"RANGE ENERGY 1 8 1;", std::nullopt, 1 * MB, ""},
  };
  simulations_.threadBytes = 72.0 * MB;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    simulations_.available = c.memory;
    simulations_.addressSpace = c.addressSpace;
    EXPECT_EQ(runOverACopyOf(*source, c.script), c.refusal.empty()) << out_.str();
    EXPECT_EQ(out_.str(), c.refusal);
    EXPECT_EQ(simulations_.copies, c.refusal.empty() ? 9 : 0);
    expectConsistentAndForget();
  }
}

}  // namespace
