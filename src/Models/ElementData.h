#pragma once
// One chemical element of a region's composition: its share of the region, the
// constants of the pure element from the built-in table, the per-element values
// the physics preparation fills in, and its binary record.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "Base/ClonePtr.h"
#include "Base/quivex_error.h"

class ElementData {
 public:
  // Version of the record written now; the element record keeps its own.
  static constexpr int32_t kRecordVersion = 30105010;

  // The six constants of one entry of the built-in element table.
  struct TableEntry {
    double atomicNumber = 0.0;
    double density = 0.0;
    double atomicWeight = 0.0;
    double ef = 0.0;
    double kf = 0.0;
    double ep = 0.0;
  };

  ElementData() = default;

  void clear();

  // Exact, case-sensitive match of the table; a one-letter symbol has NUL as its
  // second character. The virtual symbol "Vv" is never found.
  static bool lookupSymbol(const char* symbol, TableEntry& entry);

  // Fills the table constants from the own symbol; an unknown symbol of a
  // non-virtual element marks the density unknown (-1.0). Sets the repetition.
  void setFromSymbol(int32_t repetition);

  void write(std::ostream& out) const;
  // Fills the element from the next element record (current or older forms). When
  // no element tag is found the element is left unchanged; short reads leave the
  // stream failed for the caller to report.
  void read(std::istream& in);

  // The element's line of the results text export: a tab and a value per set bit.
  quivex_error describe(uint32_t flags, std::ostream& out, uint32_t flags2) const;

  // Clone-or-destroy function of the element holders: copy true gives a heap copy,
  // false deletes source and gives null; a null source gives null.
  static ElementData* clone(const ElementData* source, bool copy);

  // Folders of the two cross-section databases, shared by every element. Set
  // before any worker starts; each setter logs the folder.
  static void setElsepaPath(const std::string& folder);
  static void setMottPath(const std::string& folder);
  static std::string getElsepaPath();
  static std::string getMottPath();

  // The symbol as text (up to its first NUL).
  std::string symbolText() const;
  // Sets the symbol from the first two characters of text (NUL padded).
  void setSymbol(const std::string& text);

  double FWt = 0.0;              // weight fraction in the region
  double atomicFraction = 0.0;   // number fraction in the region
  double SigmaTElas = 0.0;       // total elastic cross section, nm^2 (kept for the file)
  int32_t repetition = 0;        // count after the symbol in the formula
  double atomicNumber = 0.0;     // Z; non-integer for a virtual element
  char symbol[3] = {0, 0, 0};
  double density = 0.0;          // g/cm3 of the pure element; -1.0 unknown
  double atomicWeight = 0.0;     // g/mol
  double J = 0.0;                // mean ionisation potential, keV
  double KGauvin = 0.0;
  double ZFWtOverA = 0.0;        // Z * FWt / A; neither stored nor printed
  double FWtOverA = 0.0;         // FWt / A; neither stored nor printed
  double KMonsel = 0.0;
  double ef = 0.0;               // Fermi energy, eV
  double kf = 0.0;               // Fermi wave number
  double ep = 0.0;               // plasmon energy of the pure element, eV
  double Int_PRZ[3] = {0.0, 0.0, 0.0};
  double Int_PRZ_ABS[3] = {0.0, 0.0, 0.0};
  std::string regionName;        // set only for the text export
  int32_t regionId = 0;          // set with the region name
  bool isVirtual = false;        // symbol "Vv", constants given by the user
};

template <>
struct CloneManager<ElementData> {
  static ElementData* manage(const ElementData* object, int operation) {
    return ElementData::clone(object, operation != 0);
  }
};

using ElementPtr = ClonePtr<ElementData>;
