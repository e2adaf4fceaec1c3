/*
 * Tests how script text is parsed and then evaluated against a SimulationEntry.
 * parseExpressionText and parseTaggedStringText report failures only as messages on a stream.
 * evaluateExpression and evaluateTaggedString then read tag values from the entry's path and
 * rangers, and throw QuivexScriptError when a tag has no value. The tests also cover how
 * SimulationEntry copies clone their rangers, and the parser's limit on parenthesis nesting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptEvaluation.h"
#include "Script/QuivexScriptSyntax.h"
#include "ScriptTestTables.h"

using namespace script_test;

namespace {

// The tags only test the entry's simulation for presence; this stands for one.
simulation_* someSimulation() {
  static char stand_in;
  return reinterpret_cast<simulation_*>(&stand_in);
}

// Each value becomes a FixedRanger in the given order, so ranged_value1 and current_value1 both
// read the first value and ranged_value2 reads the second.
SimulationEntry entryWith(const std::string& path, std::vector<double> rangerValues = {}) {
  SimulationEntry entry(someSimulation(), path);
  for (double value : rangerValues) entry.rangers.push_back(std::make_unique<FixedRanger>(value));
  return entry;
}

QuivexScriptTaggedString taggedString(const std::string& text) {
  QuivexScriptTaggedString result;
  std::ostringstream messages;
  // EXPECT_TRUE rather than ASSERT_TRUE, since gtest's ASSERT macros cannot be used in a function
  // that returns a value. A failed parse is reported and whatever the parser left in result is
  // returned.
  EXPECT_TRUE(parseTaggedStringText(text, result, messages)) << text << " -> " << messages.str();
  return result;
}

uncompiled_expression expression(const std::string& text) {
  uncompiled_expression result;
  std::ostringstream messages;
  EXPECT_TRUE(parseExpressionText(text, result, messages)) << text << " -> " << messages.str();
  return result;
}

// Only QuivexScriptError is caught. Any other exception escapes and fails the calling test, while
// a normal return yields "no error".
std::string scriptErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const QuivexScriptError& error) {
    return error.what();
  }
  return "no error";
}

}  // namespace

TEST(QuivexScriptEvaluation, ExpressionsFollowPrecedenceAndLeftToRightOrder) {
  // With rangers 0.5 and 20, "$(ranged_value2)/$(ranged_value1)-$(current_value1)" is 20/0.5-0.5 =
  // 39.5, and "-$(current_value2)+1" is -20+1 = -19.
  const SimulationEntry entry = entryWith("a.sim", {0.5, 20});
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"2+3*4", 14},      {"(2+3)*4", 20},     {"10-4-3", 3},    {"8/4/2", 1},       {"2--3", 5},
      {"--1", 1},         {"2*-3", -6},        {"-3", -3},       {"1 -2", -1},       {"-20 -40 -10", -70},
      {"2*(1+1)+1", 5},   {" ( ( 7 ) ) ", 7},  {"1-2*3+4", -1},  {"2*3-8/4", 4},     {"12/3*2", 8},
      {"\t1\n+\r\n2 ", 3}, {".5+5.", 5.5},     {"1e3/1E1", 100}, {"(-2)*(-3)", 6},
      {"$(ranged_value1)*4", 2},               {"-$(current_value2)+1", -19},
      {"($(current_value1)+0)*10", 5},         {"$(ranged_value2)/$(ranged_value1)-$(current_value1)", 39.5},
  };
  // EXPECT_DOUBLE_EQ tolerates a few units in the last place, so results such as 1e3/1E1 need not
  // be bit-exact.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(evaluateExpression(expression(c.text), entry), c.value) << c.text;

  // Division by zero is plain IEEE arithmetic rather than a script error, giving signed infinity,
  // which compares exactly with HUGE_VAL.
  EXPECT_EQ(evaluateExpression(expression("1/0"), entry), HUGE_VAL);
  EXPECT_EQ(evaluateExpression(expression("-1/0"), entry), -HUGE_VAL);
  // NaN never equals itself, so std::isnan is the only usable check here.
  EXPECT_TRUE(std::isnan(evaluateExpression(expression("0/0"), entry)));
  EXPECT_TRUE(std::isnan(evaluateExpression(expression("nan*2"), entry)));
}

TEST(QuivexScriptEvaluation, ExpressionSyntaxErrors) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      // Unary minus takes a number or a tag only.
      {"-(1+2)", R"~(Error! Expecting <basic term> here: "(1+2)")~"},
      {"2*)", R"~(Error! Expecting <factor> here: ")")~"},
      // The tag reader inside the factor skips the white space before it fails.
      {"2/ ", R"(Error! Expecting <factor> here: "")"},
      {"-(2)", R"~(Error! Expecting <basic term> here: "(2)")~"},
      {"$(foo)", R"~(Error! Expecting <symbols> here: "foo)")~"},
      {"$(sim_name", R"~(Error! Expecting ")" here: "")~"},
      // Neither "+" nor "-" expects anything: the expression ends before them.
      {"1+", ""},
      {"1 - ", ""},
      {"(1+2", ""},
      {"", ""},
  };
  // Every case must fail, and the stream must hold exactly the listed text. An empty expected
  // message means the parse failed without writing anything.
  for (const auto& c : cases) {
    uncompiled_expression result;
    std::ostringstream messages;
    EXPECT_FALSE(parseExpressionText(c.text, result, messages)) << c.text;
    EXPECT_EQ(messages.str(), c.message) << c.text;
  }
}

// The name drops only the last extension, so "run.old.sim" gives "run.old". A path with no folder
// gives "." as its path, and an empty path gives an empty path and name.
TEST(QuivexScriptEvaluation, TagValuesComeFromTheEntryPath) {
  const struct {
    const char* path;
    const char* text;
    const char* value;
  } cases[] = {
      {"C:\\data\\run.sim", "$(sim_path)\\out_$(sim_name).qvx", "C:\\data\\out_run.qvx"},
      {"run.old.sim", "$(sim_name)", "run.old"},
      {"data/noextension", "$(sim_name)", "noextension"},
      {"/tmp/batch/sub/d.sim", "$(sim_path)/r_$(sim_name).qvx", "/tmp/batch/sub/r_d.qvx"},
      {"./base.sim", "$(sim_path)/after_delete.sim", "./after_delete.sim"},
      {"base.sim", "[$(sim_path)]", "[.]"},
      {"a//b\\\\c.qvx", "$(sim_path)|$(sim_name)", "a//b|c"},
      {"/run.sim", "$(sim_path)|$(sim_name)", "/|run"},
      {"dir.v2/", "$(sim_path)|$(sim_name)", "dir.v2|"},
      {"", "$(sim_path)|$(sim_name)", "|"},
      // Tags written next to each other keep their written order.
      {"x/run.sim", "$(sim_name)$(sim_path)$(sim_name)", "runxrun"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(evaluateTaggedString(taggedString(c.text), entryWith(c.path)), c.value) << c.path << " " << c.text;
}

// Values are formatted like a default std::ostream insertion, with six significant digits: 1.0/3
// gives "0.333333", 1e6 gives "1e+06", and 0.1+0.2 gives "0.3".
TEST(QuivexScriptEvaluation, RangedValuesAreWrittenAsAStreamWritesThem) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.5, "0.5"},       {100, "100"},   {100000, "100000"}, {1000000, "1e+06"}, {1e-5, "1e-05"},
               {0.1 + 0.2, "0.3"}, {-20, "-20"},   {1.0 / 3, "0.333333"}, {2.5e-7, "2.5e-07"}};
  for (const auto& c : cases) {
    const SimulationEntry entry = entryWith("run.sim", {c.value});
    EXPECT_EQ(evaluateTaggedString(taggedString("out_$(ranged_value1).qvx"), entry),
              std::string("out_") + c.text + ".qvx");
  }
  const SimulationEntry three = entryWith("C:\\d\\run.sim", {10, 2, 3});
  EXPECT_EQ(evaluateTaggedString(
                taggedString("$(sim_path)/r_$(sim_name)_E$(ranged_value1)_R$(ranged_value2)_G$(ranged_value3).qvx"),
                three),
            "C:\\d/r_run_E10_R2_G3.qvx");
  EXPECT_EQ(evaluateTaggedString(taggedString("$(sim_name)$(ranged_value1)"), entryWith("run.sim", {0.5})), "run0.5");
}

// Two messages are expected. "could not find replacement" means the tag is allowed in this context
// but has no value. "bad tag or wrong context" means the tag kind is not allowed there:
// current_value in a tagged string, or sim_name and sim_path in an expression.
TEST(QuivexScriptEvaluation, TagsWithoutAValueRaiseScriptErrors) {
  const SimulationEntry oneRanger = entryWith("run.sim", {0.5});
  const SimulationEntry empty;  // what LOAD evaluates its path with
  const struct {
    // A reference member lets every case name one of the two local entries without copying its
    // rangers.
    const SimulationEntry& entry;
    const char* text;
    bool isExpression;
    const char* error;
  } cases[] = {
      {oneRanger, "$(ranged_value2)", false, "could not find replacement for tag $(ranged_value2)"},
      {oneRanger, "a$(ranged_value1)$(ranged_value3)", false, "could not find replacement for tag $(ranged_value3)"},
      {oneRanger, "$(current_value1)", false, "bad tag or wrong context : current_value1"},
      {oneRanger, "$(ranged_value2)+1", true, "could not find replacement for tag $(ranged_value2)"},
      {oneRanger, "$(current_value3)", true, "could not find replacement for tag $(current_value3)"},
      {oneRanger, "1+$(sim_name)", true, "bad tag or wrong context : sim_name"},
      {oneRanger, "$(sim_path)", true, "bad tag or wrong context : sim_path"},
      // Tags are read first, in written order, before any arithmetic.
      {oneRanger, "1/0*$(ranged_value3)+$(sim_name)", true, "could not find replacement for tag $(ranged_value3)"},
      {empty, "$(sim_name).sim", false, "could not find replacement for tag $(sim_name)"},
      {empty, "$(sim_path)", false, "could not find replacement for tag $(sim_path)"},
      {empty, "$(ranged_value1)", false, "could not find replacement for tag $(ranged_value1)"},
      {empty, "$(current_value1).sim", false, "bad tag or wrong context : current_value1"},
      {empty, "$(current_value2)", true, "could not find replacement for tag $(current_value2)"},
      {empty, "$(sim_name)", true, "bad tag or wrong context : sim_name"},
  };
  for (const auto& c : cases) {
    const std::string error = c.isExpression
                                  ? scriptErrorOf([&] { evaluateExpression(expression(c.text), c.entry); })
                                  : scriptErrorOf([&] { evaluateTaggedString(taggedString(c.text), c.entry); });
    EXPECT_EQ(error, c.error) << c.text;
  }

  // Rangers present but no simulation: nothing to read them on.
  SimulationEntry noSimulation = entryWith("run.sim", {0.5});
  // Reading current_value needs a simulation, so with the rangers still present the tag is
  // reported as having no replacement.
  noSimulation.simulation = nullptr;
  EXPECT_EQ(scriptErrorOf([&] { evaluateExpression(expression("$(current_value1)"), noSimulation); }),
            "could not find replacement for tag $(current_value1)");
}

// whole is whether the text parses as a string. Quoted text yields its contents without the
// quotes, and text holding a space, ';' or ',' fails without any message.
TEST(QuivexScriptEvaluation, StringsReadWhereTheScriptWouldReadThem) {
  const struct {
    const char* text;
    bool whole;
    const char* literal;
  } cases[] = {
      {"\"a b;c,d\"", true, "a b;c,d"},
      {"\"\"", true, "\"\""},
      {"a\"b", true, "a\"b"},
      {"$x$", true, "$x$"},
      {"a b", false, ""},
      {"a;b", false, ""},
      {"a,b", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    QuivexScriptTaggedString result;
    std::ostringstream messages;
    EXPECT_EQ(parseTaggedStringText(c.text, result, messages), c.whole) << c.text;
    if (c.whole) {
      EXPECT_EQ(result.text, c.literal) << c.text;
    }
    EXPECT_EQ(messages.str(), "") << c.text;
  }
  QuivexScriptTaggedString result;
  std::ostringstream messages;
  EXPECT_FALSE(parseTaggedStringText("\"open", result, messages));
  EXPECT_EQ(messages.str(), R"(Error! Expecting """ here: "")");
}

// live counts the FixedRangers currently alive, since each one is given its address.
TEST(QuivexScriptEvaluation, EntryCopiesCloneTheirRangersAndNeverOwnTheSimulation) {
  int live = 0;
  {
    SimulationEntry original(someSimulation(), "a.sim");
    original.rangers.push_back(std::make_unique<FixedRanger>(1.0, &live));
    original.rangers.push_back(std::make_unique<FixedRanger>(2.0, &live));
    // The copy clones both rangers, taking live from 2 to 4, while the simulation pointer is only
    // copied.
    SimulationEntry copy(original);
    EXPECT_EQ(live, 4);
    EXPECT_EQ(copy.simulation, original.simulation);
    EXPECT_EQ(copy.path, "a.sim");
    ASSERT_EQ(copy.rangers.size(), 2u);
    EXPECT_NE(copy.rangers[0].get(), original.rangers[0].get());
    // Setting the cloned ranger must leave the original's value at 1.0, which proves the two are
    // separate objects.
    copy.rangers[0]->setValue(nullptr, 5.0);
    double value = 0;
    original.rangers[0]->getValue(nullptr, value);
    EXPECT_EQ(value, 1.0);
    copy.rangers[1]->getValue(nullptr, value);
    EXPECT_EQ(value, 2.0);

    SimulationEntry assigned;
    assigned = copy;
    // Self-assignment must neither add rangers nor drop them, so live stays at 6.
    assigned = assigned;
    EXPECT_EQ(live, 6);
    std::vector<SimulationEntry> list;
    // Pushing a copy clones two more rangers, reaching 8. The move on the next line transfers its
    // rangers and adds none.
    list.push_back(original);
    list.push_back(std::move(assigned));
    EXPECT_EQ(live, 8);
  }
  // Every ranger is destroyed once the entries go out of scope. The simulation is never deleted,
  // as the test would otherwise free memory that was never allocated.
  EXPECT_EQ(live, 0);
}

TEST(QuivexScriptEvaluation, DeepNestingIsASyntaxErrorNotACrash) {
  auto nested = [](int depth) { return std::string(depth, '(') + "-2" + std::string(depth, ')'); };
  // Two hundred levels is the deepest nesting accepted, and it still evaluates to -2.
  EXPECT_EQ(evaluateExpression(expression(nested(200)), SimulationEntry()), -2.0);

  // A depth of 100000 checks that the parser stops at the limit instead of recursing through the
  // whole input.
  for (int depth : {201, 100000}) {
    uncompiled_expression result;
    std::ostringstream messages;
    EXPECT_FALSE(parseExpressionText(nested(depth), result, messages));
    // The 201st parenthesis is where the levels run out; 80 characters of the rest show.
    const std::string expected =
        "Error! Expecting <expression nested at most 200 deep> here: \"" + nested(depth).substr(201, 80) + "...\"";
    // The comparison goes through EXPECT_TRUE so that a failure does not print the full expected
    // text, which can be 100000 characters long. Only the first 120 characters of the message are
    // shown.
    EXPECT_TRUE(messages.str() == expected) << depth << ": " << messages.str().substr(0, 120);
  }
}
