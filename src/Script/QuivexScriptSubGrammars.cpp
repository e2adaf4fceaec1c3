// Tags, tagged strings and expressions.

#include <boost/phoenix/bind/bind_function.hpp>
#include <boost/phoenix/core.hpp>
#include <boost/phoenix/function.hpp>
#include <boost/phoenix/operator.hpp>

#include "Script/QuivexScriptGrammar.h"
#include "Script/QuivexScriptRealNumber.h"
#include "Script/QuivexScriptSyntax.h"

namespace qi = boost::spirit::qi;
namespace phx = boost::phoenix;
using namespace quivex_script_spirit;

namespace {

// These are free-function forms of the attributes' append methods, bound with phx::bind to _val in
// the semantic actions below.
void appendTag(QuivexScriptTaggedString& target, const QuivexScriptTag& tag) { target.appendTag(tag); }
void appendChar(QuivexScriptTaggedString& target, char c) { target.appendChar(c); }

void appendNested(uncompiled_expression& target, const uncompiled_expression& nested) { target.appendNested(nested); }
// The operator is recorded before its operand, so a+b-c becomes nested a, Add, nested b, Subtract,
// nested c.
void appendOperatorAndNested(uncompiled_expression& target, math_op code, const uncompiled_expression& nested) {
  target.appendOperator(code);
  target.appendNested(nested);
}
void appendOperand(uncompiled_expression& target, const QuivexScriptOperand& operand) { target.appendOperand(operand); }
// A negation is recorded as MathOpNegate immediately before its operand.
void appendNegatedOperand(uncompiled_expression& target, const QuivexScriptOperand& operand) {
  target.appendOperator(MathOpNegate);
  target.appendOperand(operand);
}

// Parses its subject one nesting level deeper, and raises a syntax error in
// place of running out of stack when the levels run out.
template <typename Subject>
struct NestingGuard : qi::primitive_parser<NestingGuard<Subject>> {
  // The subject is held by pointer, so the guarded rule must outlive the guard. The depth counter
  // is shared with the grammar, so every parenthesised level counts against the same counter.
  NestingGuard(const Subject& subject, int& depth, int limit) : subject(&subject), depth(&depth), limit(limit) {}

  template <typename Context, typename It>
  struct attribute {
    typedef uncompiled_expression type;
  };

  template <typename It, typename Context, typename Skip, typename Attribute>
  bool parse(It& first, const It& last, Context& context, const Skip& skipper, Attribute& attribute) const {
    // The limit is raised as an expectation failure at the current position, so it is reported
    // like any other syntax error, with what() as the expected item. With a limit of N, the
    // (N+1)th open parenthesis finds depth N and throws.
    if (*depth >= limit) boost::throw_exception(qi::expectation_failure<It>(first, last, what(context)));
    // Decrementing in the destructor restores the depth whether the subject succeeds, fails or
    // throws.
    struct Level {
      int* depth;
      explicit Level(int* d) : depth(d) { ++*depth; }
      ~Level() { --*depth; }
    } level(depth);
    return subject->parse(first, last, context, skipper, attribute);
  }

  template <typename Context>
  boost::spirit::info what(Context&) const {
    return boost::spirit::info("expression nested at most " + std::to_string(limit) + " deep");
  }

  const Subject* subject;
  int* depth;
  int limit;
};

// A name's position in this array becomes the kind of its tag.
const char* const kTagNames[] = {"sim_name",       "sim_path",       "ranged_value1",  "ranged_value2",
                                 "ranged_value3",  "current_value1", "current_value2", "current_value3"};

}  // namespace

QuivexTagGrammar::QuivexTagGrammar(const QuivexScriptErrorHandler& handler) : QuivexTagGrammar::base_type(start) {
  for (int kind = 0; kind < 8; ++kind) {
    QuivexScriptTag tag;
    tag.name = kTagNames[kind];
    tag.kind = kind;
    scriptTagTable.add(tag.name, tag);
  }

  start %= tag >> qi::eps;
  // The expectation operators make an unknown name after "$(", or a missing ')', throw instead of
  // backtracking.
  tag %= qi::lit("$(") > scriptTagTable > qi::lit(')');

  qi::on_error<qi::fail>(start, phx::function<QuivexScriptErrorHandler>(handler)(qi::_1, qi::_2, qi::_3, qi::_4));
}

