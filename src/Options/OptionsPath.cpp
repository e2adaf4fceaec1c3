/*
 * Keeps the two cross-section folders: reset fills them from the built-in defaults,
 * readStreamTextMode takes key=value lines and writeStreamTextMode writes both back in that form,
 * so a written file reads back to the same folders. Folders are stored with '/' in place of
 * backslashes.
 */
#include "Options/OptionsPath.h"

#include <istream>
#include <ostream>
#include <vector>

#include "Base/Constants.h"
#include "Platform/Log.h"
#include "Base/Utilities.h"

namespace {

// Folders are kept with '/' separators whatever the file held.
std::string pathForm(std::string value) {
  for (char& c : value)
    if (c == '\\') c = '/';
  return value;
}

// Splits at every '=': "a=b=c" gives {"a","b","c"}, "key=" gives {"key",""}, and a line without
// '=' gives one piece.
std::vector<std::string> splitAtEquals(const std::string& line) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  for (;;) {
    const auto equals = line.find('=', start);
    pieces.push_back(line.substr(start, equals == std::string::npos ? std::string::npos : equals - start));
    if (equals == std::string::npos) break;
    start = equals + 1;
  }
  return pieces;
}

}  // namespace

void OptionsPath::reset() {
  elsepaFolder = pathForm(TabulatedDataFolders::kElsepa);
  czyzewski90Folder = pathForm(TabulatedDataFolders::kMottCzyzewski90);
  QUIVEX_LOG(3, "ELSEPA path: " + elsepaFolder);
  QUIVEX_LOG(3, "Czyzewski90 path: " + czyzewski90Folder);
}

// Lines are applied to a copy that replaces this object once the stream ends. A repeated key
// overrides the earlier one, a key absent from the file keeps its current folder, and text after a
// second '=' is dropped.
void OptionsPath::readStreamTextMode(std::istream& in) {
  OptionsPath next(*this);
  std::string line;
  while (readTextLine(in, line)) {
    const std::vector<std::string> pieces = splitAtEquals(line);
    // A line without '=' has no value: skipped, blank lines included.
    if (pieces.size() < 2) continue;
    const std::string& key = pieces[0];
    if (key == kCzyzewski90Key)
      next.czyzewski90Folder = pathForm(pieces[1]);
    else if (key == kElsepaKey)
      next.elsepaFolder = pathForm(pieces[1]);
    else
      QUIVEX_LOG(3, "Unknown keyword: " + key + "for line: " + line);
  }
  *this = next;
}

void OptionsPath::writeStreamTextMode(std::ostream& out) const {
  out << kCzyzewski90Key << '=' << czyzewski90Folder << '\n';
  out << kElsepaKey << '=' << elsepaFolder << '\n';
}

std::string OptionsPath::resolveFolder(const std::string& folder) {
  // Only a leading '/' counts as absolute; an empty value is also passed to joinPath with the
  // program directory.
  if (!folder.empty() && folder.front() == '/') return folder;
  return joinPath(getExecutableDirectory(), folder);
}
