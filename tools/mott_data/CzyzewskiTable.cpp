/*
 * Parses one Mott table file into blocks, one per energy of the fixed 26-step grid. Each block
 * holds kAngleCount DCS values, then the total cross section and the mean free path. read() takes
 * every number before building any block, so a malformed file throws without filling blocks.
 */
#include "CzyzewskiTable.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Base/Utilities.h"
#include "Base/quivex_error.h"

const std::array<double, CzyzewskiTable::kEnergyCount>& CzyzewskiTable::energies_eV() {
  static const std::array<double, kEnergyCount> grid = {
      20,   50,   75,   100,  200,  300,  400,  500,   600,   700,   800,   900,   1000,
      2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 15000, 20000, 25000, 30000};
  return grid;
}

double CzyzewskiTable::angleDegrees(int i) {
  // Angles run 0 to 10 degrees in 1-degree steps, then in 2-degree steps. For example, i = 11
  // gives 12 and i = 12 gives 14.
  return i <= 10 ? static_cast<double>(i) : 10.0 + 2.0 * (i - 10);
}

void CzyzewskiTable::read(std::istream& in) {
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Control-Z and carriage-return characters become blanks, so they separate tokens instead of
  // failing to parse.
  for (char& c : text)
    if (c == '\x1a' || c == '\r') c = ' ';
  std::istringstream tokens(text);
  std::vector<double> values;
  values.reserve(kEnergyCount * (kAngleCount + 2));
  std::string token;
  while (tokens >> token) {
    // Checked before each push, so a surplus token throws at once.
    if (values.size() == static_cast<size_t>(kEnergyCount * (kAngleCount + 2)))
      throw quivex_error(ErrorInvalidStream, "Mott table: more than 26 blocks");
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(token.c_str(), &end);
    // The whole token must be consumed. "1.5x" fails, as does a value out of double range.
    if (end == token.c_str() || *end != '\0' || errno == ERANGE)
      throw quivex_error(ErrorInvalidStream, "Mott table: not a number: " + token);
    values.push_back(v);
  }
  if (values.size() != static_cast<size_t>(kEnergyCount * (kAngleCount + 2)))
    throw quivex_error(ErrorInvalidStream, "Mott table: expected 26 blocks of 98 numbers");

  blocks.assign(kEnergyCount, CzyzewskiBlock{});
  for (int b = 0; b < kEnergyCount; ++b) {
    const double* v = values.data() + b * (kAngleCount + 2);
    CzyzewskiBlock& block = blocks[b];
    block.energy_eV = energies_eV()[b];
    for (int i = 0; i < kAngleCount; ++i) {
      if (!(v[i] > 0.0))
        throw quivex_error(ErrorInvalidStream, "Mott table: non-positive cross section");
      block.dcs_A2sr[i] = v[i];
    }
    block.totalCrossSection_A2 = v[kAngleCount];
    // Unlike the DCS values and the total, the mean free path is stored unchecked.
    block.meanFreePath_A = v[kAngleCount + 1];
    if (!(block.totalCrossSection_A2 > 0.0))
      throw quivex_error(ErrorInvalidStream, "Mott table: non-positive total cross section");
  }
}

void CzyzewskiTable::readFile(const std::string& path) {
  std::ifstream in;
  // An unopenable path leaves the stream closed, which then throws with the path.
  if (fileCanBeOpened(path)) in.open(path, std::ios::binary);
  if (!in.is_open()) throw quivex_error(ErrorCrossSectionFile, path);
  read(in);
}

std::string czyzewskiFileName(int z) {
  std::string name = std::to_string(z);
  // Two-digit names: z = 6 gives "06.dat", z = 79 gives "79.dat".
  if (z < 10) name = "0" + name;
  return name + ".dat";
}
