#pragma once
// Per atomic number (0..129): the number of valence electrons and two shell
// energies (keV), read from "numlist.dat". -1 marks a missing value.

#include <array>
#include <map>
#include <string>

class ElementEnergyTable {
 public:
  static constexpr int kRows = 130;

  ElementEnergyTable();

  // Back to the unloaded state: every value -1.0, no validity entries.
  void reset();
  // Resets, then reads the file. A missing file leaves the table reset, silently.
  void load(const std::string& path);

  // Row values for an atomic number truncated to an integer; -1.0 outside 0..129
  // (a virtual element's Z can be anything).
  double valenceElectrons(double atomicNumber) const;
  double firstEnergy(double atomicNumber) const;
  double secondEnergy(double atomicNumber) const;
  // True when the row was read and none of its values was -1.
  bool isValid(int atomicNumber) const;

  const std::map<int, bool>& validity() const { return validity_; }

 private:
  double value(double atomicNumber, int column) const;

  std::array<std::array<double, 3>, kRows> rows_;
  std::map<int, bool> validity_;
};
