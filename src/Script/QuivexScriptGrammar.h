#pragma once
// The grammars of the script language: tags, tagged strings, expressions and the
// commands. Spirit is slow to compile: include this only from the grammar sources.

#include <boost/spirit/include/qi.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Script/QuivexScriptCommand.h"
#include "Script/QuivexScriptErrorHandler.h"

namespace quivex_script_spirit {
namespace qi = boost::spirit::qi;
using Iterator = std::string::const_iterator;
// The ASCII white space set: space, tab, line feed, vertical tab, form feed, carriage return.
using Skipper = qi::ascii::space_type;
}  // namespace quivex_script_spirit

// $(name); nothing is skipped inside.
class QuivexTagGrammar : public boost::spirit::qi::grammar<quivex_script_spirit::Iterator, QuivexScriptTag()> {
 public:
  explicit QuivexTagGrammar(const QuivexScriptErrorHandler& handler);

  boost::spirit::qi::symbols<char, QuivexScriptTag> scriptTagTable;
  boost::spirit::qi::rule<quivex_script_spirit::Iterator, QuivexScriptTag()> start, tag;
};

// A plain or quoted string with tags; nothing is skipped inside.
class QuivexStringGrammar
    : public boost::spirit::qi::grammar<quivex_script_spirit::Iterator, QuivexScriptTaggedString()> {
 public:
  explicit QuivexStringGrammar(const QuivexScriptErrorHandler& handler);

  QuivexTagGrammar tagGrammar;
  boost::spirit::qi::rule<quivex_script_spirit::Iterator, QuivexScriptTaggedString()> start, quotedString, string;
  boost::spirit::qi::rule<quivex_script_spirit::Iterator, char()> quotedStringChar, stringChar;
  boost::spirit::qi::rule<quivex_script_spirit::Iterator, QuivexScriptTag()> tag;
};

// Arithmetic over numbers and tags; white space is skipped before every element.
// Parentheses nest at most kMaxNesting deep: every level costs stack both here
// and when the expression is evaluated.
class QuivexExpressionGrammar
    : public boost::spirit::qi::grammar<quivex_script_spirit::Iterator, uncompiled_expression(),
                                        quivex_script_spirit::Skipper> {
 public:
  static constexpr int kMaxNesting = 200;

  explicit QuivexExpressionGrammar(const QuivexScriptErrorHandler& handler);

  int nesting = 0;
  QuivexTagGrammar tagGrammar;
  boost::spirit::qi::rule<quivex_script_spirit::Iterator, uncompiled_expression(), quivex_script_spirit::Skipper>
      start, expression, term, factor;
  boost::spirit::qi::rule<quivex_script_spirit::Iterator, QuivexScriptOperand(), quivex_script_spirit::Skipper>
      basicTerm;
};

// The whole script: one or more commands, each ended by ";", and nothing else.
class QuivexScriptGrammar
    : public boost::spirit::qi::grammar<quivex_script_spirit::Iterator, std::vector<QuivexScriptCommand>(),
                                        quivex_script_spirit::Skipper> {
 public:
  // Syntax-error messages go to messages; errorReported() tells whether one was written.
  QuivexScriptGrammar(const QuivexScriptNameTables& tables, std::ostream& messages);
  QuivexScriptGrammar(const QuivexScriptGrammar&) = delete;
  QuivexScriptGrammar& operator=(const QuivexScriptGrammar&) = delete;

  bool errorReported() const { return errorReported_; }

 private:
  template <typename Attribute>
  using Rule = boost::spirit::qi::rule<quivex_script_spirit::Iterator, Attribute(), quivex_script_spirit::Skipper>;

  bool errorReported_ = false;
  QuivexScriptErrorHandler handler_;

  boost::spirit::qi::symbols<char, int> scriptExportTypeTable_;
  boost::spirit::qi::symbols<char, std::shared_ptr<const SimulationRangerFactoryAny>> scriptRangeOptionTable_;
  boost::spirit::qi::symbols<char, std::shared_ptr<const SimulationSampleRangerFactoryAny>> scriptRangeSampleTable_;
  boost::spirit::qi::symbols<char, std::shared_ptr<const QuivexScriptOptionSetter>> scriptSetOptionTable_;
  QuivexExpressionGrammar expressionGrammar_;
  QuivexStringGrammar stringGrammar_;

  Rule<std::vector<QuivexScriptCommand>> script_;
  Rule<QuivexScriptCommand> command_;
  Rule<boost::spirit::unused_type> scriptEnd_;
  Rule<QuivexScriptCommandLoad> loadCommand_;
  Rule<QuivexScriptCommandSim> simCommand_;
  Rule<bool> deleteFlag_, dataAnalyseFlag_, tiffFlag_;
  Rule<QuivexScriptCommandExport> exportCommand_;
  Rule<int> exportIntensityArgs_;
  Rule<QuivexScriptCommandRangeMulti> rangeList_;
  Rule<QuivexScriptRangeAny> rangeAnyCommand_;
  Rule<QuivexScriptCommandRange> rangeCommand_;
  Rule<QuivexScriptCommandRangeSample> rangeSampleCommand_;
  Rule<std::vector<QuivexScriptTaggedString>> sampleObjectList_;
  Rule<QuivexScriptTaggedString> sampleObject_, path_;
  Rule<uncompiled_expression> rangeBeginValue_, rangeEndValue_, rangeDivValue_;
  Rule<QuivexScriptCommandSet> setCommand_;
  Rule<QuivexScriptCommandDataAnalyse> dataAnalyseCommand_;
  Rule<QuivexScriptCommandAddScanPoint> addScanPointCommand_;
  Rule<QuivexScriptCommandImportScanPoint> importScanPointCommand_;
  Rule<QuivexScriptCommandEraseAllScanPoint> eraseAllScanPointCommand_;
};
