#pragma once
// The number of the script language: the standard real-number reader (optional
// sign, ".5" and "5." allowed, exponent, nan/inf/infinity in any case), reported
// in syntax errors as <real-number> rather than the library's <real>.

#include <boost/proto/proto.hpp>
#include <boost/spirit/include/qi_numeric.hpp>
#include <boost/spirit/include/qi_parse.hpp>

namespace quivex_script_spirit {

struct RealNumberParser : boost::spirit::qi::primitive_parser<RealNumberParser> {
  template <typename Context, typename Iterator>
  struct attribute {
    typedef double type;
  };

  template <typename Iterator, typename Context, typename Skipper, typename Attribute>
  bool parse(Iterator& first, const Iterator& last, Context& context, const Skipper& skipper,
             Attribute& attribute) const {
    // Skips white space in front of the number itself, so an error points past it.
    return boost::spirit::qi::any_real_parser<double>().parse(first, last, context, skipper, attribute);
  }

  template <typename Context>
  boost::spirit::info what(Context&) const {
    return boost::spirit::info("real-number");
  }
};

// A grammar terminal, usable on either side of any operator.
const boost::proto::terminal<RealNumberParser>::type realNumber = {{}};

}  // namespace quivex_script_spirit
