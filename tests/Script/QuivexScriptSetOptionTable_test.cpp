/*
 * Checks the table that maps each SET name of the script language to a setter on
 * simulation_options. Each case parses script text with tables holding only that table, runs the
 * parsed record's setter on a copy of default options, and compares the serialized options block
 * against a copy edited by hand, so a stray write to any other field shows. Refused values must
 * throw QuivexScriptError with an exact message and leave the block unchanged. Further tests pin
 * the double-to-int and double-to-float conversions and show, through a command runner, that a
 * refused SET stops a whole script.
 */
#include "Script/QuivexScriptSetOptionTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "Options/simulation_options_rw.h"
#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptParser.h"
#include "Script/QuivexScriptSyntax.h"
#include "Script/QuivexScriptValueConversion.h"
#include "ScriptTestTables.h"
#include "support/CapturedLog.h"
#include "support/TestProgramDir.h"

// simulation_options reads its groups' defaults files: keep them the test's own.
static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

// Only setOptions is filled and every other name table stays default-constructed, so these tests
// exercise SET alone.
QuivexScriptNameTables setTables() {
  QuivexScriptNameTables tables;
  tables.setOptions = scriptSetOptionTable();
  return tables;
}

// Serializes every field of options through simulation_options_rw::write, so two option sets can
// be compared as one string.
std::string optionsBlock(const simulation_options& options) {
  std::ostringstream out;
  simulation_options_rw::write(options, out);
  return out.str();
}

// "same" when equal, else where the two options blocks first differ (the blocks
// themselves are long binary strings, unreadable in a failure message).
std::string blockDifference(const simulation_options& actual, const simulation_options& expected) {
  const std::string a = optionsBlock(actual), b = optionsBlock(expected);
  if (a == b) return "same";
  // Scans to the first unequal byte; if one block is a prefix of the other, at stops at the
  // shorter size. Example: blocks "abc" and "abd" give offset 2.
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "blocks of " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + " bytes differ from offset " +
         std::to_string(at);
}

// Parses one SET command with the real table and applies it to options.
void parseAndSet(const std::string& script, simulation_options& options) {
  // Parser messages are kept only to print them when parsing fails.
  std::ostringstream messages;
  const QuivexScriptSyntaxResult syntax = parseScriptText(script, setTables(), messages);
  // These ASSERTs return from this helper only, and the calling test keeps running with options
  // unchanged; std::get throws std::bad_variant_access if the one command is not a SET.
  ASSERT_TRUE(syntax.parsed) << script << " -> " << messages.str();
  ASSERT_EQ(syntax.commands.size(), 1u) << script;
  const auto& record = std::get<QuivexScriptCommandSet>(syntax.commands[0]);
  // The setter receives a pointer to the options and the parsed double, and may throw
  // QuivexScriptError when it refuses the value.
  ASSERT_TRUE(record.setter) << script;
  (*record.setter)(&options, record.value);
}

}  // namespace

