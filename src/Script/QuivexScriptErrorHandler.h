#pragma once
// Writes a syntax-error message for a rule that failed at an expectation point:
// Error! Expecting <what> here: "<the rest of the text>", with no line end; a text of
// several lines also gets "at line L, column C" before "here", and a rest longer than
// 80 characters is cut there with "..." (the rest of a large script flooded the
// terminal). Attached to the start rule of every script grammar, so lines count from
// the start of the text.

#include <boost/spirit/home/support/info.hpp>

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>

class QuivexScriptErrorHandler {
 public:
  typedef void result_type;

  // reported, when given, is set on every message.
  explicit QuivexScriptErrorHandler(std::ostream& out, bool* reported = nullptr) : out_(&out), reported_(reported) {}

  static constexpr std::size_t kShown = 80;

  template <typename Iterator>
  void operator()(Iterator ruleBegin, Iterator textEnd, Iterator errorPosition,
                  const boost::spirit::info& expected) const {
    std::size_t line = 1, column = 1;
    for (Iterator i = ruleBegin; i != errorPosition; ++i) {
      const bool newLine = *i == '\n';
      line += newLine ? 1 : 0;
      column = newLine ? 1 : column + 1;
    }
    bool severalLines = line > 1;
    std::string shown;
    Iterator i = errorPosition;
    for (; i != textEnd && shown.size() < kShown; ++i) shown += *i;
    for (Iterator rest = i; !severalLines && rest != textEnd; ++rest) severalLines = *rest == '\n';
    for (Iterator seen = errorPosition; !severalLines && seen != i; ++seen) severalLines = *seen == '\n';
    if (i != textEnd) shown += "...";
    std::ostringstream message;
    message << "Error! Expecting " << expected;
    if (severalLines) message << " at line " << line << ", column " << column;
    message << " here: \"" << shown << "\"";
    *out_ << message.str() << std::flush;
    if (reported_) *reported_ = true;
  }

 private:
  std::ostream* out_;
  bool* reported_;
};
