/*
 * Turns a formula or a library entry into the region's element list and derives fractions, density
 * and the Moller constant from it. setComposition parses symbols and counts, then normalise merges
 * repeated symbols and, unless the user flags are set, fills atomic and weight fractions and the
 * density. assignFromLibraryEntry runs that parse and then replaces the elements by the entry's
 * own. computeMollerInit reads FWt, atomicWeight, density and workFunction, so it gives a
 * meaningful value only after those are set.
 */
#include "Models/Region_Composition.h"

#include <algorithm>
#include <cstdint>

#include "Base/Constants.h"
#include "Models/ElementEnergyTable.h"
#include "Models/PhysicsData.h"
#include "Models/SecondaryElectronsDatabaseRegion.h"
#include "Models/Region_LibraryEntry.h"

void Region_Composition::setComposition(const std::string& text) {
  elements.clear();
  compositionText = text;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (text[i] < 'A' || text[i] > 'Z') {
      ++i;  // parentheses, blanks and digits that follow no symbol
      continue;
    }
    // A symbol is one capital and at most one lowercase letter after it; "SiO2" gives Si with
    // count 0, read as 1, and O with count 2.
    std::string symbol(1, text[i++]);
    if (i < n && text[i] >= 'a' && text[i] <= 'z') symbol += text[i++];
    int64_t count = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
      count = std::min<int64_t>(count * 10 + (text[i] - '0'), INT32_MAX);
    auto* element = new ElementData();
    element->setSymbol(symbol);
    element->setFromSymbol(count == 0 ? 1 : static_cast<int32_t>(count));
    elements.emplace_back(element);
  }
  normalise();
}

void Region_Composition::normalise() {
  for (size_t i = 0; i < elements.size(); ++i) {
    for (size_t j = i + 1; j < elements.size();) {
      // Symbols match on their first two characters; the later element's count goes to the first
      // and the later one is erased, so j stays put to examine the element that moved into its
      // place.
      if (elements[j]->symbol[0] == elements[i]->symbol[0] && elements[j]->symbol[1] == elements[i]->symbol[1]) {
        elements[i]->repetition += elements[j]->repetition;
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
  }
  double totalCount = 0.0;
  double totalWeight = 0.0;
  for (const ElementPtr& element : elements) {
    totalCount += element->repetition;
    totalWeight += element->repetition * element->atomicWeight;
  }
  if (!userCompositionFlag) {
    for (ElementPtr& element : elements) {
      // For SiO2 the counts 1 and 2 give a total of 3 and atomic fractions 1/3 and 2/3.
      element->atomicFraction = element->repetition / totalCount;
      // Unknown symbols weigh nothing; a formula of nothing but those must not
      // produce 0/0 weight fractions.
      element->FWt = totalWeight != 0.0 ? element->repetition * element->atomicWeight / totalWeight : 0.0;
    }
  }
  if (!userDensityFlag) computeDensity();
}

void Region_Composition::computeDensity() {
  double sum = 0.0;
  for (const ElementPtr& element : elements)
    if (element->density != -1.0) sum += element->FWt / element->density;
  density = sum != 0.0 ? 1.0 / sum : 0.0;
}

void Region_Composition::setVirtualElement(double atomicNumber, double atomicWeight, double elementDensity) {
  elements.clear();
  auto* element = new ElementData();
  element->setSymbol("Vv");
  element->isVirtual = true;
  element->atomicNumber = atomicNumber;
  element->atomicWeight = atomicWeight;
  element->density = elementDensity;
  element->repetition = 1;
  element->FWt = 1.0;
  element->atomicFraction = 1.0;
  element->setFromSymbol(1);
  elements.emplace_back(element);
}

void Region_Composition::setElements(const std::vector<ElementPtr>& source) { elements = source; }

void Region_Composition::computeMollerInit() { computeMollerInit(PhysicsData::instance().getElementEnergyTable()); }

void Region_Composition::computeMollerInit(const ElementEnergyTable& table) {
  double sum = 0.0;
  for (const ElementPtr& element : elements)
    sum += table.valenceElectrons(element->atomicNumber) * element->FWt / element->atomicWeight * density /
           (0.5 * PhysicsConstants::kElectronRestEnergy * workFunction);
  // Each element adds its valence electrons per unit atomic weight, times its weight fraction and
  // the region density, over half the electron rest energy times the work function; mollerInit is
  // the inverse of the total.
  mollerInit = 1.0 / sum;
}

double Region_Composition::getPlasmonEnergyFromDatabase() const {
  return getPlasmonEnergyFromDatabase(SecondaryElectronsDatabaseRegion::instance());
}

double Region_Composition::getWorkFunctionFromDatabase() const {
  return getWorkFunctionFromDatabase(SecondaryElectronsDatabaseRegion::instance());
}

double Region_Composition::getPlasmonEnergyFromDatabase(const SecondaryElectronsDatabaseRegion& database) const {
  // The composition text is the lookup key, so a formula spelt differently from the database name
  // gives 0.
  return database.hasName(compositionText) ? database.getPlasmonEnergy_eV(compositionText) : 0.0;
}

double Region_Composition::getWorkFunctionFromDatabase(const SecondaryElectronsDatabaseRegion& database) const {
  return database.hasName(compositionText) ? database.getWorkFunctionEnergy_eV(compositionText) : 0.0;
}

void Region_Composition::assignFromLibraryEntry(const Region_LibraryEntry& entry) {
  density = entry.density;
  compositionText = entry.compositionText;
  name = entry.name;
  // The flags are copied before setComposition runs, so its normalise pass leaves user fractions
  // and a user density alone.
  userDensityFlag = entry.composition.userDensityFlag;
  userCompositionFlag = entry.composition.userCompositionFlag;
  if (entry.elements.size() == 1 && entry.elements.front()->isVirtual) {
    const ElementData& element = *entry.elements.front();
    setVirtualElement(element.atomicNumber, element.atomicWeight, element.density);
  } else {
    setComposition(compositionText);
    // The parsed elements are replaced by the entry's, so the fractions that remain are the
    // entry's own.
    setElements(entry.elements);
    // With user fractions the formula pass leaves every fraction 0 and so the
    // density 0; the density then follows the entry's own fractions.
    if (userCompositionFlag && !userDensityFlag) computeDensity();
  }
  // Copied on both branches, after any density work.
  plasmonEnergy = entry.composition.plasmonEnergy;
  workFunction = entry.composition.workFunction;
}
