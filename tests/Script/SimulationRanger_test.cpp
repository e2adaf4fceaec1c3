// Rangers: the value sequence in the field's own type, the fields the RANGE names
// write, ranges that could never end, and the sample-object rangers.

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "SampleObjects/SampleObjectSpheric.h"
#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptRangeTables.h"
#include "Script/QuivexScriptSetOptionTable.h"
#include "ScriptSimulationSupport.h"
#include "support/TestProgramDir.h"

// The reference binds during static initialisation, so useTestProgramDirectory runs before any
// test in this file does.
static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

using script_test::newTestSimulation;

// Looks a RANGE name up by exact match in the option table, which is built once on first use and
// kept for the program's life, so the returned reference stays valid; an unknown name throws a
// logic_error so a mistyped name in a test fails at once.
const SimulationRangerFactoryAny& rangeFactory(const std::string& name) {
  static const auto table = scriptRangeOptionTable();
  for (const auto& entry : table)
    if (entry.first == name) return *entry.second;
  throw std::logic_error("no RANGE name " + name);
}

// Same lookup as rangeFactory, but over the RANGE_SAMPLE table of sample-object rangers.
const SimulationSampleRangerFactoryAny& sampleFactory(const std::string& name) {
  static const auto table = scriptRangeSampleTable();
  for (const auto& entry : table)
    if (entry.first == name) return *entry.second;
  throw std::logic_error("no RANGE_SAMPLE name " + name);
}

// setRange can throw QuivexScriptError; the new ranger is then destroyed and the error reaches the
// test.
std::unique_ptr<SimulationRangerAny> optionRanger(const std::string& name, double begin, double end, double step) {
  auto ranger = rangeFactory(name).newRanger();
  ranger->setRange(begin, end, step);
  return ranger;
}

// Reads the ranger's field as a double, whatever the field's own type; value starts at 0.0 so the
// result is defined even if getValue leaves it alone.
double fieldValue(const SimulationRangerAny& ranger, simulation_& simulation) {
  double value = 0.0;
  ranger.getValue(&simulation, value);
  return value;
}

// Every value the ranger writes until it reports the end (with a guard so a
// range that never ends fails instead of hanging).
std::vector<double> sequenceOf(SimulationRangerAny& ranger, simulation_& simulation) {
  std::vector<double> values;
  while (values.size() < 1000 && ranger.applyNext(&simulation)) values.push_back(fieldValue(ranger, simulation));
  return values;
}

// One ranger name, the three setRange arguments, and every value the field should hold in order;
// an empty list means nothing is written at all.
struct SequenceCase {
  const char* name;
  double begin, end, step;
  std::vector<double> expected;
};

TEST(SimulationRangerTest, ValuesAccumulateInTheFieldsOwnType) {
  // The float steps are added in floats as the field would add them, so the expected values
  // compare exactly.
  const float f01 = 0.1f;
  const float f02 = f01 + f01;
  const float f03 = f02 + f01;
  // Int fields drop the fraction of each argument toward zero: 1.9 becomes 1, -1.9 becomes -1, and
  // a step of 0.5 becomes 0, which gives no values; a begin equal to the end gives that one value
  // whatever the step's sign, while a step of zero or of the wrong sign gives none. In the int
  // maximum case 2147483645 + 5 = 2147483650 exceeds 2147483647.
  const std::vector<SequenceCase> cases = {
      {"ENERGY", 1, 3, 1, {1, 2, 3}},
      {"ENERGY", 3, 1, -1, {3, 2, 1}},
      {"ENERGY", 1, 3, -1, {}},
      {"ENERGY", 1, 3, 0, {}},
      {"ENERGY", 2, 2, 5, {2}},
      {"ENERGY", 2, 2, -5, {2}},
      // 0.1 + 0.1 + 0.1 lies just above 0.3 in doubles: three values only.
      {"ENERGY", 0, 0.3, 0.1, {0, 0.1, 0.2}},
      // The same numbers in floats reach the float nearest 0.3: four values.
      {"scanPtDist", 0, 0.3, 0.1, {0, f01, f02, f03}},
      {"Trajectories_Number", 1.9, 4.2, 1, {1, 2, 3, 4}},
      {"Trajectories_Number", -1.9, 0, 1, {-1, 0}},
      {"Trajectories_Number", 1, 4, 0.5, {}},
      // The next sum would pass the int maximum: the range ends instead of wrapping.
      {"Trajectories_Number", 2147483640, 2147483647, 5, {2147483640, 2147483645}},
      // 16777216 + 1 is 16777216 in floats: the range ends instead of repeating.
      {"scanPtDist", 16777216, 16777300, 1, {16777216}},
  };
  for (const auto& c : cases) {
    // All cases run in one test, so the trace names the case that failed.
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.begin) + " " + std::to_string(c.end) + " " +
                 std::to_string(c.step));
    auto simulation = newTestSimulation();
    auto ranger = optionRanger(c.name, c.begin, c.end, c.step);
    // Read before ranging, so a case that expects no values can check the field was left as it
    // was.
    const double before = fieldValue(*ranger, *simulation);
    const auto values = sequenceOf(*ranger, *simulation);
    EXPECT_EQ(values, c.expected);
    if (c.expected.empty()) {
      EXPECT_EQ(fieldValue(*ranger, *simulation), before) << "nothing may be written";
    }
  }
}