// Besides the order, each entry must carry a non-null setter, and the table must hold exactly the
// names of script_test::setNames, no more and no fewer.
TEST(QuivexScriptSetOptionTable, HoldsTheLanguageNamesInAlphabeticalOrder) {
  const auto table = scriptSetOptionTable();
  std::vector<std::string> names;
  for (const auto& entry : table) {
    names.push_back(entry.first);
    EXPECT_TRUE(entry.second) << entry.first;
  }
  std::vector<std::string> expected = script_test::setNames();
  // std::sort compares bytes, so every upper-case initial sorts before a lower-case one:
  // "TRANSMITTED_ANGLE_MIN" comes before "max_secondary_order".
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

// Every name writes its own field, converted to the field's type, and nothing
// else: the whole options block equals the block of a copy edited by hand.
TEST(QuivexScriptSetOptionTable, ParsedSetRecordsWriteTheirFieldOnly) {
  // Each case pairs one script with the edit it must amount to; for the int field
  // Trajectories_Number, 2e3 becomes 2000 and 2.9 truncates to 2, and scanPtDist's 0.1 lands in a
  // float field.
  const struct {
    const char* script;
    std::function<void(simulation_options&)> expectedEdit;
  } cases[] = {
      // OptionsMicroscope
      {"SET ENERGY 20;", [](simulation_options& o) { o.microscope.beamEnergy = 20.0; }},
      {"SET FGenerateSecondary 1;", [](simulation_options& o) { o.microscope.generateSecondaryElectrons = 1; }},
      {"SET Beam_Radius 2.5e-1;", [](simulation_options& o) { o.microscope.beamRadius = 0.25; }},
      {"SET Beam_Semi_Angle 0.01;", [](simulation_options& o) { o.microscope.beamSemiAngle = 0.01; }},
      {"SET Trajectories_Number 2e3;", [](simulation_options& o) { o.microscope.electronCount = 2000; }},
      {"SET Trajectories_Number 2.9;", [](simulation_options& o) { o.microscope.electronCount = 2; }},
      {"SET scanPtDist 0.1;", [](simulation_options& o) { o.microscope.scanPointSpacing = 0.1f; }},
      {"SET scanning_mode 2;", [](simulation_options& o) { o.microscope.scanningMode = 2; }},
      // OptionsADFSet: no check against the other bound, which the script may set later
      {"SET TRANSMITTED_ANGLE_MAX 1.25;", [](simulation_options& o) { o.adf.maxAngle = 1.25; }},
      {"SET TRANSMITTED_ANGLE_MIN 0.75;", [](simulation_options& o) { o.adf.minAngle = 0.75; }},
      // OptionsPhysicModel
      {"SET Residual_Energy_Loss 0.125;", [](simulation_options& o) { o.physicModel.residualEnergyLoss = 0.125; }},
      {"SET max_secondary_order 7;", [](simulation_options& o) { o.physicModel.maxSecondaryOrder = 7; }},
      {"SET Min_Energy_Nosec 0.07;", [](simulation_options& o) { o.physicModel.minimumElectronEnergy = 0.07; }},
      {"SET Min_Energy_With_Sec 0.006;",
       [](simulation_options& o) { o.physicModel.minimumElectronEnergyMonsel = 0.006; }},
      {"SET Min_Gen_Secondary_Energy 0.003;",
       [](simulation_options& o) { o.physicModel.minimumSecondaryEnergy = 0.003; }},
      {"SET FRan 2;", [](simulation_options& o) { o.physicModel.randomNumberGenerator = 2; }},
      {"SET FDeds 3;", [](simulation_options& o) { o.physicModel.energyLossModel = 3; }},
      {"SET FTotalCross 4;", [](simulation_options& o) { o.physicModel.totalCrossSectionModel = 4; }},
      {"SET FPartialCross 5;", [](simulation_options& o) { o.physicModel.partialCrossSectionModel = 5; }},
      {"SET FSecIon 4;", [](simulation_options& o) { o.physicModel.xrayIonisationModel = 4; }},
      {"SET FPotMoy 2;", [](simulation_options& o) { o.physicModel.ionisationPotentialModel = 2; }},
      // No boundary after a name or keyword; the longest name wins.
      {"SETENERGY5;", [](simulation_options& o) { o.microscope.beamEnergy = 5.0; }},
      {"SET Min_Energy_With_Sec\n.5;", [](simulation_options& o) { o.physicModel.minimumElectronEnergyMonsel = 0.5; }},
  };
  // A default-constructed options set is the base of every case, so each case starts from the same
  // defaults and cannot depend on another.
  const simulation_options original;
  for (const auto& c : cases) {
    simulation_options set = original;
    parseAndSet(c.script, set);
    simulation_options expected = original;
    c.expectedEdit(expected);
    // Guards the test itself: a value equal to the default would let the next comparison pass even
    // if the setter wrote nothing.
    EXPECT_NE(blockDifference(expected, original), "same") << c.script << ": pick a value that changes the field";
    // Comparing whole blocks catches a setter that writes the wrong field or a second one, not
    // only a wrong value.
    EXPECT_EQ(blockDifference(set, expected), "same") << c.script;
  }
}

// A value an int field cannot hold, or one outside the field's own range (one per
// kind of limit): the field keeps its value and the message names the command,
// the field, the value and what is allowed.
TEST(QuivexScriptSetOptionTable, RefusedValuesLeaveTheFieldAndSayWhy) {
  // message is the exact what() text: the command as written, then either the integer-range text
  // or the field's own range check with its allowed range.
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"SET FRan 1e12;", "SET FRan: value out of range for an integer option: 1e+12"},
      {"SET Trajectories_Number 2147483648;",
       "SET Trajectories_Number: value out of range for an integer option: 2.14748e+09"},
      {"SET FPotMoy -inf;", "SET FPotMoy: value out of range for an integer option: -inf"},
      {"SET max_secondary_order nan;", "SET max_secondary_order: value out of range for an integer option: nan"},
      {"SET ENERGY -20;", "SET ENERGY: Invalid option beamEnergy: -20 keV (allowed above 0 up to 500 keV)"},
      {"SET ENERGY 0;", "SET ENERGY: Invalid option beamEnergy: 0 keV (allowed above 0 up to 500 keV)"},
      {"SET ENERGY nan;", "SET ENERGY: Invalid option beamEnergy: not a finite number"},
      {"SET scanPtDist 1e300;", "SET scanPtDist: Invalid option scanPointSpacing: not a finite number"},
      {"SET scanPtDist -1;", "SET scanPtDist: Invalid option scanPointSpacing: -1 nm (allowed 0 to 1000000000 nm)"},
      {"SET Beam_Radius -Infinity;", "SET Beam_Radius: Invalid option beamRadius: not a finite number"},
      {"SET Trajectories_Number 0;",
       "SET Trajectories_Number: Invalid option electronCount: 0 (allowed 1 to 1000000000)"},
      {"SET FRan -2;", "SET FRan: Invalid option randomNumberGenerator: -2 (allowed 0 to 3)"},
      // A code is a whole number of its set, judged as written: each of these truncates
      // to a code (a count, 2.9 electrons above, takes the truncation).
      {"SET FGenerateSecondary 1.9;",
       "SET FGenerateSecondary: Invalid option generateSecondaryElectrons: 1.9 (allowed 0 or 1)"},
      {"SET scanning_mode 2.5;", "SET scanning_mode: Invalid option scanningMode: 2.5 (allowed 0 to 2)"},
      {"SET FRan -0.5;", "SET FRan: Invalid option randomNumberGenerator: -0.5 (allowed 0 to 3)"},
      {"SET FRan 2.9;", "SET FRan: Invalid option randomNumberGenerator: 2.9 (allowed 0 to 3)"},
      {"SET TRANSMITTED_ANGLE_MIN -0.1;",
       "SET TRANSMITTED_ANGLE_MIN: Invalid option minAngle: -0.1 rad (allowed 0 to 1.570796327 rad)"},
      {"SET Min_Energy_Nosec 0;",
       "SET Min_Energy_Nosec: Invalid option minimumElectronEnergy: 0 keV (allowed above 0 keV)"},
  };
  const simulation_options original;
  for (const auto& c : cases) {
    simulation_options options = original;
    // parseAndSet must throw QuivexScriptError; reaching the next line means the value was
    // accepted.
    try {
      parseAndSet(c.script, options);
      ADD_FAILURE() << c.script << " was accepted";
    } catch (const QuivexScriptError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    // Checked whether or not the throw came: a refusal must leave every field, the named one
    // included, as it was.
    EXPECT_EQ(blockDifference(options, original), "same") << c.script;
  }
}

