// The command rules of the script language and the parse of a whole script.

#include "Script/QuivexScriptGrammar.h"

#include <boost/phoenix/bind/bind_member_variable.hpp>
#include <boost/phoenix/core.hpp>
#include <boost/phoenix/function.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/phoenix/stl/container.hpp>

#include "Script/QuivexScriptRealNumber.h"
#include "Script/QuivexScriptSyntax.h"

namespace qi = boost::spirit::qi;
namespace phx = boost::phoenix;
using namespace quivex_script_spirit;

namespace {

// Empty names are left out: they would match in front of any text.
template <typename Symbols, typename Table>
void fillSymbols(Symbols& symbols, const Table& table) {
  // The first member of each pair is the name matched in the script, and the second is the value
  // the matching rule receives as its attribute.
  for (const auto& entry : table)
    if (!entry.first.empty()) symbols.add(entry.first, entry.second);
}

}  // namespace

// The handler writes to messages and sets errorReported_ through the pointer. The expression and
// string grammars are given that same handler. This only works because errorReported_ and handler_
// are declared before those grammars, so they are built first.
QuivexScriptGrammar::QuivexScriptGrammar(const QuivexScriptNameTables& tables, std::ostream& messages)
    : QuivexScriptGrammar::base_type(script_),
      handler_(messages, &errorReported_),
      expressionGrammar_(handler_),
      stringGrammar_(handler_) {
  using phx::bind;
  using phx::push_back;
  using qi::_1;
  using qi::_val;
  using qi::eps;
  using qi::lit;

  // The export type names are fixed, and DATA_ANALYSE uses them as well. The RANGE, RANGE_SAMPLE
  // and SET names come from the caller's tables, so what a script may name depends on who parses
  // it.
  fillSymbols(scriptExportTypeTable_, scriptExportTypeNames());
  fillSymbols(scriptRangeOptionTable_, tables.rangeOptions);
  fillSymbols(scriptRangeSampleTable_, tables.rangeSampleOptions);
  fillSymbols(scriptSetOptionTable_, tables.setOptions);

  // After a command only another command or the end may follow: text that is neither
  // is a syntax error, so that nothing of a script runs that was not understood whole.
  script_ = +command_[push_back(_val, _1)] > scriptEnd_;
  scriptEnd_ = qi::eoi;
  // The alternatives are tried in order, and one that fails before its first expectation point
  // lets the next one try. The trailing > turns a missing ";" into an error instead of a
  // backtrack.
  command_ = (simCommand_[_val = _1] | exportCommand_[_val = _1] | loadCommand_[_val = _1] | rangeList_[_val = _1] |
              setCommand_[_val = _1] | dataAnalyseCommand_[_val = _1] | addScanPointCommand_[_val = _1] |
              importScanPointCommand_[_val = _1] | eraseAllScanPointCommand_[_val = _1]) > lit(';');

  // Once LOAD has matched, > makes a missing path an expectation failure that on_error reports,
  // rather than a reason to try other commands.
  loadCommand_ = lit("LOAD") > path_[bind(&QuivexScriptCommandLoad::path, _val) = _1];
  simCommand_ = lit("SIM") > deleteFlag_[bind(&QuivexScriptCommandSim::deleteResults, _val) = _1] >
                path_[bind(&QuivexScriptCommandSim::path, _val) = _1];
  // eps always matches and consumes nothing, so without DELETE the flag is false and the path is
  // read next: "SIM out;" gives deleteResults false.
  deleteFlag_ = lit("DELETE")[_val = true] | eps[_val = false];

  // The optional flags are recognised only in this order: DATA_ANALYSE, then TIFF, then the path.
  exportCommand_ = lit("EXPORT") > exportIntensityArgs_[bind(&QuivexScriptCommandExport::type, _val) = _1] >
                   dataAnalyseFlag_[bind(&QuivexScriptCommandExport::dataAnalyse, _val) = _1] >
                   tiffFlag_[bind(&QuivexScriptCommandExport::tiff, _val) = _1] >
                   path_[bind(&QuivexScriptCommandExport::path, _val) = _1];
  exportIntensityArgs_ = lit("INTENSITY") > scriptExportTypeTable_[_val = _1];
  dataAnalyseFlag_ = lit("DATA_ANALYSE")[_val = true] | eps[_val = false];
  tiffFlag_ = lit("TIFF")[_val = true] | eps[_val = false];

  // "&&" only separates: when no range follows it, the list ends before it.
  rangeList_ = rangeAnyCommand_[push_back(bind(&QuivexScriptCommandRangeMulti::ranges, _val), _1)] % lit("&&");
  // RANGE_SAMPLE first, or it would be read as RANGE followed by "_SAMPLE".
  rangeAnyCommand_ = rangeSampleCommand_[_val = _1] | rangeCommand_[_val = _1];
  // The begin, end and step are stored as unevaluated expressions, so they may use tags and
  // arithmetic.
  rangeCommand_ = lit("RANGE") > scriptRangeOptionTable_[bind(&QuivexScriptCommandRange::factory, _val) = _1] >
                  rangeBeginValue_[bind(&QuivexScriptCommandRange::begin, _val) = _1] >
                  rangeEndValue_[bind(&QuivexScriptCommandRange::end, _val) = _1] >
                  rangeDivValue_[bind(&QuivexScriptCommandRange::step, _val) = _1];
  rangeSampleCommand_ =
      lit("RANGE_SAMPLE") > scriptRangeSampleTable_[bind(&QuivexScriptCommandRangeSample::factory, _val) = _1] >
      sampleObjectList_[bind(&QuivexScriptCommandRangeSample::objectNames, _val) = _1] >
      rangeBeginValue_[bind(&QuivexScriptCommandRangeSample::begin, _val) = _1] >
      rangeEndValue_[bind(&QuivexScriptCommandRangeSample::end, _val) = _1] >
      rangeDivValue_[bind(&QuivexScriptCommandRangeSample::step, _val) = _1];
  // At least one name is required. The skipper allows white space around the commas, as in "a ,
  // b".
  sampleObjectList_ = sampleObject_[push_back(_val, _1)] % lit(',');
  // The trailing eps makes these sequences, so a failure leaves the position in
  // front of the white space the string or expression grammar skipped.
  sampleObject_ = stringGrammar_[_val = _1] >> eps;
  rangeBeginValue_ = expressionGrammar_[_val = _1] >> eps;
  rangeEndValue_ = expressionGrammar_[_val = _1] >> eps;
  rangeDivValue_ = expressionGrammar_[_val = _1] >> eps;

  // SET takes a plain number through realNumber, not an expression as RANGE does.
  setCommand_ = lit("SET") > scriptSetOptionTable_[bind(&QuivexScriptCommandSet::setter, _val) = _1] >
                realNumber[bind(&QuivexScriptCommandSet::value, _val) = _1];
  dataAnalyseCommand_ = lit("DATA_ANALYSE") >
                        scriptExportTypeTable_[bind(&QuivexScriptCommandDataAnalyse::type, _val) = _1] >
                        path_[bind(&QuivexScriptCommandDataAnalyse::path, _val) = _1];
  addScanPointCommand_ = lit("ADD_SCANPOINT") > realNumber[bind(&QuivexScriptCommandAddScanPoint::x, _val) = _1] >
                         realNumber[bind(&QuivexScriptCommandAddScanPoint::y, _val) = _1] >
                         realNumber[bind(&QuivexScriptCommandAddScanPoint::z, _val) = _1];
  importScanPointCommand_ =
      lit("IMPORT_SCANPOINTS") > path_[bind(&QuivexScriptCommandImportScanPoint::path, _val) = _1];
  // This command takes no arguments. Its ";" is checked by command_ like every other command's.
  eraseAllScanPointCommand_ = lit("ERASE_ALL_SCANPOINTS") > eps;
  // Paths share the string grammar, with the trailing eps for the reason given above.
  path_ = stringGrammar_[_val = _1] >> eps;

  // These names appear in the error messages written when an expectation fails inside the rule.
  command_.name("command");
  // It is named "command" so that stray text after a ";" is reported as a missing command.
  scriptEnd_.name("command");
  loadCommand_.name("load command");
  simCommand_.name("sim command");
  exportCommand_.name("export command");
  exportIntensityArgs_.name("export intensity args");
  dataAnalyseFlag_.name("data_analyse_flag");
  tiffFlag_.name("tiff_flag");
  rangeAnyCommand_.name("range any command");
  rangeCommand_.name("range command");
  rangeSampleCommand_.name("range_sample command");
  sampleObject_.name("sample object");
  rangeBeginValue_.name("range begin value");
  rangeEndValue_.name("range end value");
  // A step left out is most often a negative one read into the end ("1 10 -1").
  rangeDivValue_.name(
      "range step (after the begin and the end; \"10 -1\" is the end 10 - 1: a step must be positive, or negative "
      "and in parentheses, as (-1))");
  setCommand_.name("set command");
  dataAnalyseCommand_.name("data analyse command");
  importScanPointCommand_.name("import scanpoint command");
  eraseAllScanPointCommand_.name("erase all scanpoint command");
  path_.name("path");

  // No inner rule has its own handler, so every expectation failure reaches script_. The handler
  // receives the start, end, failure position and expected item, and the parse then fails.
  qi::on_error<qi::fail>(script_,
                         phx::function<QuivexScriptErrorHandler>(handler_)(qi::_1, qi::_2, qi::_3, qi::_4));
}

QuivexScriptSyntaxResult parseScriptText(const std::string& text, const QuivexScriptNameTables& tables,
                                         std::ostream& messages) {
  QuivexScriptSyntaxResult result;
  // A new grammar is built for each call, so errorReported starts false for every script.
  QuivexScriptGrammar grammar(tables, messages);
  Iterator first = text.begin();
  std::vector<QuivexScriptCommand> commands;
  // script_ ends in eoi, so success means the whole text was consumed.
  result.parsed = qi::phrase_parse(first, text.end(), grammar, qi::ascii::space, commands);
  // A plain failure reports nothing: empty text fails at the first command_ without any
  // expectation failure, giving parsed false and errorReported false.
  result.errorReported = grammar.errorReported();
  // Commands are handed over only on success, so a script that fails partway yields none of its
  // earlier commands.
  if (result.parsed) result.commands = std::move(commands);
  return result;
}