// A step the field cannot add where the range has come to would end it short of its
// end, with fewer copies than it was written for: counting the values refuses it. A
// range whose next value would pass its end has simply ended.
TEST(SimulationRangerTest, ARangeWhoseValuesStopAdvancingIsRefusedWhenCounted) {
  // Builds the exact message a stuck range is refused with; the cases below compare it character
  // for character.
  const auto stops = [](const std::string& name, const char* at, const char* end, int bits, const char* step) {
    return "RANGE " + name + ": the range stops at " + at + ", short of its end " + end + ": the option, a " +
           std::to_string(bits) + "-bit floating-point number, holds " + at + " plus the step " + step +
           " as the same number (a larger step reaches the end)";
  };
  // Traces: 16777214 + 1 + 1 reaches 16777216 in floats and adding 1 again gives 16777216, short
  // of 16777218, so it is refused; 10 + 1e-300 is 10 in doubles; 16777217 is the float 16777216,
  // so that range is its begin alone; (16777300 - 16777216) / 2 = 42 steps plus the begin gives 43
  // values.
  const struct {
    const char* name;
    double begin, end, step;
    std::size_t count;
    std::string refusal;
  } cases[] = {
      {"scanPtDist", 16777214, 16777218, 1, 0, stops("scanPtDist", "16777216", "16777218", 32, "1")},
      {"ENERGY", 10, 11, 1e-300, 0, stops("ENERGY", "10", "11", 64, "1e-300")},
      {"ENERGY", 11, 10, -1e-300, 0, stops("ENERGY", "11", "10", 64, "-1e-300")},
      {"scanPtDist", 16777216, 16777216, 1, 1, ""},
      {"scanPtDist", 16777216, 16777217, 1, 1, ""},
      {"ENERGY", 10, 10, 1e-300, 1, ""},
      {"scanPtDist", 16777216, 16777300, 2, 43, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.begin) + " " + std::to_string(c.end));
    const auto ranger = optionRanger(c.name, c.begin, c.end, c.step);
    // Reaching the line after valueCount means nothing was thrown, so the case must expect no
    // refusal; a throw instead must carry exactly the expected refusal.
    try {
      EXPECT_EQ(ranger->valueCount(1000), c.count);
      EXPECT_EQ(c.refusal, "");
    } catch (const QuivexScriptError& error) {
      EXPECT_EQ(error.what(), c.refusal);
    }
  }
}

// Ten additions of 0.1 in doubles land just below 1, so the eleventh value still lies within the
// end and a twelfth would pass it.
TEST(SimulationRangerTest, TenthsUpToOneGiveElevenValuesEndingJustBelowOne) {
  auto simulation = newTestSimulation();
  auto ranger = optionRanger("ENERGY", 0, 1, 0.1);
  const auto values = sequenceOf(*ranger, *simulation);
  ASSERT_EQ(values.size(), 11u);
  EXPECT_LT(values.back(), 1.0);
  EXPECT_GT(values.back(), 0.99);
}

// Values 5 and 6 use up the range; beamEnergy is then set by hand so that any later write by the
// ranger would show, and a second false checks the end holds.
TEST(SimulationRangerTest, AnEndedRangeStaysEndedAndWritesNothing) {
  auto simulation = newTestSimulation();
  auto ranger = optionRanger("ENERGY", 5, 6, 1);
  EXPECT_TRUE(ranger->applyNext(simulation.get()));
  EXPECT_TRUE(ranger->applyNext(simulation.get()));
  simulation->data().inForceOptions().microscope.beamEnergy = 42;
  EXPECT_FALSE(ranger->applyNext(simulation.get()));
  EXPECT_FALSE(ranger->applyNext(simulation.get()));
  EXPECT_EQ(simulation->data().inForceOptions().microscope.beamEnergy, 42);
}

