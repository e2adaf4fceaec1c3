#pragma once
// The tabulated elastic cross sections of one element: one record per energy,
// energies ascending.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Models/CrossSections/BracketIndex.h"
#include "Models/CrossSections/CrossSectionInfo.h"

class CrossSectionInfo;
class ElementData;

class CrossSectionDatabaseElement {
 public:
  CrossSectionDatabaseElement() = default;
  virtual ~CrossSectionDatabaseElement();
  CrossSectionDatabaseElement(const CrossSectionDatabaseElement&) = delete;
  CrossSectionDatabaseElement& operator=(const CrossSectionDatabaseElement&) = delete;

  // The element's file in folder: the first regular file among "CS_" + Z (two
  // digits at least) + ".bin", "CS_" + symbol + ".bin", "EL" + Z + ".els" and "r" +
  // the symbol's letters in lower case (the letter doubled for a one-letter
  // symbol). The folder itself when none exists.
  static std::string findFile(const ElementData& element, const std::string& folder);

  // Fills the element from the file. Throws {19} when path is not a regular file
  // that opens, {18, ...} when the file is damaged: a truncated record, a pair
  // count beyond the bytes left, fewer than two records, a record with fewer than
  // two pairs, or energies not strictly ascending. Every record is complete and
  // checked before this returns.
  void loadElement(const std::string& path);

  const std::vector<double>& getEnergies() const { return energies_; }
  const std::vector<CrossSectionInfo*>& getRecords() const { return records_; }

  // What the transport asks at every step, prepared by loadElement (records are
  // never changed after it): the energy bracket, the angle bracket of one record, and
  // the logarithms of the energies and total cross sections (NaN where not positive).
  // Each bracket is exactly bracketLow's; logEnergy is log(energy).
  std::size_t bracketEnergy(double energy, double logEnergy) const {
    return energyIndex_.bracket(energies_, energy, logEnergy);
  }
  std::size_t bracketAngle(std::size_t record, double r) const {
    return angleIndexes_[record].bracket(records_[record]->x, r, r);
  }
  const std::vector<double>& getLogEnergies() const { return logEnergies_; }
  const std::vector<double>& getLogTotals() const { return logTotals_; }
  // Process-wide unique number of the tables as last loaded (0 before a load): lets a
  // look-up cache tell a reloaded or newly allocated element from the one it saw.
  uint64_t tableSerial() const { return tableSerial_; }

 private:
  void prepareSearches();

  std::vector<double> energies_;
  std::vector<CrossSectionInfo*> records_;  // owned, one per energy
  BracketIndex energyIndex_;
  std::vector<BracketIndex> angleIndexes_;  // one per record
  std::vector<double> logEnergies_;
  std::vector<double> logTotals_;
  uint64_t tableSerial_ = 0;
};
