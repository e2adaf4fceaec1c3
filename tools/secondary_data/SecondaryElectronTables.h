#pragma once
// The element and material tables of the secondary-electron model, assembled from the
// documented source tables in data/secondary-electrons (see data/README.md).

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

struct ElementRow {
  int z = 0;
  std::string symbol;
  double atomicWeight = 0.0;     // g/mol
  double density = -1.0;         // g/cm^3, -1 when unknown
  int valenceElectrons = -1;     // conduction electrons, the Moller ionisation's targets
  int plasmonElectrons = -1;      // electrons of the free-electron plasmon; -1: valenceElectrons
  double measuredPlasmon = -1.0;  // eV, -1 when not measured
  double workFunction = -1.0;     // eV, -1 when not known
};

struct CompoundRow {
  std::string name;  // the formula as a user types it, e.g. SiO2
  double density = 0.0;
  double measuredPlasmon = -1.0;
  double electronAffinity = -1.0;
  double bandGap = -1.0;
  std::string source;
};

// Readers of the two source tables (comma-separated, one header line, empty field =
// unknown). Throw std::runtime_error naming the line on a malformed row.
std::vector<ElementRow> readElementRows(std::istream& in);
std::vector<CompoundRow> readCompoundRows(std::istream& in);

// Atom counts of a formula such as SiO2 or C5H8O2 (element symbols each followed by an
// optional count). Throws std::runtime_error for an unknown symbol or a stray character.
std::map<int, int> parseFormula(const std::string& formula, const std::vector<ElementRow>& elements);

// Free-electron bulk plasmon energy, eV: 28.816 sqrt(Nv rho / A), Nv the valence
// electrons and A the mass of one formula unit, rho in g/cm^3.
double freeElectronPlasmonEnergy(double valenceElectrons, double density, double molarMass);

// Electrons per atom that the free-electron plasmon estimate counts.
int plasmonElectronCount(const ElementRow& e);
// Plasmon energy of an element: measured when published, otherwise the free-electron
// estimate with its plasmon electrons, -1 when the density is unknown.
double elementPlasmonEnergy(const ElementRow& e);
// Of a compound: measured when published, otherwise the free-electron estimate with the
// elements' plasmon electrons.
double compoundPlasmonEnergy(const CompoundRow& c, const std::vector<ElementRow>& elements);
// Work function of a compound: electron affinity plus half the band gap (the vacuum
// level seen from the intrinsic Fermi level); 0, meaning none, when either is unknown.
double compoundWorkFunction(const CompoundRow& c);

// "numlist.dat": four header tokens, then per atomic number 1..94 the valence electrons,
// the plasmon energy and the work function (eV), -1 when missing; rows 95..129 all -1.
void writeNumlist(const std::vector<ElementRow>& elements, std::ostream& out);
// "SecondaryElectronDataRegion.csv": a header, then "name",plasmon eV,work function eV,
// source for every element with both values and every compound.
void writeMaterialTable(const std::vector<ElementRow>& elements, const std::vector<CompoundRow>& compounds,
                        std::ostream& out);
