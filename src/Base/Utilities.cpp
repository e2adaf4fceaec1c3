/*
 * Provides small helpers shared across the program: joining paths, file-dialog filters looked up
 * by kind, byte counts as text, and line reading that tolerates blank lines and CRLF ends. The
 * folder functions only forward to Platform. The bin-index pair converts between a position on a
 * linear or logarithmic axis and its value, one the inverse of the other.
 */
#include "Base/Utilities.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <istream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "Base/Constants.h"
#include "Platform/Platform.h"
#include "Platform/RegularFile.h"
#include "Platform/SettingsFolders.h"

std::string getExecutableDirectory() { return Platform::programDirectory(); }

std::string getSettingsDirectory() { return Platform::settingsWriteFolder(); }

std::string joinPath(const std::string& folder, const std::string& name) {
  std::string tail = name;
  if (tail.compare(0, 3, "//:") == 0) tail.erase(0, 3);
  for (char& c : tail)
    if (c == '\\') c = '/';
  // For example joinPath("data", "run\\out.txt") gives "data/run/out.txt", and joinPath("C:", "x")
  // gives "C:x".
  const bool folderEnds = folder.empty() || folder.back() == '/' || folder.back() == ':';
  const bool nameRooted = name.empty() || name.front() == '/' || name.front() == '\\';
  return (folderEnds || nameRooted) ? folder + tail : folder + "/" + tail;
}

bool fileCanBeOpened(const std::string& path) {
  // A negative descriptor means Platform::openRegularFile would not open it; a good one is closed
  // at once, since only the outcome is wanted.
  const int fd = Platform::openRegularFile(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void getFileDialogFilter(int kind, std::string& defaultPattern, std::string& filter) {
  using namespace FileTypeConstants;
  struct Row {
    const char* pattern;
    const char* filter;
  };
  // The row index is the dialog kind: kinds 6 to 8 reuse the .qvx or .sim patterns with the save
  // filters of SaveDialogKind.
  static constexpr Row rows[] = {
      {kQvxPattern, kQvxFilter}, {kSimPattern, kSimFilter}, {kCopPattern, kCopFilter},
      {kSamPattern, kSamFilter}, {kDatPattern, kDatFilter}, {kDatTiffPattern, kDatTiffFilter},
      {kQvxPattern, kSaveResultsFilter}, {kSimPattern, kSaveUnfinishedFilter},
      {kQvxPattern, kSaveUnfinishedResultsFilter},
  };
  // An out-of-range kind returns before either output is touched, so both keep what the caller put
  // there.
  if (kind < 0 || kind >= static_cast<int>(std::size(rows))) return;
  defaultPattern = rows[kind].pattern;
  filter = rows[kind].filter;
}

std::string toString(int value) { return std::to_string(value); }

std::string megabytesText(double bytes) { return std::to_string(static_cast<long long>(bytes / 1048576.0)) + " MB"; }

std::string memorySizeText(double bytes) {
  constexpr double kKilobyte = 1024.0;
  constexpr double kMegabyte = 1048576.0;
  constexpr double kGigabyte = 1073741824.0;
  if (bytes >= kGigabyte) {
    // Rounded down, as the smaller units are.
    std::ostringstream text;
    // Tenths are floored, so 45,633,000,000 bytes (42.499 GB) shows as "42.4 GB", not rounded up
    // to 42.5.
    text << std::fixed << std::setprecision(1) << std::floor(bytes / kGigabyte * 10.0) / 10.0 << " GB";
    return text.str();
  }
  if (bytes >= kMegabyte) return megabytesText(bytes);
  if (bytes >= kKilobyte) return std::to_string(static_cast<long long>(bytes / kKilobyte)) + " KB";
  return std::to_string(static_cast<long long>(bytes)) + " bytes";
}

std::string toLower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool isBlankLine(const std::string& line) {
  return line.find_first_not_of(" \r\n") == std::string::npos;
}

std::string byteOrderMarkAt(const std::string& text, std::size_t offset) {
  static const struct {
    const char* bytes;
    const char* name;
  } marks[] = {{"\xEF\xBB\xBF", "a UTF-8 byte-order mark"},
               {"\xFF\xFE", "a UTF-16 byte-order mark"},
               {"\xFE\xFF", "a UTF-16 byte-order mark"}};
  for (const auto& mark : marks)
    if (offset <= text.size() && text.compare(offset, std::strlen(mark.bytes), mark.bytes) == 0) return mark.name;
  return "";
}

void skipBlankLines(std::istream& in) {
  // mark holds the start of the last line read, so seeking back to it puts the first non-blank
  // line back; once getline reaches the end, no seek is made.
  std::streampos mark = in.tellg();
  std::string line;
  std::getline(in, line);
  while (!in.eof() && isBlankLine(line)) {
    mark = in.tellg();
    std::getline(in, line);
  }
  if (!in.eof()) in.seekg(mark);
}

bool readTextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

double withinOneTurn(double degrees) { return std::fmod(degrees, 360.0); }

// Halves go toward +infinity: 2.5 gives 3, and -2.5 gives -2 (floor -3, difference 0.5).
double roundHalfUp(double x) {
  const double low = std::floor(x);
  return (x - low >= 0.5) ? std::ceil(x) : low;
}

// n == 1 or a non-positive index gives minimum, which also avoids dividing by zero.
double binIndexToValue(int n, bool logarithmic, double maximum, double minimum, double index) {
  if (n == 1 || index <= 0) return minimum;
  const double fraction = index / (n - 1);
  if (!logarithmic) return minimum + fraction * (maximum - minimum);
  const double lo = std::log10(minimum);
  // A log axis interpolates the exponents: n = 3 from 1 to 100, index 1 gives 10^(0 + 0.5 * 2) =
  // 10.
  return std::pow(10.0, lo + fraction * (std::log10(maximum) - lo));
}

double valueToBinIndex(int n, bool logarithmic, double maximum, double minimum, double value) {
  if (!logarithmic) return (value - minimum) / (maximum - minimum) * (n - 1);
  if (value <= 0) return -1;
  const double lo = std::log10(minimum);
  // Same example reversed: value 10 gives (1 - 0) / (2 - 0) * 2 = 1.
  return (std::log10(value) - lo) / (std::log10(maximum) - lo) * (n - 1);
}
