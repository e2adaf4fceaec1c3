/*
 * These tests check parseScriptText against the tables of ScriptTestTables: its error messages and
 * where they point, keywords matched without a word boundary, setter lookup by the longest name,
 * number literals, paths with their tags, range lists and whole example scripts. parse and
 * parseWith give each parse its own message stream. single pulls out the one record a script must
 * yield, and recordKinds reduces a record sequence to a string of letters so whole scripts can be
 * compared in one line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Script/QuivexScriptSyntax.h"
#include "ScriptTestTables.h"

using namespace script_test;

namespace {

// Holds the parse result together with everything the parser wrote while producing it.
struct Parsed {
  QuivexScriptSyntaxResult result;
  std::string messages;
};

// Each call gets a new stream, so messages from an earlier parse never appear in a later one.
Parsed parseWith(const std::string& text, const QuivexScriptNameTables& tables) {
  std::ostringstream messages;
  Parsed parsed;
  parsed.result = parseScriptText(text, tables, messages);
  parsed.messages = messages.str();
  return parsed;
}

// Uses the default language tables; tests that need their own names or probes call parseWith.
Parsed parse(const std::string& text) { return parseWith(text, languageTables()); }

// The one record of a script that must parse whole.
template <typename Record>
Record single(const std::string& text) {
  // On a wrong record count or type, a non-fatal failure is added and a default Record is
  // returned, so the caller's field checks fail instead of reading a missing record.
  const Parsed parsed = parse(text);
  EXPECT_TRUE(parsed.result.parsed) << text << " -> " << parsed.messages;
  if (parsed.result.commands.size() != 1) {
    ADD_FAILURE() << text << " gave " << parsed.result.commands.size() << " records";
    return Record();
  }
  // get_if gives null when the variant holds another alternative, and that case becomes a failure
  // below.
  const Record* record = std::get_if<Record>(&parsed.result.commands[0]);
  if (!record) {
    ADD_FAILURE() << text << " gave a record of another type";
    return Record();
  }
  return *record;
}

// Record types as letters, to compare a script's record sequence at a glance.
std::string recordKinds(const std::vector<QuivexScriptCommand>& commands) {
  // index() picks the letter, so the letters must follow the order of QuivexScriptCommand's
  // alternatives; a new alternative needs its letter at its index.
  static const char kinds[] = "LSEXRDAIC";  // load sim export set(X) range data-analyse add import clear
  std::string result;
  // For example, LOAD followed by SET gives "LX".
  for (const auto& command : commands) result += kinds[command.index()];
  return result;
}

}  // namespace

// Every case must fail with errorReported set, keep no command, and write exactly this text. In
// these cases a position "at line L, column C" appears only in scripts that contain a line break.
TEST(QuivexScriptGrammar, SyntaxErrorsNameTheExpectedElementAndTheRestOfTheText) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"LOAD ./base.sim; SIM out.qvx", R"(Error! Expecting ";" here: "")"},
      {"SIM DELETE;", R"(Error! Expecting <path> here: ";")"},
      {"EXPORT FOO a.txt;", R"(Error! Expecting <export intensity args> here: " FOO a.txt;")"},
      {"EXPORT INTENSITY FOO a.txt;", R"(Error! Expecting <symbols> here: "FOO a.txt;")"},
      {"EXPORT INTENSITY BACKSCAT TIFF DATA_ANALYSE a.txt;", R"(Error! Expecting ";" here: "a.txt;")"},
      {"ADD_SCANPOINT 1 2;", R"(Error! Expecting <real-number> here: ";")"},
      {"SET ENERGYX 20;", R"(Error! Expecting <real-number> here: "X 20;")"},
      {"SET FOO 20;", R"(Error! Expecting <symbols> here: "FOO 20;")"},
      {"SET ENERGY $(ranged_value1);", R"(Error! Expecting <real-number> here: "$(ranged_value1);")"},
      // The step read into the end.
      {"RANGE ENERGY 1 10 -1;", R"(Error! Expecting <range step (after the begin and the end; "10 -1" is the end 10 - 1: a step must be positive, or negative and in parentheses, as (-1))> here: ";")"},
      {"RANGE ENERGY 1 -2 0.5;", R"(Error! Expecting <range step (after the begin and the end; "10 -1" is the end 10 - 1: a step must be positive, or negative and in parentheses, as (-1))> here: ";")"},
      {"RANGE_SAMPLE RADIUS ;", R"(Error! Expecting <unnamed-rule> here: " ;")"},
      {"RANGE_SAMPLE RADIUS 1 2 1;", R"(Error! Expecting <range step (after the begin and the end; "10 -1" is the end 10 - 1: a step must be positive, or negative and in parentheses, as (-1))> here: ";")"},
      {"RANGE ENERGY 1 2 1 && SET ENERGY 3;", R"(Error! Expecting ";" here: "&& SET ENERGY 3;")"},
      {"RANGE energy 1 2 1;", R"(Error! Expecting <symbols> here: "energy 1 2 1;")"},
      {"DATA_ANALYSE energy x.txt;", R"(Error! Expecting <symbols> here: "energy x.txt;")"},
      {"IMPORT_SCANPOINTS ;", R"(Error! Expecting <path> here: " ;")"},
      {"ERASE_ALL_SCANPOINTS x;", R"(Error! Expecting ";" here: "x;")"},
      {"LOAD a,b;", R"(Error! Expecting ";" here: ",b;")"},
      // Sub-grammar messages come first, the enclosing rule's follow at once.
      {"LOAD $(foo).sim;",
       R"(Error! Expecting <symbols> here: "foo).sim;"Error! Expecting <path> here: " $(foo).sim;")"},
      {"LOAD $( sim_name).sim;",
       R"(Error! Expecting <symbols> here: " sim_name).sim;"Error! Expecting <path> here: " $( sim_name).sim;")"},
      {"SIM $(sim_name.qvx;",
       R"~(Error! Expecting ")" here: ".qvx;"Error! Expecting <path> here: "$(sim_name.qvx;")~"},
      {"RANGE ENERGY -(1+2) 1 1;",
       R"(Error! Expecting <basic term> here: "(1+2) 1 1;"Error! Expecting <range begin value> here: " -(1+2) 1 1;")"},
      {"RANGE ENERGY 2*) 1 1;",
       R"(Error! Expecting <factor> here: ") 1 1;"Error! Expecting <range begin value> here: " 2*) 1 1;")"},
      {"RANGE ENERGY 1 $(sim_nam) 1;",
       R"(Error! Expecting <symbols> here: "sim_nam) 1;"Error! Expecting <range end value> here: "$(sim_nam) 1;")"},
      {"RANGE ENERGY 2*$(foo) 1 1;",
       R"(Error! Expecting <symbols> here: "foo) 1 1;"Error! Expecting <factor> here: "$(foo) 1 1;")"
       R"(Error! Expecting <range begin value> here: " 2*$(foo) 1 1;")"},
      {"LOAD \"a.sim;", R"(Error! Expecting """ here: ""Error! Expecting <path> here: " "a.sim;")"},
      // An error in a later command: nothing of the script is kept.
      {"LOAD a.sim;\nSIM b.qvx;\nSET ENERGY;", R"(Error! Expecting <real-number> at line 3, column 11 here: ";")"},
      // Text after a command that is no command (a misspelt export after a SIM): no
      // command is kept, the SIM neither.
      {"LOAD a.sim; this is not a command; SIM b.qvx;",
       R"(Error! Expecting <command> here: "this is not a command; SIM b.qvx;")"},
      {"LOAD r.sim;\nSIM \"r.qvx\";\n  EXPROT INTENSITY BACKSCAT t.tab;\n",
       "Error! Expecting <command> at line 3, column 3 here: \"EXPROT INTENSITY BACKSCAT t.tab;\n\""},
      {"SIM a.qvx;\r\nSim b.qvx;", "Error! Expecting <command> at line 2, column 1 here: \"Sim b.qvx;\""},
      {"LOAD a.sim; ;", R"(Error! Expecting <command> here: ";")"},
  };
  // Even when the error is in a later command, the commands before it are dropped, as the empty
  // list shows.
  for (const auto& c : cases) {
    const Parsed parsed = parse(c.script);
    EXPECT_FALSE(parsed.result.parsed) << c.script;
    EXPECT_TRUE(parsed.result.errorReported) << c.script;
    EXPECT_TRUE(parsed.result.commands.empty()) << c.script;
    EXPECT_EQ(parsed.messages, c.message) << c.script;
  }
}

TEST(QuivexScriptGrammar, ErrorPositionIsPastWhiteSpaceForTokensAndBeforeItForRules) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"ADD_SCANPOINT 1\n\t x;", R"(Error! Expecting <real-number> at line 2, column 3 here: "x;")"},
      {"SIM DELETE \r\n ;", "Error! Expecting <path> at line 1, column 11 here: \" \r\n ;\""},
      {"EXPORT  INTENSITY  FOO;", R"(Error! Expecting <symbols> here: "FOO;")"},
      // A rule that ends in an optional or empty element (the delete flag, a
      // range value) has skipped the white space after it already.
      {"RANGE ENERGY 1 2   ;", R"(Error! Expecting <range step (after the begin and the end; "10 -1" is the end 10 - 1: a step must be positive, or negative and in parentheses, as (-1))> here: ";")"},
      {"SIM   ;", R"(Error! Expecting <path> here: ";")"},
      {"RANGE_SAMPLE RADIUS Sphere_0 , ;", R"(Error! Expecting <range begin value> here: ", ;")"},
      {"SIM a.qvx   SIM b.qvx;", R"(Error! Expecting ";" here: "SIM b.qvx;")"},
  };
  // Only the message is compared, as the failure flags are covered by the test above.
  for (const auto& c : cases) EXPECT_EQ(parse(c.script).messages, c.message) << c.script;
}

// Empty text, blank text, a lowercase or mixed-case keyword and comment lines all fail quietly
// with errorReported false. The same "Sim" after a valid command gives a message in the test
// above, so keywords are case-sensitive.
TEST(QuivexScriptGrammar, TextThatDoesNotStartWithACommandGivesNoMessage) {
  for (const char* script : {"", "   \n\t", "load a.sim;", "# LOAD a.sim;\nLOAD a.sim;", "// comment", "Sim x;"}) {
    const Parsed parsed = parse(script);
    EXPECT_FALSE(parsed.result.parsed) << script;
    EXPECT_FALSE(parsed.result.errorReported) << script;
    EXPECT_EQ(parsed.messages, "") << script;
  }
}

// White space after the last command is no text.
TEST(QuivexScriptGrammar, WhiteSpaceAfterTheLastCommandIsRead) {
  // The trailing CR, LF, tab, vertical tab and form feed are consumed, so the parse succeeds with
  // the single LOAD.
  const Parsed spaced = parse("LOAD a.sim; \r\n\t\v\f ");
  EXPECT_TRUE(spaced.result.parsed) << spaced.messages;
  EXPECT_EQ(recordKinds(spaced.result.commands), "L");
}

// A keyword matches as a plain prefix. "SIM DELETE.qvx" takes DELETE as the flag and leaves
// ".qvx". "SIM DEL.qvx" does not spell the flag, so the whole text is the path. "SIMX" gives the
// path X, and quoting keeps DELETE inside the path.
TEST(QuivexScriptGrammar, KeywordsNeedNoBoundary) {
  const struct {
    const char* script;
    bool deleteResults;
    const char* path;
  } sims[] = {
      {"SIM DELETE out.qvx;", true, "out.qvx"},
      {"SIM DELETE.qvx;", true, ".qvx"},
      {"SIM DEL.qvx;", false, "DEL.qvx"},
      {"SIMX;", false, "X"},
      {"SIM\nDELETE\nout.qvx\n;", true, "out.qvx"},
      {"SIM \"DELETE.qvx\";", false, "DELETE.qvx"},
  };
  for (const auto& c : sims) {
    const auto record = single<QuivexScriptCommandSim>(c.script);
    EXPECT_EQ(record.deleteResults, c.deleteResults) << c.script;
    EXPECT_EQ(record.path.text, c.path) << c.script;
  }

  // languageTables fills probes with one SetterProbe per set name. probes[0] answers to ENERGY, as
  // the name check below shows.
  std::vector<std::shared_ptr<SetterProbe>> probes;
  // "SETENERGY" parses with no space between the keyword and the name.
  const Parsed parsed = parseWith("SETENERGY 5;", languageTables(&probes));
  ASSERT_EQ(parsed.result.commands.size(), 1u);
  const auto& set = std::get<QuivexScriptCommandSet>(parsed.result.commands[0]);
  // The parsed value is 5, while the later call passes 42, so the probe's value can only come from
  // calling the setter.
  EXPECT_EQ(set.value, 5.0);
  (*set.setter)(nullptr, 42.0);
  EXPECT_EQ(probes[0]->name, "ENERGY");
  EXPECT_EQ(probes[0]->lastValue, 42.0);
}

// probes[i] belongs to names[i]. Calling each record's setter with its own value 1000 + i shows
// that it reached its own probe and no other.
TEST(QuivexScriptGrammar, SetRecordsHoldTheSetterOfTheLongestName) {
  std::vector<std::shared_ptr<SetterProbe>> probes;
  const auto tables = languageTables(&probes);
  const std::vector<std::string>& names = setNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string text = "SET " + names[i] + " 2.5;";
    const Parsed parsed = parseWith(text, tables);
    ASSERT_EQ(parsed.result.commands.size(), 1u) << text << parsed.messages;
    const auto& set = std::get<QuivexScriptCommandSet>(parsed.result.commands[0]);
    EXPECT_EQ(set.value, 2.5);
    (*set.setter)(nullptr, 1000.0 + i);
    EXPECT_EQ(probes[i]->lastValue, 1000.0 + i) << names[i];
  }
  // "Min_Energy_With_Sec" and "Min_Energy_Nosec" share a prefix; each gets its own setter.
  EXPECT_EQ(probes[12]->name, "Min_Energy_With_Sec");
}

// The table holds "A" twice, then "AB", then an empty name.
TEST(QuivexScriptGrammar, NameTablesTakeTheLongestNameAndKeepTheFirstValueOfADuplicate) {
  QuivexScriptNameTables tables;
  auto first = std::make_shared<SetterProbe>();
  auto second = std::make_shared<SetterProbe>();
  auto longer = std::make_shared<SetterProbe>();
  auto setterOf = [](std::shared_ptr<SetterProbe> probe) {
    return std::make_shared<const QuivexScriptOptionSetter>(
        [probe](simulation_options*, double value) { probe->lastValue = value; });
  };
  // The first "A" wins and the second setter is never reached.
  tables.setOptions = {{"A", setterOf(first)}, {"A", setterOf(second)}, {"AB", setterOf(longer)}, {"", setterOf(second)}};

  // "SET A 1" must reach the first setter; the second probe keeps its initial 0.
  const Parsed a = parseWith("SET A 1;", tables);
  ASSERT_EQ(a.result.commands.size(), 1u);
  (*std::get<QuivexScriptCommandSet>(a.result.commands[0]).setter)(nullptr, 7.0);
  EXPECT_EQ(first->lastValue, 7.0);
  EXPECT_EQ(second->lastValue, 0.0);

  // "AB" is taken whole rather than as "A" followed by a number starting with B.
  const Parsed ab = parseWith("SET AB 1;", tables);
  ASSERT_EQ(ab.result.commands.size(), 1u);
  (*std::get<QuivexScriptCommandSet>(ab.result.commands[0]).setter)(nullptr, 8.0);
  EXPECT_EQ(longer->lastValue, 8.0);

  // "AC" matches "A", then fails on "C 1" as a number, so no partial match ends early.
  EXPECT_EQ(parseWith("SET AC 1;", tables).messages, R"(Error! Expecting <real-number> here: "C 1;")");
  // An empty name would match anywhere; it is not entered.
  EXPECT_EQ(parseWith("SET 1;", tables).messages, R"(Error! Expecting <symbols> here: "1;")");
}

// Records own shared pointers to their setter and factory, so clearing the tables and the parse
// result does not leave them dangling.
TEST(QuivexScriptGrammar, RecordsOutliveTheGrammarThatMadeThem) {
  auto probe = std::make_shared<SetterProbe>();
  QuivexScriptCommand record;
  {
    QuivexScriptNameTables tables;
    tables.setOptions = {{"X", std::make_shared<const QuivexScriptOptionSetter>(
                                   [probe](simulation_options*, double value) { probe->lastValue = value; })}};
    tables.rangeOptions = {{"R", std::make_shared<const NamedRangerFactory>("R")}};
    Parsed parsed = parseWith("SET X 3; RANGE R 1 2 1;", tables);
    ASSERT_EQ(parsed.result.commands.size(), 2u);
    // Copying the variant shares the setter, which stays callable after the scope ends.
    record = parsed.result.commands[0];
    const auto range = std::get<QuivexScriptCommandRangeMulti>(parsed.result.commands[1]);
    // Both the tables and the parse result are reset here, and range is still used after that.
    tables = QuivexScriptNameTables();
    parsed = Parsed();
    EXPECT_EQ(factoryName(range.ranges[0]), "R");
    EXPECT_NE(std::get<QuivexScriptCommandRange>(range.ranges[0]).factory->newRanger(), nullptr);
  }
  (*std::get<QuivexScriptCommandSet>(record).setter)(nullptr, 9.0);
  EXPECT_EQ(probe->lastValue, 9.0);
}

// Numbers accept a leading or trailing dot, a plus sign, exponents in either case and any white
// space between them, including CR and LF.
TEST(QuivexScriptGrammar, NumbersAreStandardLiterals) {
  const struct {
    const char* text;
    double x, y, z;
  } cases[] = {
      {"ADD_SCANPOINT 1 -2 3;", 1, -2, 3},
      {"ADD_SCANPOINT .5 5. +7;", 0.5, 5, 7},
      {"ADD_SCANPOINT -1e3 2E-2 1.5e+1;", -1000, 0.02, 15},
      {"ADD_SCANPOINT\n1\t2\r\n3\n;", 1, 2, 3},
  };
  for (const auto& c : cases) {
    const auto point = single<QuivexScriptCommandAddScanPoint>(c.text);
    EXPECT_EQ(point.x, c.x) << c.text;
    EXPECT_EQ(point.y, c.y) << c.text;
    EXPECT_EQ(point.z, c.z) << c.text;
  }
  // The special spellings that strtod accepts are read too.
  const auto special = single<QuivexScriptCommandAddScanPoint>("ADD_SCANPOINT nan -INF Infinity;");
  EXPECT_TRUE(std::isnan(special.x));
  EXPECT_EQ(special.y, -HUGE_VAL);
  EXPECT_EQ(special.z, HUGE_VAL);
}

// Each type name maps to the same code, 0 to 6, for both EXPORT INTENSITY and DATA_ANALYSE.
TEST(QuivexScriptGrammar, ExportAndDataAnalyseRecords) {
  const struct {
    const char* name;
    int code;
  } types[] = {{"BACKSCAT", 0},        {"EN_BACKSCAT", 1}, {"SECONDARY", 2},         {"ENERGY", 3},
               {"ENERGY_DIFFUSED", 4}, {"TRANSMITTED", 5}, {"TRANSMITTED_SENSOR", 6}};
  for (const auto& t : types) {
    const auto exported = single<QuivexScriptCommandExport>(std::string("EXPORT INTENSITY ") + t.name + " out.txt;");
    EXPECT_EQ(exported.type, t.code) << t.name;
    EXPECT_EQ(exported.path.text, "out.txt");
    const auto analysed = single<QuivexScriptCommandDataAnalyse>(std::string("DATA_ANALYSE ") + t.name + " t.txt;");
    EXPECT_EQ(analysed.type, t.code) << t.name;
    EXPECT_EQ(analysed.path.text, "t.txt");
  }

  // The flags must come in the order DATA_ANALYSE then TIFF.
  const struct {
    const char* text;
    bool dataAnalyse, tiff;
    const char* path;
  } flags[] = {
      {"EXPORT INTENSITY BACKSCAT p.txt;", false, false, "p.txt"},
      {"EXPORT INTENSITY BACKSCAT DATA_ANALYSE p.txt;", true, false, "p.txt"},
      {"EXPORT INTENSITY BACKSCAT TIFF p.txt;", false, true, "p.txt"},
      {"EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF p.txt;", true, true, "p.txt"},
      // Out of order, a flag is the path.
      {"EXPORT INTENSITY BACKSCAT TIFF DATA_ANALYSE;", false, true, "DATA_ANALYSE"},
      {"EXPORTINTENSITYENERGY_DIFFUSEDDATA_ANALYSETIFFp;", true, true, "p"},
  };
  // In the fully run-together text, each keyword is matched as a prefix in turn, leaving "p" as
  // the path.
  for (const auto& f : flags) {
    const auto record = single<QuivexScriptCommandExport>(f.text);
    EXPECT_EQ(record.dataAnalyse, f.dataAnalyse) << f.text;
    EXPECT_EQ(record.tiff, f.tiff) << f.text;
    EXPECT_EQ(record.path.text, f.path) << f.text;
  }
}

// The first four characters of each script are replaced by "SIM ", so every path is read as a SIM
// path.
TEST(QuivexScriptGrammar, PathsArePlainOrQuotedStringsWithTags) {
  const struct {
    const char* script;
    const char* text;
    std::vector<std::pair<unsigned, std::string>> tags;
  } cases[] = {
      {"LOAD ./base.sim;", "./base.sim", {}},
      {"LOAD \"run one/a;b,c.sim\";", "run one/a;b,c.sim", {}},
      {"LOAD \"\";", "\"\"", {}},
      {"LOAD a\"b;", "a\"b", {}},
      {"LOAD a$b$;", "a$b$", {}},
      {"LOAD \xC3\xA9t\xC3\xA9.sim;", "\xC3\xA9t\xC3\xA9.sim", {}},
      {"SIM $(sim_path)/r_$(sim_name).qvx;", "/r_.qvx", {{0, "sim_path"}, {3, "sim_name"}}},
      {"SIM \"s3 R$(ranged_value1) Z$(ranged_value2).qvx\";", "s3 R Z.qvx", {{4, "ranged_value1"}, {6, "ranged_value2"}}},
      {"SIM $(sim_name)$(ranged_value3);", "", {{0, "sim_name"}, {0, "ranged_value3"}}},
      {"SIM $(current_value2)x;", "x", {{0, "current_value2"}}},
  };
  // A tag is cut out of the text and records the offset where it stood.
  // "$(sim_path)/r_$(sim_name).qvx" becomes "/r_.qvx" with sim_path at 0 and sim_name at 3. An
  // empty pair of quotes stays as two quote characters, and non-ASCII bytes pass through
  // unchanged.
  for (const auto& c : cases) {
    const auto record = single<QuivexScriptCommandSim>(std::string(c.script).replace(0, 4, "SIM "));
    EXPECT_EQ(record.path.text, c.text) << c.script;
    ASSERT_EQ(record.path.tags.size(), c.tags.size()) << c.script;
    for (std::size_t i = 0; i < c.tags.size(); ++i) {
      EXPECT_EQ(record.path.tags[i].position, c.tags[i].first) << c.script;
      EXPECT_EQ(record.path.tags[i].name, c.tags[i].second) << c.script;
    }
  }
  // A quoted path keeps its inner space, and LOAD and IMPORT_SCANPOINTS records carry their paths
  // the same way.
  const auto load = single<QuivexScriptCommandLoad>("LOAD \"batch dir\";");
  EXPECT_EQ(load.path.text, "batch dir");
  EXPECT_EQ(single<QuivexScriptCommandImportScanPoint>("IMPORT_SCANPOINTS pts.txt;").path.text, "pts.txt");
}

// "&&" joins four ranges into one record, with or without spaces around it. Object names are
// separated by commas and may be quoted.
TEST(QuivexScriptGrammar, RangeListsJoinRangesWithTheirObjectsAndExpressions) {
  const auto multi = single<QuivexScriptCommandRangeMulti>(
      "RANGE_SAMPLE RADIUS Sphere_0 20 40 10 && RANGE_SAMPLE TRANSLATION.z Sphere_0, \"Box 0\" -20 (-40) (-10)"
      " && RANGE ENERGY 2*(1+1)+1 15 5&&RANGE MICROSCOPE.Z_PLANE_POSITION 1 2 1;");
  // The four ranges keep the order in which they are written.
  ASSERT_EQ(multi.ranges.size(), 4u);
  EXPECT_EQ(factoryName(multi.ranges[0]), "RADIUS");
  EXPECT_EQ(factoryName(multi.ranges[1]), "TRANSLATION.z");
  EXPECT_EQ(factoryName(multi.ranges[2]), "ENERGY");
  EXPECT_EQ(factoryName(multi.ranges[3]), "MICROSCOPE.Z_PLANE_POSITION");

  const auto& radius = std::get<QuivexScriptCommandRangeSample>(multi.ranges[0]);
  ASSERT_EQ(radius.objectNames.size(), 1u);
  EXPECT_EQ(radius.objectNames[0].text, "Sphere_0");
  const auto& translation = std::get<QuivexScriptCommandRangeSample>(multi.ranges[1]);
  ASSERT_EQ(translation.objectNames.size(), 2u);
  EXPECT_EQ(translation.objectNames[1].text, "Box 0");
  // Each value is one expression; the parenthesised negatives stay apart.
  EXPECT_EQ(translation.begin.items.size(), 1u);
  EXPECT_EQ(translation.end.items.size(), 1u);
  EXPECT_EQ(translation.step.items.size(), 1u);
}

// script2 uses CRLF line ends. Each "&&" line becomes one R record, so script2's two range lines
// give two Rs and script3's give two more.
TEST(QuivexScriptGrammar, ExampleScriptsParseIntoTheirRecords) {
  const std::string script1 =
      "LOAD ./base.sim;\n"
      "SET FGenerateSecondary 0;\n"
      "SET Trajectories_Number 200;\n"
      "SET ENERGY 5;\n"
      "SET scanPtDist 10;\n"
      "ERASE_ALL_SCANPOINTS;\n"
      "ADD_SCANPOINT -40 0 0;\n"
      "IMPORT_SCANPOINTS pts.txt;\n"
      "ADD_SCANPOINT 40 0 0;\n"
      "SIM \"run one/$(sim_name)_run.qvx\";\n"
      "EXPORT INTENSITY SECONDARY \"run one/$(sim_name)_se.txt\";\n"
      "EXPORT INTENSITY BACKSCAT DATA_ANALYSE \"run one/$(sim_name)_be.txt\";\n"
      "EXPORT INTENSITY ENERGY TIFF \"run one/never.txt\";\n"
      "EXPORT INTENSITY TRANSMITTED DATA_ANALYSE TIFF \"run one/$(sim_name)_be.txt\";\n"
      "DATA_ANALYSE EN_BACKSCAT \"run one/table.txt\";\n"
      "SIM DELETE $(sim_path)/after_delete.sim;\n"
      "SIM \"run one/$(sim_name)_single.qvx\";\n";
  const std::string script2 =
      "LOAD batch;\r\n"
      "ERASE_ALL_SCANPOINTS;\r\n"
      "ADD_SCANPOINT -10 0 0;\r\n"
      "ADD_SCANPOINT 0 0 0;\r\n"
      "ADD_SCANPOINT 10 0 0;\r\n"
      "SET Trajectories_Number 100;\r\n"
      "SET FGenerateSecondary 0;\r\n"
      "RANGE ENERGY 10 30 10 && RANGE Beam_Radius 1 2 1;\r\n"
      "RANGE FRan 0 3 3;\r\n"
      "RANGE Trajectories_Number ($(current_value1)+0)*10 $(ranged_value1)*10 1;\r\n"
      "SIM $(sim_path)/r_$(sim_name)_E$(ranged_value1)_R$(ranged_value2)_G$(ranged_value3).qvx;\r\n"
      "EXPORT INTENSITY TRANSMITTED_SENSOR $(sim_path)/t_$(sim_name)_E$(ranged_value1)_G$(ranged_value3).txt;\r\n"
      "DATA_ANALYSE BACKSCAT summary2.txt;\r\n"
      "SIM $(sim_path)/defined_$(sim_name)_E$(ranged_value1)_G$(ranged_value3).sim;\r\n";
  const std::string script3 =
      "LOAD ./base.sim;\n"
      "SET FGenerateSecondary 0;\n"
      "SET Trajectories_Number 100;\n"
      "IMPORT_SCANPOINTS pts.txt;\n"
      "RANGE_SAMPLE RADIUS Sphere_0 20 40 10 && RANGE_SAMPLE TRANSLATION.z Sphere_0,Box_0 -20 (-40) (-10);\n"
      "RANGE_SAMPLE SCALE Box_0 1 2 0.5 && RANGE_SAMPLE DIVTHETA Sphere_0 8 12 2 && RANGE ENERGY 2*(1+1)+1 15 5;\n"
      "SIM \"s3 R$(ranged_value1) Z$(ranged_value2) S$(ranged_value3).qvx\";\n"
      "EXPORT INTENSITY ENERGY_DIFFUSED s3_$(ranged_value1)_$(ranged_value3).txt;\n"
      "IMPORT_SCANPOINTS missing_$(sim_name).txt;\n"
      "SIM never.qvx;\n";
  const struct {
    const std::string& script;
    const char* kinds;
  } cases[] = {{script1, "LXXXXCAIASEEEEDSS"}, {script2, "LCAAAXXRRRSEDS"}, {script3, "LXXIRRSEIS"}};
  for (const auto& c : cases) {
    const Parsed parsed = parse(c.script);
    ASSERT_TRUE(parsed.result.parsed) << parsed.messages;
    EXPECT_EQ(recordKinds(parsed.result.commands), c.kinds);
  }
  // Command 7 of script2 is the line "RANGE ENERGY ... && RANGE Beam_Radius", so it holds two
  // ranges.
  const auto firstRange = std::get<QuivexScriptCommandRangeMulti>(parse(script2).result.commands[7]);
  EXPECT_EQ(firstRange.ranges.size(), 2u);

  // As first drafted, the begin expression of the translation range swallows
  // "-20 -40 -10" and the end value is missing: nothing is kept.
  std::string draft = script3;
  // With bare negatives, the begin expression reads "-20 -40 -10" as one subtraction chain and
  // nothing is left for the end value.
  draft.replace(draft.find("-20 (-40) (-10)"), 15, "-20 -40 -10");
  const Parsed failed = parse(draft);
  EXPECT_FALSE(failed.result.parsed);
  // A script of several lines: the place, and only the start of the rest.
  const std::size_t rest = draft.find(";\nRANGE_SAMPLE SCALE");
  const std::size_t lineStart = draft.rfind('\n', rest) + 1;
  const auto line = std::count(draft.begin(), draft.begin() + rest, '\n') + 1;
  EXPECT_EQ(failed.messages, "Error! Expecting <range end value> at line " + std::to_string(line) + ", column " +
                                 std::to_string(rest - lineStart + 1) + " here: \"" + draft.substr(rest, 80) + "...\"");
}
