#pragma once
// One material preset of the region library: name, formula, density, the element
// lines with their fractions, and a composition holding the user flags and the
// secondary-electron energies.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "Models/ElementData.h"
#include "Models/Region_Composition.h"

// Skips lines holding nothing but blanks and leaves the stream at the start of the
// next line that holds something, even when that line is the last one and has no
// line end (which must still be read).
void skipEmptyLines(std::istream& in);

class Region_LibraryEntry {
 public:
  Region_LibraryEntry() = default;
  // Copies the composition, then takes over its name, formula, density and copies
  // of its elements.
  explicit Region_LibraryEntry(const Region_Composition& source);

  // The entry's text block, every line ended by a single line feed. Numbers in the
  // stream's format, which the library sets to the classic locale.
  void writeText(std::ostream& out) const;
  // Reads one text block of a library of the given version. False when a read
  // failed before the block was complete.
  bool readText(std::istream& in, int32_t version);
  // Reads one block of the older whitespace-token format; false when incomplete.
  bool readLegacy(std::istream& in);

  std::string name;
  std::string compositionText;
  double density = 0.0;
  std::vector<ElementPtr> elements;
  // User density and composition flags, plasmon energy and work function (keV).
  Region_Composition composition;

 private:
  // Reads an element's symbol token and fractions; fills it from the element table.
  bool readElement(std::istream& in, int32_t version, bool withVirtualToken);
};
