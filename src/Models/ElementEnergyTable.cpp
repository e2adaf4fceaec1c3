/*
 * Holds, for each integer atomic number 0..129, a valence electron count and two energies read
 * from a whitespace-separated text file, with -1.0 for every value not read. load resets first,
 * discards a four-token header and then reads rows of four numbers. It divides both energies by
 * 1000 and records for each row whether all three values were given.
 */
#include "Models/ElementEnergyTable.h"

#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>

#include "Platform/Log.h"
#include "Base/Utilities.h"

ElementEnergyTable::ElementEnergyTable() { reset(); }

void ElementEnergyTable::reset() {
  for (auto& row : rows_) row.fill(-1.0);
  validity_.clear();
}

void ElementEnergyTable::load(const std::string& path) {
  reset();
  if (!fileCanBeOpened(path)) return;
  std::ifstream in(path);
  if (!in.is_open()) return;
  // The classic locale makes the file parse with a decimal point whatever the process locale is.
  in.imbue(std::locale::classic());
  std::string token;
  // Discards the four header tokens.
  for (int i = 0; i < 4 && in >> token; ++i) {
  }
  double z = 0.0;
  double electrons = 0.0;
  double first = 0.0;
  double second = 0.0;
  // Reading stops at the first token that is not a number, so a damaged file ends.
  while (in >> z >> electrons >> first >> second) {
    // Rejects fractional or out-of-range numbers such as 12.5 or 130, and NaN as well.
    if (!(z >= 0.0 && z < kRows) || z != std::floor(z)) {
      QUIVEX_LOG(1, "Row skipped in " + path + ": atomic number " + std::to_string(z) + " outside 0..129");
      continue;
    }
    const int row = static_cast<int>(z);
    // A later row for the same Z overwrites both the values and the validity entry of an earlier
    // one.
    validity_[row] = electrons != -1.0 && first != -1.0 && second != -1.0;
    rows_[row] = {electrons, first / 1000.0, second / 1000.0};
  }
  if (!in.eof()) QUIVEX_LOG(1, "Reading stopped at a token that is not a number in " + path);
}

double ElementEnergyTable::value(double atomicNumber, int column) const {
  const double z = std::trunc(atomicNumber);
  if (!(z >= 0.0 && z < kRows)) return -1.0;
  return rows_[static_cast<int>(z)][column];
}

double ElementEnergyTable::valenceElectrons(double atomicNumber) const { return value(atomicNumber, 0); }
double ElementEnergyTable::firstEnergy(double atomicNumber) const { return value(atomicNumber, 1); }
double ElementEnergyTable::secondEnergy(double atomicNumber) const { return value(atomicNumber, 2); }

bool ElementEnergyTable::isValid(int atomicNumber) const {
  const auto found = validity_.find(atomicNumber);
  return found != validity_.end() && found->second;
}