// Runs over every RANGE name, so a name added to the table is checked without changing this test.
TEST(SimulationRangerTest, EachNameWritesItsInForceFieldAndSetSharesIt) {
  const auto setTable = scriptSetOptionTable();
  for (const auto& entry : scriptRangeOptionTable()) {
    SCOPED_TRACE(entry.first);
    auto simulation = newTestSimulation();
    auto ranger = entry.second->newRanger();
    const double before = fieldValue(*ranger, *simulation);
    // Values the field does not hold yet, so a write that misses shows.
    const double ranged = std::floor(before) + 2, set = std::floor(before) + 1;
    // Begin equal to end yields exactly one value, then the range ends.
    ranger->setRange(ranged, ranged, 1);
    EXPECT_TRUE(ranger->applyNext(simulation.get()));
    EXPECT_EQ(fieldValue(*ranger, *simulation), ranged);
    EXPECT_FALSE(ranger->applyNext(simulation.get()));

    // Only names that the SET table also has are checked; the setter writes straight into the
    // in-force options.
    for (const auto& setter : setTable) {
      if (setter.first != entry.first) continue;
      (*setter.second)(&simulation->data().inForceOptions(), set);
      EXPECT_EQ(fieldValue(*ranger, *simulation), set) << "SET and RANGE must write the same field";
    }
    // The defined copy is what the user saved: rangers never touch it.
    simulation->data().inForceOptions() = simulation->data().definedOptions();
    EXPECT_EQ(fieldValue(*ranger, *simulation), before);
  }
  // No two names share a field: each keeps the value written into it last.
  auto simulation = newTestSimulation();
  const auto table = scriptRangeOptionTable();
  // Each name gets its own value 10 + i; if two names shared a field, the earlier one would read
  // back the later one's value.
  for (std::size_t i = 0; i < table.size(); ++i) table[i].second->newRanger()->setValue(simulation.get(), 10.0 + i);
  for (std::size_t i = 0; i < table.size(); ++i)
    EXPECT_EQ(fieldValue(*table[i].second->newRanger(), *simulation), 10.0 + i) << table[i].first;

  // Two names checked against the concrete fields they must write; 2.5 is exact in float, so the
  // float comparison is exact.
  auto zPlane = optionRanger("MICROSCOPE.Z_PLANE_POSITION", 12.5, 12.5, 1);
  EXPECT_TRUE(zPlane->applyNext(simulation.get()));
  EXPECT_EQ(simulation->data().inForceOptions().microscope.zPlanePosition, 12.5);
  auto dist = optionRanger("scanPtDist", 2.5, 2.5, 1);
  EXPECT_TRUE(dist->applyNext(simulation.get()));
  EXPECT_EQ(simulation->data().inForceOptions().microscope.scanPointSpacing, 2.5f);
}

// NaN or infinity in any argument, or values beyond the field's type (1e12 and -3e9 for int
// fields, 1e300 for a float field), must be refused by setRange itself; the message has to name
// the range and show the offending value.
TEST(SimulationRangerTest, RangesThatCouldNeverEndOrNotFitAreRefusedNamingTheRange) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct BadCase {
    const char* name;
    double begin, end, step;
    const char* value;
  };
  const std::vector<BadCase> cases = {
      {"ENERGY", 0, 1, nan, "nan"},          {"ENERGY", nan, 1, 1, "nan"},
      {"ENERGY", 0, nan, 1, "nan"},          {"ENERGY", -inf, 1, 1, "inf"},
      {"Beam_Radius", 0, inf, 1, "inf"},     {"FRan", 0, 1e12, 1e12, "1e+12"},
      {"Trajectories_Number", -3e9, 0, 1, "-3e+09"}, {"scanPtDist", 0, 1e300, 1, "1e+300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ranger = rangeFactory(c.name).newRanger();
    try {
      ranger->setRange(c.begin, c.end, c.step);
      // Reached only if setRange accepted a range it should have refused.
      ADD_FAILURE() << "no error";
    } catch (const QuivexScriptError& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find(std::string("RANGE ") + c.name + ":"), std::string::npos) << text;
      EXPECT_NE(text.find(c.value), std::string::npos) << text;
    }
  }
}

