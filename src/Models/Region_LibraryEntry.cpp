/*
 * Reads and writes one entry's text block of the region library, plus the older whitespace-token
 * format. writeText puts out a "region:" line, name, formula, density, element count, one line per
 * element followed by its virtual or "non-virtual" line, then the two user flags and the two
 * energies. readText reads the same layout back, and the library version decides which parts are
 * present. A failed read returns false at once, so the fields and elements read before the failure
 * stay filled.
 */
#include "Models/Region_LibraryEntry.h"

#include <istream>
#include <locale>
#include <ostream>

#include "Base/Utilities.h"

namespace {

constexpr int32_t kFirstVersionWithVirtualToken = 30105004;  // "above 30105003"
constexpr int32_t kFirstVersionWithFlags = 30107003;
constexpr int32_t kFirstVersionWithEnergies = 30108001;

void trimTrailingSpace(std::string& text) {
  const std::locale& classic = std::locale::classic();
  while (!text.empty() && std::isspace(text.back(), classic)) text.pop_back();
}

}  // namespace

void skipEmptyLines(std::istream& in) {
  for (;;) {
    // Marks the line's start so that a line that is not blank can be given back whole to the next
    // read.
    const std::streampos mark = in.tellg();
    std::string line;
    if (!std::getline(in, line)) return;
    if (!isBlankLine(line)) {
      // The last line may lack a line end, which sets end-of-file after the read; clearing that
      // state lets the rewind and the reads after it go ahead.
      in.clear();
      in.seekg(mark);
      return;
    }
  }
}

Region_LibraryEntry::Region_LibraryEntry(const Region_Composition& source)
    : name(source.name),
      compositionText(source.compositionText),
      density(source.density),
      elements(source.elements),
      composition(source) {}

void Region_LibraryEntry::writeText(std::ostream& out) const {
  // readText takes this first line as read without checking its text.
  out << "region:\n" << name << '\n' << compositionText << '\n' << density << '\n' << elements.size() << '\n';
  for (const ElementPtr& element : elements) {
    out << element->symbolText() << '\t' << element->FWt << '\t' << element->atomicFraction << '\n';
    if (element->isVirtual)
      out << "virtual\t" << element->atomicWeight << '\t' << element->atomicNumber << '\t' << element->density
          << '\n';
    else
      out << "non-virtual\n";
  }
  out << composition.userDensityFlag << '\n' << composition.userCompositionFlag << '\n';
  // Energies are written times 1000 and read back times 0.001, so a plasmon energy of 0.0152 is
  // written as 15.2.
  out << composition.plasmonEnergy * 1000.0 << '\n' << composition.workFunction * 1000.0 << '\n';
}

bool Region_LibraryEntry::readElement(std::istream& in, int32_t version, bool withVirtualToken) {
  std::string token;
  if (!(in >> token)) return false;
  auto* element = new ElementData();
  // The holder owns the element, so every early return frees it; the element is appended only
  // after all its fields were read.
  ElementPtr holder(element);
  element->setSymbol(token.substr(0, 2));
  if (!(in >> element->FWt >> element->atomicFraction)) return false;
  // Legacy blocks pass false, so they read no virtual token, whatever the version.
  if (withVirtualToken && version >= kFirstVersionWithVirtualToken) {
    if (!(in >> token)) return false;
    if (token == "virtual") {
      element->setSymbol("Vv");
      element->isVirtual = true;
      element->repetition = 1;
      // A virtual element's fractions are set to 1, replacing the values read just before.
      element->FWt = 1.0;
      element->atomicFraction = 1.0;
      if (!(in >> element->atomicWeight >> element->atomicNumber >> element->density)) return false;
    }
  }
  element->setFromSymbol(1);
  elements.push_back(std::move(holder));
  return true;
}

bool Region_LibraryEntry::readText(std::istream& in, int32_t version) {
  std::string line;
  // Older versions have no leading line to skip.
  if (version >= kFirstVersionWithFlags && !readTextLine(in, line)) return false;
  if (!readTextLine(in, name) || !readTextLine(in, compositionText)) return false;
  // Removes trailing whitespace from the line, including a carriage return from a line that ended
  // in CR LF.
  trimTrailingSpace(name);
  trimTrailingSpace(compositionText);
  int32_t count = 0;
  // A negative element count counts as a failed read.
  if (!(in >> density >> count) || count < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (!readElement(in, version, true)) return false;
    skipEmptyLines(in);
  }
  if (version >= kFirstVersionWithFlags &&
      !(in >> composition.userDensityFlag >> composition.userCompositionFlag))
    return false;
  if (version >= kFirstVersionWithEnergies) {
    double plasmon = 0.0;
    double work = 0.0;
    if (!(in >> plasmon >> work)) return false;
    composition.plasmonEnergy = plasmon * 0.001;
    composition.workFunction = work * 0.001;
  }
  return true;
}

bool Region_LibraryEntry::readLegacy(std::istream& in) {
  int32_t count = 0;
  // Name and formula are single whitespace-separated tokens here, so neither can hold a space.
  if (!(in >> name >> compositionText >> density >> count) || count < 0) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!readElement(in, 0, false)) return false;
  return true;
}
