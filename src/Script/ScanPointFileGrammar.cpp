// The grammar of the scan-point import file and its reader.

#include <sys/stat.h>

#include <boost/phoenix/core.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/phoenix/stl/container.hpp>
#include <boost/spirit/include/qi.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "Base/Utilities.h"
#include "Platform/AvailableMemory.h"
#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptRealNumber.h"
#include "Script/ScanPointFile.h"

namespace qi = boost::spirit::qi;
namespace phx = boost::phoenix;

namespace {

using Iterator = std::string::const_iterator;
using Skipper = qi::ascii::space_type;
using Position = std::vector<double>;

// start = coord+ eps; coord = number > number > number. A group whose first
// number is missing ends the list quietly; one cut short later fails the parse and
// sets cut.
class ScanPointFileGrammar : public qi::grammar<Iterator, std::vector<Position>(), Skipper> {
 public:
  ScanPointFileGrammar() : ScanPointFileGrammar::base_type(start) {
    using phx::push_back;
    using qi::_1;
    using qi::_val;
    using quivex_script_spirit::realNumber;

    // raw[eps] skips the white space before a group and marks where it starts.
    start = +(qi::omit[qi::raw[qi::eps][push_back(phx::ref(starts), phx::begin(_1))]] >> coord[push_back(_val, _1)]) >>
            qi::eps;
    coord = realNumber[push_back(_val, _1)] > realNumber[push_back(_val, _1)] > realNumber[push_back(_val, _1)];

    coord.name("scan_point coord");
    qi::on_error<qi::fail>(start, phx::ref(cut) = true);
  }

  qi::rule<Iterator, std::vector<Position>(), Skipper> start;
  qi::rule<Iterator, Position(), Skipper> coord;
  // Where each group read starts; a last group attempted but not read may follow.
  std::vector<Iterator> starts;
  // Set when a group was cut short after its first number.
  bool cut = false;
};

// Why the path cannot be read as a file, empty when it can: a folder opens as a
// stream on Linux and reads as empty, a FIFO blocks the script for ever, a device
// reads garbage.
std::string openProblem(const std::string& path, std::uint64_t& size) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  size = static_cast<std::uint64_t>(info.st_size);
  return "";
}

// The text up to the first NUL (nul tells whether one ended it) and at most size
// bytes, with the '\r' of every CRLF removed so that files from either platform
// read alike, also in a syntax message's rest. Read in blocks into room made once
// for the whole: grown a byte at a time, a large text took twice its size.
std::string readFileText(std::istream& in, std::uint64_t size, bool& nul) {
  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  std::vector<char> block(1 << 16);
  nul = false;
  std::uint64_t left = size;
  while (!nul && left > 0) {
    in.read(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), left)));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    left -= got;
    const auto end = block.begin() + static_cast<std::ptrdiff_t>(got);
    const auto stop = std::find(block.begin(), end, '\0');
    nul = stop != end;
    for (auto c = block.begin(); c != stop; ++c) {
      if (*c == '\n' && !text.empty() && text.back() == '\r') text.pop_back();
      text += *c;
    }
  }
  // A size counted up to a NUL stops just before it.
  if (!nul && left == 0) nul = in.peek() == '\0';
  return text;
}

// The white-space separated words up to the first NUL, and the bytes before it, read
// in blocks and kept nowhere: what a file too large to be judged by its size holds.
std::uint64_t countWords(std::istream& in, std::uint64_t& textBytes) {
  std::vector<char> block(1 << 16);
  std::uint64_t words = 0;
  textBytes = 0;
  bool inWord = false;
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    const std::streamsize got = in.gcount();
    for (std::streamsize i = 0; i < got; ++i, ++textBytes) {
      const char c = block[static_cast<std::size_t>(i)];
      if (c == '\0') return words;
      const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
      if (!space && !inWord) ++words;
      inWord = !space;
    }
  }
  return words;
}

// Why the simulation may not hold the positions or the memory cannot take them
// while they are read (total positions, imported of them, from a text of
// textBytes); empty when they fit.
std::string fitProblem(const std::string& path, std::uint64_t total, std::uint64_t imported, std::uint64_t textBytes,
                       const std::optional<std::uint64_t>& availableMemory, const char* about) {
  const std::string holds =
      "the scan-point file \"" + path + "\" holds " + about + std::to_string(imported) + " scan points";
  if (total > kMostScanPositions)
    return holds + (total > imported ? " (" + std::to_string(total - imported) +
                                           (total - imported == 1 ? " is" : " are") + " set already)"
                                     : "") +
           ", more than the " + std::to_string(kMostScanPositions) + " a simulation may hold";
  // The text is held whole while it is parsed; counting it twice leaves the
  // program room besides.
  const double bytes = 2.0 * static_cast<double>(textBytes) + static_cast<double>(total) * kImportBytesPerPosition;
  if (availableMemory && bytes > static_cast<double>(*availableMemory)) {
    return holds + ", which would need about " + megabytesText(bytes) + " of memory to read, more than the " +
           megabytesText(static_cast<double>(*availableMemory)) + " available";
  }
  return "";
}

void refuseUnfit(const std::string& problem) {
  if (!problem.empty()) throw QuivexScriptError(problem);
}

