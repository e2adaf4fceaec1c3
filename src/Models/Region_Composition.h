#pragma once
// The material of a region: its elements, density, colour, user flags and the
// constants the secondary-electron and energy-loss physics need.

#include <cstdint>
#include <string>
#include <vector>

#include "Base/ValueRange.h"
#include "Models/ElementData.h"

class ElementEnergyTable;
class Region_LibraryEntry;
class SecondaryElectronsDatabaseRegion;

class Region_Composition {
 public:
  Region_Composition() = default;
  virtual ~Region_Composition() = default;

  // Parses a chemical formula ("SiO2", "Cu(OH)2") into elements and normalises:
  // merged duplicates, fractions (unless the user gave them), density (unless the
  // user gave it).
  void setComposition(const std::string& text);
  // Replaces the elements by one virtual element ("Vv") with the given constants;
  // the composition text and the region density stay as they are.
  void setVirtualElement(double atomicNumber, double atomicWeight, double elementDensity);
  // Replaces the elements by copies of the given ones.
  void setElements(const std::vector<ElementPtr>& source);
  // 1 / sum(FWt / rho) over the elements of known density; 0 without any.
  void computeDensity();
  // The densities a run takes for a region that holds matter (a region without
  // elements is vacuum, whatever its density).
  static ValueRange usableDensity() { return ValueRange::above(0, "g/cm3"); }
  bool hasUsableDensity() const { return elements.empty() || usableDensity().contains(density); }
  // Inverse of the region's Moller sum, with the number of valence electrons from
  // the table (the process-wide one by default).
  void computeMollerInit();
  void computeMollerInit(const ElementEnergyTable& table);

  // Values (eV) for the composition text, 0 without a log line when the text is
  // not a material of the database (the process-wide one by default).
  double getPlasmonEnergyFromDatabase() const;
  double getWorkFunctionFromDatabase() const;
  double getPlasmonEnergyFromDatabase(const SecondaryElectronsDatabaseRegion& database) const;
  double getWorkFunctionFromDatabase(const SecondaryElectronsDatabaseRegion& database) const;

  // Applies a library preset: its fractions, and the density of its formula
  // unless the user density flag is set.
  void assignFromLibraryEntry(const Region_LibraryEntry& entry);

  std::vector<ElementPtr> elements;
  int32_t substrateFlag = 0;
  int32_t userDensityFlag = 0;
  int32_t userCompositionFlag = 0;
  int32_t checkedFlag = 0;  // counts in the absorbed-energy sums
  double color[3] = {0.0, 0.0, 0.0};
  std::string name;
  std::string compositionText;
  double density = 0.0;                            // g/cm3
  double diffusionLength = 50.0;                   // nm
  double negativeInverseDiffusionLength = -0.02;   // always -1 / diffusionLength
  double plasmonEnergy = 0.0;                      // keV; 0 = none
  double workFunction = 0.0;                       // keV; 0 = none
  double mollerInit = 0.0;

 private:
  void normalise();
};
