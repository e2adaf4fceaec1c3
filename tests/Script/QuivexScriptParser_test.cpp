/*
 * Tests the script parser by running scripts through a runner that writes one line per command
 * into the fixture's trace, and then comparing that trace, the kept commands and the two output
 * streams. The fixture builds one parser lazily and reuses it for the rest of the test. The parser
 * gets the runner, the language tables, which fill probes_ with setter probes, and the out and err
 * streams. The tests cover how each outcome is reported: a syntax error, an error while a command
 * runs, an error passed through to the caller, and a text that holds no command.
 */
#include <gtest/gtest.h>

#include <new>
#include <sstream>

#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptEvaluation.h"
#include "Script/QuivexScriptParser.h"
#include "ScriptTestTables.h"
#include "Base/quivex_error.h"
#include "support/CapturedLog.h"

using namespace script_test;

namespace {

// Carries records out by writing one line per command; a LOAD of a path that
// names an error raises it, as a real command would.
class RecordingRunner : public QuivexScriptCommandRunner {
 public:
  // Holds a reference to the fixture's trace, so the trace must outlive the runner.
  explicit RecordingRunner(std::vector<std::string>& trace) : trace_(trace) {}

  void operator()(const QuivexScriptCommandLoad& c) override {
    // Tags are evaluated against a default-constructed entry. The push comes last, so a LOAD that
    // throws leaves no line in the trace.
    const std::string path = evaluateTaggedString(c.path, SimulationEntry());
    // Each of these three paths raises a different kind of failure, and the tests below check a
    // different outcome for each: a false return with the message on out, a pass-through to the
    // caller, or the command named with its reason.
    if (path == "script-error") throw QuivexScriptError("could not read the thing");
    if (path == "engine-error") throw quivex_error(ErrorFileOpen, "\nIn File : engine-error");
    if (path == "memory-error") throw std::bad_alloc();
    trace_.push_back("LOAD " + path);
  }
  void operator()(const QuivexScriptCommandSim& c) override {
    trace_.push_back(std::string("SIM ") + (c.deleteResults ? "DELETE " : "") + c.path.text);
  }
  void operator()(const QuivexScriptCommandExport& c) override { trace_.push_back("EXPORT " + c.path.text); }
  void operator()(const QuivexScriptCommandSet& c) override {
    (*c.setter)(nullptr, c.value);
    trace_.push_back("SET " + formatScriptValue(c.value));
  }
  void operator()(const QuivexScriptCommandRangeMulti& c) override {
    // Only the count is recorded: "RANGE ENERGY 1 2 1 && RANGE FRan 0 1 1" is one command holding
    // two ranges, traced as "RANGE x2".
    trace_.push_back("RANGE x" + std::to_string(c.ranges.size()));
  }
  void operator()(const QuivexScriptCommandDataAnalyse& c) override { trace_.push_back("DATA_ANALYSE " + c.path.text); }
  void operator()(const QuivexScriptCommandAddScanPoint& c) override {
    trace_.push_back("ADD " + formatScriptValue(c.x) + " " + formatScriptValue(c.y) + " " + formatScriptValue(c.z));
  }
  void operator()(const QuivexScriptCommandImportScanPoint& c) override { trace_.push_back("IMPORT " + c.path.text); }
  void operator()(const QuivexScriptCommandEraseAllScanPoint&) override { trace_.push_back("ERASE"); }

 private:
  std::vector<std::string>& trace_;
};

class QuivexScriptParserTest : public ::testing::Test {
 protected:
  std::string logText() const { return log_.contents(); }

  QuivexScriptParser& parser() {
    // Built on first use and then reused, so commands() keeps growing across parse calls within
    // one test.
    if (!parser_)
      parser_ = std::make_unique<QuivexScriptParser>(std::make_unique<RecordingRunner>(trace_),
                                                     languageTables(&probes_), out_, err_);
    return *parser_;
  }

  CapturedLog log_;
  std::vector<std::string> trace_;
  std::vector<std::shared_ptr<SetterProbe>> probes_;
  std::ostringstream out_, err_;
  // Declared last so it is destroyed first, before the trace and probes that its runner and tables
  // refer to.
  std::unique_ptr<QuivexScriptParser> parser_;
};

}  // namespace

TEST_F(QuivexScriptParserTest, AWholeScriptRunsInOrderAndIsKept) {
  EXPECT_TRUE(parser().parse(
      "LOAD a.sim; SET ENERGY 5;\nADD_SCANPOINT 1 -2 3;\r\nERASE_ALL_SCANPOINTS;SIM DELETE out.qvx; \n\n"));
  const std::vector<std::string> expected = {"LOAD a.sim", "SET 5", "ADD 1 -2 3", "ERASE", "SIM DELETE out.qvx"};
  EXPECT_EQ(trace_, expected);
  EXPECT_EQ(probes_[0]->lastValue, 5.0);
  EXPECT_EQ(parser().commands().size(), 5u);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "");

  // A second parse appends to the kept commands: 5 plus one RANGE command gives 6.
  EXPECT_TRUE(parser().parse("RANGE ENERGY 1 2 1 && RANGE FRan 0 1 1;"));
  EXPECT_EQ(trace_.back(), "RANGE x2");
  EXPECT_EQ(parser().commands().size(), 6u);
}