// A value outside the int range throws and leaves the field at 2; a value inside it is truncated
// toward zero, -1.9 to -1.
TEST(SimulationRangerTest, AnIntFieldRefusesAValueItCannotHold) {
  auto simulation = newTestSimulation();
  auto ranger = rangeFactory("FRan").newRanger();
  simulation->data().inForceOptions().physicModel.randomNumberGenerator = 2;
  EXPECT_THROW(ranger->setValue(simulation.get(), 1e12), QuivexScriptError);
  EXPECT_EQ(simulation->data().inForceOptions().physicModel.randomNumberGenerator, 2);
  ranger->setValue(simulation.get(), -1.9);
  EXPECT_EQ(simulation->data().inForceOptions().physicModel.randomNumberGenerator, -1);
}

// A setRange that throws leaves the ranger with its earlier range of 1 to 2, not a half-changed
// one.
TEST(SimulationRangerTest, AFailedRangeLeavesTheEarlierRangeInPlace) {
  auto simulation = newTestSimulation();
  auto ranger = optionRanger("ENERGY", 1, 2, 1);
  EXPECT_THROW(ranger->setRange(0, std::nan(""), 1), QuivexScriptError);
  EXPECT_EQ(sequenceOf(*ranger, *simulation), (std::vector<double>{1, 2}));
}

