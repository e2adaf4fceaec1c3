#pragma once
// The tabulated elastic cross sections of one element: one record per energy,
// energies ascending.

#include <string>
#include <vector>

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

 private:
  std::vector<double> energies_;
  std::vector<CrossSectionInfo*> records_;  // owned, one per energy
};