// The line, from 1, of each of the first count offsets (in ascending order).
void appendLines(const std::string& text, const std::vector<Iterator>& starts, std::size_t count,
                 std::vector<std::size_t>& lines) {
  std::size_t line = 1;
  Iterator counted = text.begin();
  for (std::size_t i = 0; i < count; ++i) {
    line += static_cast<std::size_t>(std::count(counted, starts[i], '\n'));
    counted = starts[i];
    lines.push_back(line);
  }
}

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

Iterator skipSpace(Iterator at, Iterator end) { return std::find_if_not(at, end, isSpace); }

// "<path> line <n>: ", the line of at counted from 1.
std::string placeOf(const std::string& path, const std::string& text, Iterator at) {
  return path + " line " + std::to_string(1 + std::count(text.begin(), at, '\n')) + ": ";
}

// The text from at to end, at most 40 characters of it (then "..."), between quotes:
// only what is shown is copied, the line may be the whole of a large file.
std::string quoted(Iterator at, Iterator end) {
  constexpr std::ptrdiff_t kShown = 40;
  const bool cut = end - at > kShown;
  return "\"" + (cut ? std::string(at, at + kShown) + "..." : std::string(at, end)) + "\"";
}

// What stands at at, after the white space before it, is no number: a NUL byte that
// ended the text, a byte-order mark, or the text up to until (trailing white space
// left out).
std::string notANumber(const std::string& text, Iterator at, Iterator until, bool nul) {
  if (at == text.end() && nul) return "a NUL byte is not a number";
  const std::string mark = byteOrderMarkAt(text, static_cast<std::size_t>(at - text.begin()));
  if (!mark.empty()) return mark + " is not a number";
  while (until != at && isSpace(*(until - 1))) --until;
  return quoted(at, until) + " is not a number";
}

// Where the positions stop short of the end of the text (at, after the white
// space before it, or the end): the file, the line and the rest of that line.
std::string notAScanPoint(const std::string& path, const std::string& text, Iterator at, bool nul) {
  const std::string where = placeOf(path, text, at);
  if (at == text.end() && !nul) return where + "the file ends before its first scan point";
  return where + notANumber(text, at, std::find(at, text.end(), '\n'), nul);
}

// A group started at group lacks a number: named by what stands where the number
// should, or, at the end of the file, by the numbers the group has. The group is read
// again number by number: where the grammar failed may lie past a number too large
// to read.
std::string notAFullScanPoint(const std::string& path, const std::string& text, Iterator group, bool nul) {
  std::string numbers;
  Iterator at = group;
  for (int count = 0; count < 3; ++count) {
    at = skipSpace(at, text.end());
    Iterator end = at;
    double value = 0.0;
    if (!qi::parse(end, text.end(), quivex_script_spirit::realNumber, value)) {
      if (at != text.end() || nul)
        return placeOf(path, text, at) + notANumber(text, at, std::find_if(at, text.end(), isSpace), nul);
      return placeOf(path, text, group) + "the scan point " + quoted(numbers.begin(), numbers.end()) + " has only " +
             std::to_string(count) + " of its 3 numbers";
    }
    numbers += (count == 0 ? "" : " ") + std::string(at, end);
    at = end;
  }
  return placeOf(path, text, group) + "the scan point could not be read";
}

}  // namespace

void readScanPointFile(const std::string& path, std::vector<std::vector<double>>& positions,
                       std::vector<std::size_t>* lines, std::optional<std::uint64_t> availableMemory) {
  ScanPointFileGrammar grammar;

  std::uint64_t size = 0;
  std::string problem = openProblem(path, size);
  std::ifstream in;
  if (problem.empty()) {
    in.open(path);
    if (!in.is_open()) problem = std::strerror(errno);
  }
  if (!problem.empty()) throw QuivexScriptError("cannot open the scan-point file \"" + path + "\": " + problem);

  // A group takes at least 6 bytes ("0 0 0" and a separator): a file whose size
  // allows too many has its words counted before anything is kept.
  const std::uint64_t held = positions.size();
  const std::uint64_t most = (size + 1) / 6;
  if (!fitProblem(path, held + most, most, size, availableMemory, "").empty()) {
    const std::uint64_t counted = countWords(in, size) / 3;
    refuseUnfit(fitProblem(path, held + counted, counted, size, availableMemory, "about "));
    in.clear();
    in.seekg(0);
  }
  bool nul = false;
  const std::string text = readFileText(in, size, nul);

  std::vector<Position> read;
  Iterator first = text.begin();
  const bool parsed = qi::phrase_parse(first, text.end(), grammar, qi::ascii::space, read);
  if (grammar.cut)
    throw QuivexScriptError(notAFullScanPoint(path, text, grammar.starts.back(), nul));
  // Whatever is left is no position: a point quietly lost there (a comment, a word, a
  // number too large) would leave the user with fewer points than the file shows.
  first = skipSpace(first, text.end());
  if (!parsed || first != text.end() || nul) throw QuivexScriptError(notAScanPoint(path, text, first, nul));
  // Numbers written without white space between them ("1-2-3") escape the count.
  refuseUnfit(fitProblem(path, held + read.size(), read.size(), size, availableMemory, ""));
  if (lines) appendLines(text, grammar.starts, read.size(), *lines);
  positions.insert(positions.end(), read.begin(), read.end());
}

void readScanPointFile(const std::string& path, std::vector<std::vector<double>>& positions) {
  readScanPointFile(path, positions, nullptr, Platform::availableMemoryBytes());
}