// The clone starts again at 10 after the original has written 10 and 20, and running it does not
// move the original, which still writes only 30.
TEST(SimulationRangerTest, AClonesStartsAgainAtBeginAndRunsOnItsOwn) {
  auto simulation = newTestSimulation();
  auto ranger = optionRanger("ENERGY", 10, 30, 10);
  EXPECT_TRUE(ranger->applyNext(simulation.get()));
  EXPECT_TRUE(ranger->applyNext(simulation.get()));
  auto copy = ranger->clone();
  EXPECT_EQ(sequenceOf(*copy, *simulation), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(sequenceOf(*ranger, *simulation), (std::vector<double>{30}));
}

// std::any_cast needs the exact stored type: the int field takes std::any(int), while ENERGY given
// ints throws bad_any_cast. The sample factory also takes the target positions first.
TEST(SimulationRangerTest, FactoriesFromValuesNeedTheRangersOwnType) {
  auto simulation = newTestSimulation();
  auto ranger = rangeFactory("Trajectories_Number").newRangerFromValues(std::any(2), std::any(3), std::any(1));
  EXPECT_EQ(sequenceOf(*ranger, *simulation), (std::vector<double>{2, 3}));
  EXPECT_THROW(rangeFactory("ENERGY").newRangerFromValues(std::any(1), std::any(2), std::any(1)),
               std::bad_any_cast);
  auto sample = sampleFactory("RADIUS").newRangerFromValues({0}, std::any(1.0), std::any(2.0), std::any(1.0));
  // The sample ranger is built before the objects exist; targets are looked up only when it runs.
  script_test::giveSphereAndBox(*simulation);
  EXPECT_EQ(sequenceOf(*sample, *simulation), (std::vector<double>{1, 2}));
}

// --- Sample objects ---

SampleObjectSpheric& sphereOf(simulation_& simulation) {
  // at() throws if position 0 is absent, and the reference dynamic_cast throws std::bad_cast if
  // that object is not a SampleObjectSpheric.
  return dynamic_cast<SampleObjectSpheric&>(*simulation.data().inForceSample().objects.at(0));
}
SampleObject& boxOf(simulation_& simulation) { return *simulation.data().inForceSample().objects.at(1); }

// Positions follow ascending id: id 2 "a" is at 0, id 7 "twin" at 1, id 9 "twin" at 2, so "twin"
// resolves to the first match, 1.
TEST(SimulationRangerTest, ObjectPositionsFollowIdOrderAndTheFirstOfTwoNamesWins) {
  quivex_sample sample;
  script_test::putObject(sample, 7, new Box, "twin");
  script_test::putObject(sample, 2, new Sphere, "a");
  script_test::putObject(sample, 9, new Sphere, "twin");
  EXPECT_EQ(sample.convertNameToId("a"), 0u);
  EXPECT_EQ(sample.convertNameToId("twin"), 1u);
  // Lookup is exact: no case folding, no trimming of spaces, no prefix match; each miss throws
  // out_of_range with the same fixed text.
  for (const char* absent : {"", "A", "twin ", "tw"}) {
    SCOPED_TRACE(absent);
    try {
      sample.convertNameToId(absent);
      ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& error) {
      EXPECT_STREQ(error.what(), "in quivex_sample::convertNameToId");
    }
  }
}

TEST(SimulationRangerTest, TranslationAndScaleRangeTheZOfEveryTarget) {
  auto simulation = newTestSimulation();
  script_test::giveSphereAndBox(*simulation);
  // With x and y set apart from z, the SCALE check below shows that only z is written: {2, 3, 4}
  // becomes {2, 3, 7}.
  boxOf(*simulation).scale = {2, 3, 4};
  auto translation = sampleFactory("TRANSLATION.z").newRanger();
  // The second setTargets call adds to the first instead of replacing it, since both objects move
  // below.
  translation->setTargets({0});
  translation->setTargets({1});
  translation->setRange(0, 10, 5);
  for (double z : {0.0, 5.0, 10.0}) {
    ASSERT_TRUE(translation->applyNext(simulation.get()));
    EXPECT_EQ(sphereOf(*simulation).translation.z, z);
    EXPECT_EQ(boxOf(*simulation).translation.z, z);
  }
  EXPECT_FALSE(translation->applyNext(simulation.get()));

  auto scale = sampleFactory("SCALE").newRanger();
  scale->setTargets({1});
  scale->setRange(7, 7, 1);
  ASSERT_TRUE(scale->applyNext(simulation.get()));
  EXPECT_EQ(boxOf(*simulation).scale, (Vector3{2, 3, 7}));
  // getValue reads back the z just written, so reading agrees with writing.
  EXPECT_EQ(fieldValue(*scale, *simulation), 7.0);
}

TEST(SimulationRangerTest, RadiusAndDivisionsNeedAnObjectWithARadius) {
  auto simulation = newTestSimulation();
  script_test::giveSphereAndBox(*simulation);
  auto radius = sampleFactory("RADIUS").newRanger();
  // The sphere is written first, then the box, which has no radius and makes the call throw.
  radius->setTargets({0, 1});  // the sphere, then the box
  radius->setRange(20, 30, 10);
  try {
    radius->applyNext(simulation.get());
    ADD_FAILURE() << "no error";
  } catch (const QuivexScriptError& error) {
    EXPECT_STREQ(error.what(), "ranged sample object cannot be ranged");
  }
  // The sphere, written before the box failed, keeps its value; the range moved on.
  EXPECT_EQ(sphereOf(*simulation).radius, 20.0);
  // The range already moved to 30, so this call writes 30 into the sphere before the box throws
  // again.
  EXPECT_THROW(radius->applyNext(simulation.get()), QuivexScriptError);
  EXPECT_EQ(sphereOf(*simulation).radius, 30.0);

  // Nothing is written with step 0, so nothing fails.
  auto idle = sampleFactory("RADIUS").newRanger();
  idle->setTargets({1});
  idle->setRange(1, 2, 0);
  EXPECT_FALSE(idle->applyNext(simulation.get()));

  // A position past the last object fails the same way, also when read.
  auto missing = sampleFactory("TRANSLATION.z").newRanger();
  // Position 2 lies past the two objects, so both writing and reading throw QuivexScriptError.
  missing->setTargets({2});
  missing->setRange(1, 1, 1);
  EXPECT_THROW(missing->applyNext(simulation.get()), QuivexScriptError);
  double out = 0;
  EXPECT_THROW(missing->getValue(simulation.get(), out), QuivexScriptError);

  auto divisions = sampleFactory("DIVTHETA").newRanger();
  divisions->setTargets({0});
  // The int field truncates 8.7 to 8; 1e10 does not fit an int, so it is refused and 8 stays.
  divisions->setRange(8.7, 8.7, 1);
  ASSERT_TRUE(divisions->applyNext(simulation.get()));
  EXPECT_EQ(sphereOf(*simulation).divisionsTheta, 8);
  EXPECT_THROW(divisions->setValue(simulation.get(), 1e10), QuivexScriptError);
  EXPECT_EQ(sphereOf(*simulation).divisionsTheta, 8);
}

TEST(SimulationRangerTest, ASampleRangerWithoutTargetsWritesNothing) {
  auto simulation = newTestSimulation();
  // With no targets set, even a valid range writes nothing and applyNext returns false at once.
  auto ranger = sampleFactory("TRANSLATION.z").newRanger();
  ranger->setRange(1, 2, 1);
  EXPECT_FALSE(ranger->applyNext(simulation.get()));
}

}  // namespace
