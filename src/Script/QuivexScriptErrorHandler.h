#pragma once
// Writes a syntax-error message for a rule that failed at an expectation point:
// Error! Expecting <what> here: "<rest of the text>", with no line end. Attached
// to the start rule of every script grammar (and of the scan-point file grammar).

#include <boost/spirit/home/support/info.hpp>

#include <ostream>
#include <sstream>
#include <string>

class QuivexScriptErrorHandler {
 public:
  typedef void result_type;

  // reported, when given, is set on every message.
  explicit QuivexScriptErrorHandler(std::ostream& out, bool* reported = nullptr) : out_(&out), reported_(reported) {}

  template <typename Iterator>
  void operator()(Iterator /*ruleBegin*/, Iterator textEnd, Iterator errorPosition,
                  const boost::spirit::info& expected) const {
    std::ostringstream message;
    message << "Error! Expecting " << expected << " here: \"" << std::string(errorPosition, textEnd) << "\"";
    *out_ << message.str() << std::flush;
    if (reported_) *reported_ = true;
  }

 private:
  std::ostream* out_;
  bool* reported_;
};
