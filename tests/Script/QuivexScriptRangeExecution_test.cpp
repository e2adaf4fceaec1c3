// RANGE carried out over simulation entries: lockstep within a command, product
// across commands, tags read before the range, sample objects, and that nothing
// is left alive or listed wrongly, also when the command fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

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

  // Exactly the listed simulations exist.
  bool onlyListedAlive() const { return alive == std::set<simulation_*>(list.begin(), list.end()); }

  std::vector<simulation_*> list;
  std::set<simulation_*> alive;
  int copies = 0;

 private:
  void destroy(simulation_* simulation) {
    if (alive.erase(simulation) != 1) throw std::logic_error("destroyed a simulation that does not exist");
    delete simulation;
  }
};

// The parts of the executer RANGE needs: entries, SET and RANGE.
class RangeRunner : public QuivexScriptCommandRunner {
 public:
  explicit RangeRunner(TrackedSimulations& simulations, std::vector<SimulationEntry>& entries)
      : simulations_(simulations), entries_(entries) {}
  void operator()(const QuivexScriptCommandSet& c) override {
    for (auto& entry : entries_) (*c.setter)(&entry.simulation->data().inForceOptions(), c.value);
  }
  void operator()(const QuivexScriptCommandRangeMulti& c) override { executeScriptRange(c, entries_, simulations_); }
  void operator()(const QuivexScriptCommandLoad&) override { unused(); }
  void operator()(const QuivexScriptCommandSim&) override { unused(); }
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

TEST_F(RangeExecutionTest, ARangeWithoutValuesRemovesEveryEntryAndSimulation) {
  load("A.sim");
  load("B.sim");
  ASSERT_TRUE(run("RANGE ENERGY 1 2 0;")) << out_.str();
  EXPECT_TRUE(entries_.empty());
  expectConsistent();
  EXPECT_TRUE(out_.str().empty());
}

TEST_F(RangeExecutionTest, WithoutEntriesNothingHappens) {
  ASSERT_TRUE(run("RANGE ENERGY 1 2 1;")) << out_.str();
  EXPECT_TRUE(entries_.empty());
  EXPECT_EQ(simulations_.copies, 0);
}

TEST_F(RangeExecutionTest, TagsReadTheFieldBeforeTheRangeAndEachEntrysOwnValue) {
  load("base.sim");
  ASSERT_TRUE(run("RANGE ENERGY $(ranged_value1) $(ranged_value1)+10 5;")) << out_.str();
  EXPECT_EQ(energies(), (std::vector<double>{15, 20, 25}));

  // Each old entry's begin is its own value of the earlier range's field.
  ASSERT_TRUE(run("RANGE Beam_Radius $(ranged_value1) $(ranged_value1) 1;")) << out_.str();
  EXPECT_EQ(rangedValues(1), (std::vector<double>{15, 20, 25}));
  expectConsistent();
}

TEST_F(RangeExecutionTest, ATagReadsTheValueSetBeforeTheRange) {
  load("base.sim");
  ASSERT_TRUE(run("SET Trajectories_Number 1e3; RANGE Trajectories_Number $(current_value1) $(current_value1) 1;"))
      << out_.str();
  ASSERT_EQ(entries_.size(), 1u);
  EXPECT_EQ(rangedValues(0), (std::vector<double>{1000}));
}

TEST_F(RangeExecutionTest, TheStepIsEvaluatedFirst) {
  load("base.sim");
  EXPECT_FALSE(run("RANGE ENERGY $(current_value3) 10 $(sim_name);"));
  EXPECT_EQ(out_.str(), "bad tag or wrong context : sim_name");
  EXPECT_TRUE(entries_.empty());
  expectConsistent();
}

TEST_F(RangeExecutionTest, SampleRangesWriteEveryNamedObjectOfEachCopy) {
  load("base.sim");
  ASSERT_TRUE(run("RANGE_SAMPLE TRANSLATION.z Sphere_0,Box_0 0 10 5;")) << out_.str();
  expectConsistent();
  ASSERT_EQ(entries_.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& objects = entries_[i].simulation->data().inForceSample().objects;
    EXPECT_EQ(objects.at(0)->translation.z, 5.0 * i);
    EXPECT_EQ(objects.at(1)->translation.z, 5.0 * i);
    EXPECT_TRUE(entries_[i].simulation->data().definedSample().objects.empty()) << "the defined sample stays as loaded";
  }
}

// Lowest z of the in-force sample's triangles.
double lowestZ(simulation_& simulation) {
  std::vector<CTriangle*> triangles;
  simulation.data().inForceSample().tree->getTriangles(triangles);
  double lowest = 0;
  for (const CTriangle* t : triangles)
    for (const auto& p : {t->p0, t->p1, t->p2}) lowest = std::min(lowest, p.z);
  return lowest;
}

TEST_F(RangeExecutionTest, ARangedObjectTakesShapeWhenTheCopyIsPreparedForItsRun) {
  simulation_* loaded = load("base.sim");
  loaded->data().inForceSample().objects.erase(1);  // the sphere alone, above the beam
  loaded->data().inForceSample().objects.at(0)->translation = {0, 0, -1000};
  ASSERT_TRUE(run("RANGE_SAMPLE RADIUS Sphere_0 100 200 100;")) << out_.str();
  ASSERT_EQ(entries_.size(), 2u);
  std::vector<double> lowest;
  for (const auto& entry : entries_) {
    entry.simulation->data().inForcePositions = {{0, 0, 0}};
    entry.simulation->createScanPoints();
    lowest.push_back(lowestZ(*entry.simulation));
  }
  EXPECT_NEAR(lowest[0], -1100, 1);
  EXPECT_NEAR(lowest[1], -1200, 1);
}

struct FailingCase {
  const char* script;
  const char* message;
};

TEST_F(RangeExecutionTest, AFailedRangeReportsItAndFreesWhatItHeld) {
  const std::vector<FailingCase> cases = {
      {"RANGE ENERGY 0/0 1 1;", "RANGE ENERGY: the range begin is not a finite number: nan"},
      {"RANGE ENERGY 1 2 1/0;", "RANGE ENERGY: the range step is not a finite number: inf"},
      {"RANGE FRan 0 1e12 1e12;", "RANGE FRan: value out of range for an integer option: 1e+12"},
      {"RANGE_SAMPLE RADIUS Nothing_0 1 2 1;", "in quivex_sample::convertNameToId"},
      {"RANGE_SAMPLE RADIUS Box_0 1 2 1;", "ranged sample object cannot be ranged"},
      {"RANGE_SAMPLE DIVTHETA Sphere_0,Box_0 1 2 1;", "ranged sample object cannot be ranged"},
      // A value no run can use, wherever it lies in the sequence: no copy is made.
      {"RANGE ENERGY 20 (-20) (-10);",
       "RANGE ENERGY: Invalid option beamEnergy: 0 keV (allowed above 0 up to 500 keV)"},
      {"RANGE ENERGY 100 1e3 100;",
       "RANGE ENERGY: Invalid option beamEnergy: 600 keV (allowed above 0 up to 500 keV)"},
      {"RANGE ENERGY 10 20 10 && RANGE Trajectories_Number 2 (-2) (-2);",
       "RANGE Trajectories_Number: Invalid option electronCount: 0 (allowed 1 to 1000000000)"},
      {"RANGE TRANSMITTED_ANGLE_MAX 1 2 0.5;",
       "RANGE TRANSMITTED_ANGLE_MAX: Invalid option maxAngle: 2 rad (allowed 0 to 1.570796327 rad)"},
      {"RANGE_SAMPLE RADIUS Sphere_0 10 (-10) (-10);",
       "RANGE_SAMPLE RADIUS: Invalid radius of the sample object Sphere_0: 0 nm (allowed above 0 nm)"},
      {"RANGE_SAMPLE DIVTHETA Sphere_0 1 (-1) (-1);",
       "RANGE_SAMPLE DIVTHETA: Invalid divisionsTheta of the sample object Sphere_0: 0 (allowed 1 or more)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    entries_.clear();
    out_.str("");
    load("base.sim");
    const int copiesBefore = simulations_.copies;
    EXPECT_FALSE(run(std::string(c.script) + " RANGE ENERGY 1 1 1;"));
    EXPECT_EQ(out_.str(), c.message);
    EXPECT_EQ(simulations_.copies, copiesBefore);
    EXPECT_TRUE(entries_.empty());
    expectConsistent();
  }
}

// Every entry's ranges are made and checked before the first copy of any entry.
TEST_F(RangeExecutionTest, AnErrorAtALaterEntryStopsTheCommandBeforeAnyCopy) {
  load("base.sim");
  load("nosphere.sim", false);
  EXPECT_FALSE(run("RANGE_SAMPLE RADIUS Sphere_0 20 30 10;"));
  EXPECT_EQ(out_.str(), "in quivex_sample::convertNameToId");
  EXPECT_EQ(simulations_.copies, 0);
  EXPECT_TRUE(entries_.empty());
  expectConsistent();
}

TEST_F(RangeExecutionTest, StepZeroOnAnObjectWithoutRadiusWritesNothingAndRaisesNothing) {
  load("base.sim");
  ASSERT_TRUE(run("RANGE_SAMPLE RADIUS Box_0 1 2 0;")) << out_.str();
  EXPECT_TRUE(entries_.empty());
  expectConsistent();
}

}  // namespace
