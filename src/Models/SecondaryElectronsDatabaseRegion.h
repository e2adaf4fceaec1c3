#pragma once
// Plasmon energy and work function (eV) of named materials, read from
// "SecondaryElectronDataRegion.csv" beside the program.

#include <map>
#include <string>
#include <vector>

class SecondaryElectronsDatabaseRegion {
 public:
  // Empty database; nothing is read.
  SecondaryElectronsDatabaseRegion() = default;
  virtual ~SecondaryElectronsDatabaseRegion() = default;

  // The process-wide database, read from the program folder at first use (not
  // before main, so the program folder and the log are settled by then).
  static const SecondaryElectronsDatabaseRegion& instance();

  // Reads the CSV file into the collections (appending). A file that cannot be
  // opened is logged at level 1 and leaves them as they are.
  void readData(const std::string& path);
  // One data line: "name" (first and last char dropped), plasmon energy, work
  // function. Lines with fewer than three fields or a name field shorter than two
  // chars are skipped with a level-1 log.
  void parseLine(const std::string& line);

  // The value for a name, or 0 after a level-1 log when the name is unknown.
  double getPlasmonEnergy_eV(const std::string& name) const;
  double getWorkFunctionEnergy_eV(const std::string& name) const;

  // True when the name is listed (looked up without logging).
  bool hasName(const std::string& name) const;
  const std::vector<std::string>& getNames() const { return names_; }

 private:
  std::vector<std::string> names_;
  std::map<std::string, double> plasmonEnergies_;
  std::map<std::string, double> workFunctions_;
};