QuivexStringGrammar::QuivexStringGrammar(const QuivexScriptErrorHandler& handler)
    : QuivexStringGrammar::base_type(start), tagGrammar(handler) {
  using qi::_1;
  using qi::_val;

  start = (quotedString[_val = _1] | string[_val = _1]) >> qi::eps;
  // A tag is tried before a plain character, so every "$(" inside quotes must start a valid tag. A
  // missing closing quote is an error rather than a failed match.
  quotedString = qi::lit('"') >>
                     +(tag[phx::bind(&appendTag, _val, _1)] | quotedStringChar[phx::bind(&appendChar, _val, _1)]) >
                 qi::lit('"');
  quotedStringChar %= ~qi::standard::char_('"');
  string = +(tag[phx::bind(&appendTag, _val, _1)] | stringChar[phx::bind(&appendChar, _val, _1)]);
  // White space, ';' and ',' end an unquoted string.
  stringChar %= ~qi::standard::char_(" \t\n\v\f\r;,");
  // The tag grammar's own rule, without its error report: an error inside a
  // tag is reported once, by this grammar's start rule.
  tag %= qi::lit("$(") > tagGrammar.scriptTagTable > qi::lit(')');

  quotedString.name("quoted string");
  quotedStringChar.name("quoted string char");
  string.name("string");
  stringChar.name("string char");
  tag.name("tag");

  qi::on_error<qi::fail>(start, phx::function<QuivexScriptErrorHandler>(handler)(qi::_1, qi::_2, qi::_3, qi::_4));
}

QuivexExpressionGrammar::QuivexExpressionGrammar(const QuivexScriptErrorHandler& handler)
    : QuivexExpressionGrammar::base_type(start), tagGrammar(handler) {
  using qi::_1;
  using qi::_val;

  using ExpressionRule = decltype(expression);
  // The guard is wrapped as a proto terminal so it can appear in the rule expressions below.
  const typename boost::proto::terminal<NestingGuard<ExpressionRule>>::type nestedExpression = {
      NestingGuard<ExpressionRule>(expression, nesting, kMaxNesting)};

  start = expression[_val = _1] >> qi::eps;
  // No expectation after + and -: an operator without a term ends the expression
  // before the operator. The operator is recorded only with its term.
  expression = term[phx::bind(&appendNested, _val, _1)] >>
               *((qi::lit('+') >> term)[phx::bind(&appendOperatorAndNested, _val, math_op(MathOpAdd), _1)] |
                 (qi::lit('-') >> term)[phx::bind(&appendOperatorAndNested, _val, math_op(MathOpSubtract), _1)]);
  // After '*' or '/' a factor is required, so "2*" is a syntax error. After '+' or '-' a term is
  // only tried, so "2+" stops before the '+'.
  term = factor[phx::bind(&appendNested, _val, _1)] >>
         *((qi::lit('*') > factor)[phx::bind(&appendOperatorAndNested, _val, math_op(MathOpMultiply), _1)] |
           (qi::lit('/') > factor)[phx::bind(&appendOperatorAndNested, _val, math_op(MathOpDivide), _1)]);
  // The minus is tried before the number, so -3 is a negated 3 and --1 a negated -1.
  factor = (qi::lit('-') > basicTerm)[phx::bind(&appendNegatedOperand, _val, _1)] |
           basicTerm[phx::bind(&appendOperand, _val, _1)] |
           (qi::lit('(') >> nestedExpression >> qi::lit(')'))[phx::bind(&appendNested, _val, _1)];
  // A tag is tried before a number.
  basicTerm = tagGrammar[_val = _1] | realNumber[_val = _1];

  expression.name("expression");
  term.name("term");
  factor.name("factor");
  basicTerm.name("basic term");

  qi::on_error<qi::fail>(start, phx::function<QuivexScriptErrorHandler>(handler)(qi::_1, qi::_2, qi::_3, qi::_4));
}

// A fresh grammar reports errors to messages. result is assigned only when the whole text parses.
// With no skipper, "a b" stops at the space and returns false.
bool parseTaggedStringText(const std::string& text, QuivexScriptTaggedString& result, std::ostream& messages) {
  QuivexStringGrammar grammar{QuivexScriptErrorHandler(messages)};
  Iterator first = text.begin();
  QuivexScriptTaggedString parsed;
  if (!qi::parse(first, text.end(), grammar, parsed) || first != text.end()) return false;
  result = std::move(parsed);
  return true;
}

// The ascii::space skipper ignores white space between tokens. Text left over, such as the '+' of
// "2+", makes the call return false and leaves result unchanged.
bool parseExpressionText(const std::string& text, uncompiled_expression& result, std::ostream& messages) {
  QuivexExpressionGrammar grammar{QuivexScriptErrorHandler(messages)};
  Iterator first = text.begin();
  uncompiled_expression parsed;
  if (!qi::phrase_parse(first, text.end(), grammar, qi::ascii::space, parsed) || first != text.end()) return false;
  result = std::move(parsed);
  return true;
}