TEST_F(QuivexScriptParserTest, ASyntaxErrorAnywhereRunsNothing) {
  EXPECT_FALSE(parser().parse("LOAD a.sim; SIM b.qvx"));
  EXPECT_TRUE(trace_.empty());
  EXPECT_TRUE(parser().commands().empty());
  // The script ends without the final ";", so the quoted rest of the text is empty.
  EXPECT_EQ(out_.str(), "Error! Expecting \";\" here: \"\"\n");
  EXPECT_EQ(err_.str(), "");
  // Syntax messages are for the user only.
  EXPECT_EQ(logText().find("Expecting"), std::string::npos);
}

TEST_F(QuivexScriptParserTest, AScriptErrorStopsTheRunAndKeepsWhatWasDone) {
  EXPECT_FALSE(parser().parse("LOAD a.sim; SET ENERGY 7; LOAD script-error; SIM never.qvx;"));
  const std::vector<std::string> expected = {"LOAD a.sim", "SET 7"};
  EXPECT_EQ(trace_, expected);
  EXPECT_EQ(probes_[0]->lastValue, 7.0);
  EXPECT_EQ(out_.str(), "could not read the thing\n");
  EXPECT_EQ(err_.str(), "");
  // The commands that ran before the error keep their effects in the trace and the probe, yet none
  // of them is kept as a command.
  EXPECT_TRUE(parser().commands().empty());
  const std::string entries = logText();
  EXPECT_NE(entries.find("[QuivexScriptParser::parse], [s_1]"), std::string::npos) << entries;
  EXPECT_NE(entries.find("could not read the thing"), std::string::npos) << entries;
}

TEST_F(QuivexScriptParserTest, TagErrorsOfLoadPathsAreScriptErrors) {
  const struct {
    const char* script;
    const char* text;
  } cases[] = {{"LOAD $(sim_name).sim; SIM x.qvx;", "could not find replacement for tag $(sim_name)"},
               {"LOAD $(current_value1).sim;", "bad tag or wrong context : current_value1"}};
  for (const auto& c : cases) {
    // The parser is shared by both cases, so the output and the trace are reset before each case.
    out_.str("");
    trace_.clear();
    EXPECT_FALSE(parser().parse(c.script)) << c.script;
    EXPECT_EQ(out_.str(), std::string(c.text) + "\n");
    EXPECT_TRUE(trace_.empty());
  }
}

TEST_F(QuivexScriptParserTest, OtherErrorsPassThroughToTheCaller) {
  try {
    parser().parse("LOAD a.sim; LOAD engine-error; LOAD c.sim;");
    // Reached only if parse returns normally instead of throwing.
    ADD_FAILURE() << "the engine error did not pass";
  } catch (const quivex_error& error) {
    EXPECT_EQ(error.code, ErrorFileOpen);
  }
  const std::vector<std::string> expected = {"LOAD a.sim"};
  EXPECT_EQ(trace_, expected);
  EXPECT_EQ(out_.str(), "");
}

// Any other failure of a command names the command and says why in words; the rest
// of the script does not run.
TEST_F(QuivexScriptParserTest, AFailingCommandIsNamedWithItsReason) {
  EXPECT_FALSE(parser().parse("LOAD a.sim; LOAD memory-error; SIM never.qvx;"));
  EXPECT_EQ(trace_, std::vector<std::string>{"LOAD a.sim"});
  EXPECT_EQ(out_.str(), "LOAD could not be carried out: there is not enough memory\n");
  EXPECT_NE(logText().find("LOAD could not be carried out: there is not enough memory"), std::string::npos);
}

// Text after a command that is no command (a misspelt EXPORT after a SIM) runs
// nothing: the whole script is refused with the syntax error, the SIM before it too.
TEST_F(QuivexScriptParserTest, TextAfterACommandThatIsNoCommandRunsNothing) {
  EXPECT_FALSE(parser().parse("LOAD a.sim;\nSIM b.qvx;\nEXPROT INTENSITY BACKSCAT t.tab;\n"));
  EXPECT_TRUE(trace_.empty());
  EXPECT_TRUE(parser().commands().empty());
  EXPECT_EQ(out_.str(), "Error! Expecting <command> at line 3, column 1 here: \"EXPROT INTENSITY BACKSCAT t.tab;\n\"\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(QuivexScriptParserTest, ATextWithoutACommandRunsNothingAndSaysSo) {
  const struct {
    const char* script;
    const char* warning;
  } cases[] = {
      {"", "the script holds no command: nothing was run\n"},
      {" \r\n\t", "the script holds no command: nothing was run\n"},
      {"load a.sim;", "the script does not start with a command at line 1, column 1 (offset 0): "
                      "\"load a.sim;\"; nothing was run\n"},
      {"\n\n  # comment\nLOAD a.sim;", "the script does not start with a command at line 3, column 3 (offset 4): "
                                       "\"# comment LOAD a.sim;\"; nothing was run\n"},
      // A mark shown between quotes would look like nothing at all.
      {"\xEF\xBB\xBF" "LOAD a.sim;", "the script does not start with a command at line 1, column 1 (offset 0): "
                                "a UTF-8 byte-order mark is not a command; nothing was run\n"},
      {"\xFF\xFE" "L", "the script does not start with a command at line 1, column 1 (offset 0): "
                         "a UTF-16 byte-order mark is not a command; nothing was run\n"},
  };
  for (const auto& c : cases) {
    // Only err is reset, so out must stay empty over every case.
    err_.str("");
    EXPECT_FALSE(parser().parse(c.script)) << c.script;
    EXPECT_EQ(out_.str(), "") << c.script;
    EXPECT_EQ(err_.str(), c.warning) << c.script;
  }
  EXPECT_TRUE(trace_.empty());
}
