// The grammar of the scan-point import file and its reader.

#include <sys/stat.h>

#include <boost/phoenix/core.hpp>
#include <boost/phoenix/function.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/phoenix/stl/container.hpp>
#include <boost/spirit/include/qi.hpp>
#include <fstream>
#include <iterator>

#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptErrorHandler.h"
#include "Script/QuivexScriptRealNumber.h"
#include "Script/ScanPointFile.h"

namespace qi = boost::spirit::qi;
namespace phx = boost::phoenix;

namespace {

using Iterator = std::string::const_iterator;
using Skipper = qi::ascii::space_type;
using Position = std::vector<double>;

// start = coord+ eps; coord = number > number > number. A group whose first
// number is missing ends the list quietly; one cut short later is a syntax error.
class ScanPointFileGrammar : public qi::grammar<Iterator, std::vector<Position>(), Skipper> {
 public:
  explicit ScanPointFileGrammar(const QuivexScriptErrorHandler& handler) : ScanPointFileGrammar::base_type(start) {
    using phx::push_back;
    using qi::_1;
    using qi::_val;
    using quivex_script_spirit::realNumber;

    start = +coord[push_back(_val, _1)] >> qi::eps;
    coord = realNumber[push_back(_val, _1)] > realNumber[push_back(_val, _1)] > realNumber[push_back(_val, _1)];

    coord.name("scan_point coord");
    qi::on_error<qi::fail>(start, phx::function<QuivexScriptErrorHandler>(handler)(qi::_1, qi::_2, qi::_3, qi::_4));
  }

  qi::rule<Iterator, std::vector<Position>(), Skipper> start;
  qi::rule<Iterator, Position(), Skipper> coord;
};

// Something that exists and is no regular file: a folder opens as a stream on Linux
// and reads as empty, a FIFO blocks the script for ever, a device reads garbage.
bool isNotRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// The text up to the first NUL, with the '\r' of every CRLF removed so that
// files from either platform read alike, also in a syntax message's rest.
std::string readFileText(std::istream& in) {
  std::string text;
  for (std::istreambuf_iterator<char> it(in), end; it != end && *it != '\0'; ++it) {
    if (*it == '\n' && !text.empty() && text.back() == '\r') text.pop_back();
    text += *it;
  }
  return text;
}

}  // namespace

void readScanPointFile(const std::string& path, std::vector<std::vector<double>>& positions, std::ostream& messages) {
  const ScanPointFileGrammar grammar{QuivexScriptErrorHandler(messages)};

  std::ifstream in;
  if (!isNotRegularFile(path)) in.open(path);
  if (!in.is_open()) throw QuivexScriptError("impossible_to_open_file:" + path);
  const std::string text = readFileText(in);

  std::vector<Position> read;
  Iterator first = text.begin();
  if (!qi::phrase_parse(first, text.end(), grammar, qi::ascii::space, read))
    throw QuivexScriptError("error parsing scan_point import file");
  positions.insert(positions.end(), read.begin(), read.end());
}
