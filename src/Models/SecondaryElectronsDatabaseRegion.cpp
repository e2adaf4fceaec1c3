/*
 * Loads the named materials' plasmon energies and work functions from a CSV file into a name list
 * and two maps, and looks values up by exact name. instance() builds the process-wide copy once,
 * at first use. readData drops the header line and passes each later line to parseLine. A name
 * given twice appears twice in the list, and the maps keep the later line's values.
 */
#include "Models/SecondaryElectronsDatabaseRegion.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>

#include "Platform/Log.h"
#include "Base/Utilities.h"

namespace {

const char* const kSourceName = "src\\Models\\SecondaryElectronsDatabaseRegion";
const char* const kFileName = "SecondaryElectronDataRegion.csv";

// The whole field as a number in the classic locale; anything else gives 0.
double fieldValue(const std::string& field) {
  // Examples: "3.5" gives 3.5, " 3.5 " gives 3.5 because the whitespace around it is skipped,
  // "3.5x" gives 0, and an empty field gives 0.
  std::istringstream in(field);
  in.imbue(std::locale::classic());
  double value = 0.0;
  if (!(in >> value)) return 0.0;
  in >> std::ws;
  return in.eof() ? value : 0.0;
}

// Splits at every comma and ignores quotes: "a,," gives three fields, "a", "" and "", and an empty
// line gives one empty field.
std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

}  // namespace

const SecondaryElectronsDatabaseRegion& SecondaryElectronsDatabaseRegion::instance() {
  static const SecondaryElectronsDatabaseRegion database = [] {
    SecondaryElectronsDatabaseRegion loaded;
    loaded.readData(joinPath(joinPath(getExecutableDirectory(), ""), kFileName));
    return loaded;
  }();
  return database;
}

void SecondaryElectronsDatabaseRegion::readData(const std::string& path) {
  std::ifstream in;
  if (fileCanBeOpened(path)) in.open(path);
  if (!in.is_open()) {
    QUIVEX_LOG_AS(kSourceName, "SecondaryElectronsDatabaseRegion::readData", 1,
                  "Invalid file, cannot open filepath: " + path);
    return;
  }
  std::string line;
  // The first line is thrown away without being checked.
  readTextLine(in, line);  // header
  while (readTextLine(in, line)) parseLine(line);
}

void SecondaryElectronsDatabaseRegion::parseLine(const std::string& line) {
  const std::vector<std::string> fields = splitFields(line);
  // Needing at least two characters keeps the substring below within the field.
  if (fields.size() < 3 || fields[0].size() < 2) {
    QUIVEX_LOG_AS(kSourceName, "SecondaryElectronsDatabaseRegion::parseLine", 1,
                  "Line skipped, it needs a quoted name and two values: " + line);
    return;
  }
  // Drops the first and last characters without checking that they are quotes, so "Gold" in quotes
  // becomes Gold.
  const std::string name = fields[0].substr(1, fields[0].size() - 2);
  names_.push_back(name);
  plasmonEnergies_[name] = fieldValue(fields[1]);
  workFunctions_[name] = fieldValue(fields[2]);
}

double SecondaryElectronsDatabaseRegion::getPlasmonEnergy_eV(const std::string& name) const {
  const auto found = plasmonEnergies_.find(name);
  if (found != plasmonEnergies_.end()) return found->second;
  QUIVEX_LOG_AS(kSourceName, "SecondaryElectronsDatabaseRegion::getPlasmonEnergy_eV", 1,
                "Invalid name, cannot retrieve data, return 0.0 (" + name + ").");
  return 0.0;
}

double SecondaryElectronsDatabaseRegion::getWorkFunctionEnergy_eV(const std::string& name) const {
  const auto found = workFunctions_.find(name);
  if (found != workFunctions_.end()) return found->second;
  QUIVEX_LOG_AS(kSourceName, "SecondaryElectronsDatabaseRegion::getWorkFunctionEnergy_eV", 1,
                "Invalid name, cannot retrieve data, return 0.0 (" + name + ").");
  return 0.0;
}

bool SecondaryElectronsDatabaseRegion::hasName(const std::string& name) const {
  // A linear search through the list; it does not use the maps.
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}