TEST(QuivexScriptValueConversion, IntTruncatesTowardZeroWithinTheIntRange) {
  const struct {
    double value;
    int expected;
  } accepted[] = {{2.9, 2}, {-2.9, -2}, {-0.5, 0}, {2147483647.9, INT_MAX}, {-2147483648.9, INT_MIN}, {1e3, 1000}};
  for (const auto& c : accepted) EXPECT_EQ(convertScriptValueToInt(c.value), c.expected) << c.value;

  // NaN and both infinities have no truncation and are refused like overflow.
  const double rejected[] = {2147483648.0,
                             -2147483649.0,
                             1e300,
                             std::nan(""),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
  for (double value : rejected) {
    EXPECT_THROW(convertScriptValueToInt(value), QuivexScriptError) << value;
  }
  // The value is printed with six significant digits, so 2147483648 shows as 2.14748e+09 in the
  // SET message above.
  EXPECT_EQ(scriptIntRangeErrorText(1e12), "value out of range for an integer option: 1e+12");
}

// Float conversion rounds to nearest with ties to even and turns values past the float range into
// signed infinity instead of throwing, unlike the int conversion.
TEST(QuivexScriptValueConversion, FloatRoundsToNearestAndOverflowsToInfinity) {
  const double largestFloat = static_cast<double>(FLT_MAX);
  // The float spacing just below 2^128 is 2^104, so 2^103 is half the gap between FLT_MAX and
  // 2^128.
  const double halfLastStep = std::ldexp(1.0, 103);
  // FLT_MAX plus a quarter step (2^102) is nearer FLT_MAX and rounds down; plus exactly half a
  // step is a tie, and since FLT_MAX's last mantissa bit is odd the tie rounds up to 2^128, which
  // overflows to infinity. 1e-50 lies below the smallest float subnormal and becomes 0.
  const struct {
    double value;
    float expected;
  } cases[] = {
      {0.1, 0.1f},
      {-0.1, -0.1f},
      {16777217.0, 16777216.0f},  // a tie between two floats goes to the even one
      {largestFloat, FLT_MAX},
      {largestFloat + halfLastStep / 2, FLT_MAX},
      {largestFloat + halfLastStep, std::numeric_limits<float>::infinity()},
      {-1e300, -std::numeric_limits<float>::infinity()},
      {1e-50, 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(convertScriptValueToFloat(c.value), c.expected) << c.value;
  // NaN comes through as NaN; EXPECT_EQ cannot check it because NaN compares unequal to itself.
  EXPECT_TRUE(std::isnan(convertScriptValueToFloat(std::nan(""))));
}

namespace {

// Applies SET records to one simulation's options, as the executer does per entry.
class OptionsRunner : public QuivexScriptCommandRunner {
 public:
  // Holds references, so the options and the counter must outlive the runner and the parser that
  // owns it.
  explicit OptionsRunner(simulation_options& options, int& others) : options_(options), others_(others) {}
  // Applies a SET as parseAndSet does, so a setter's refusal is thrown from inside parse.
  void operator()(const QuivexScriptCommandSet& c) override { (*c.setter)(&options_, c.value); }
  // Every non-SET command only bumps the counter, letting a test see whether any command after a
  // failing SET ran.
  void operator()(const QuivexScriptCommandLoad&) override { ++others_; }
  void operator()(const QuivexScriptCommandSim&) override { ++others_; }
  void operator()(const QuivexScriptCommandExport&) override { ++others_; }
  void operator()(const QuivexScriptCommandRangeMulti&) override { ++others_; }
  void operator()(const QuivexScriptCommandDataAnalyse&) override { ++others_; }
  void operator()(const QuivexScriptCommandAddScanPoint&) override { ++others_; }
  void operator()(const QuivexScriptCommandImportScanPoint&) override { ++others_; }
  void operator()(const QuivexScriptCommandEraseAllScanPoint&) override { ++others_; }

 private:
  simulation_options& options_;
  int& others_;
};

}  // namespace

// The SIM at the end would raise others to 1 if execution went on past the refused SET.
TEST(QuivexScriptSetOptionTable, AnOutOfRangeSetEndsTheScriptAsAScriptError) {
  CapturedLog log;
  simulation_options options;
  int others = 0;
  std::ostringstream out, err;
  QuivexScriptParser parser(std::make_unique<OptionsRunner>(options, others), setTables(), out, err);

  // parse reports the script error by returning false instead of letting QuivexScriptError escape.
  EXPECT_FALSE(parser.parse("SET ENERGY 15; SET FRan 1e12; SET ENERGY 30; SIM a.qvx;"));
  // The message goes to out, the parser's first stream, and nothing goes to err.
  EXPECT_EQ(out.str(), "SET FRan: value out of range for an integer option: 1e+12\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(options.microscope.beamEnergy, 15.0);  // earlier effects stay, later commands do not run
  EXPECT_EQ(others, 0);
  // Exactly one captured log record carries the parser's tag, and the log also holds the message
  // text.
  EXPECT_EQ(log.find(1, "[QuivexScriptParser::parse]").size(), 1u) << log.contents();
  EXPECT_TRUE(log.holds("SET FRan: value out of range for an integer option: 1e+12"));
}
