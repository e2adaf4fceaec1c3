#pragma once
// The published Mott elastic cross sections of one element (Czyzewski, MacCallum,
// Romig and Joy, J. Appl. Phys. 68 (1990) 3066): 26 energies from 20 eV to 30 keV, each
// with the differential cross section at 96 polar angles, the total cross section and
// the elastic mean free path in the solid element. Values are kept in the file's units.

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

struct CzyzewskiBlock {
  double energy_eV = 0.0;
  std::array<double, 96> dcs_A2sr{};  // angstrom^2 per steradian, at czyzewskiAngleDegrees(i)
  double totalCrossSection_A2 = 0.0;
  double meanFreePath_A = 0.0;
};

class CzyzewskiTable {
 public:
  static constexpr int kAngleCount = 96;
  static constexpr int kEnergyCount = 26;

  // Tabulated energies (eV), ascending, the same for every element.
  static const std::array<double, kEnergyCount>& energies_eV();
  // Polar angle of index i: 0, then 1..10 degrees by 1, then 12..180 by 2.
  static double angleDegrees(int i);

  // Reads the text layout of one element file: 26 blocks of 98 numbers in E13.5 fields.
  // The DOS end-of-file byte 0x1A counts as white space. Throws quivex_error {10, ...}
  // when a token is not a number, when the count is not 26 x 98, or when a differential
  // cross section is not positive (the distributions need strictly rising sums).
  void read(std::istream& in);
  // Opens and reads a file; throws quivex_error {19, path} when it cannot be opened.
  void readFile(const std::string& path);

  std::vector<CzyzewskiBlock> blocks;
};

// Two-digit file name of an element, "01.dat" .. "94.dat".
std::string czyzewskiFileName(int z);
