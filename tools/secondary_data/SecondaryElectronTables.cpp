/*
 * Reads the element and compound source tables, estimates plasmon energies and work functions, and
 * writes the two program tables. readRows drives both readers: it skips blank lines and the first
 * non-blank line, splits each row on commas and passes it to a parsing lambda. Unknown values
 * travel as -1. The element list must run Z = 1, 2, ... in order, because compounds look elements
 * up at index Z - 1 and numlist pads from the list's length.
 */
#include "SecondaryElectronTables.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "Base/Utilities.h"

namespace {

std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream s(line);
  while (std::getline(s, field, ',')) fields.push_back(field);
  // getline yields nothing after a final comma, so "a,b," would give 2 fields. The empty last
  // field is added back to give 3.
  if (!line.empty() && line.back() == ',') fields.push_back("");
  return fields;
}

// An empty field is "unknown" (-1); anything else must be a whole number.
double number(const std::string& field, const std::string& line) {
  if (field.empty()) return -1.0;
  char* end = nullptr;
  const double v = std::strtod(field.c_str(), &end);
  // strtod must consume the whole field, so text such as "12x" throws with the row in the message.
  if (end == field.c_str() || *end != '\0') throw std::runtime_error("not a number in: " + line);
  return v;
}

template <typename Row, typename Parse>
std::vector<Row> readRows(std::istream& in, size_t minimumFields, Parse parse) {
  std::vector<Row> rows;
  std::string line;
  bool header = true;
  while (readTextLine(in, line)) {
    if (isBlankLine(line)) continue;
    if (header) {
      header = false;
      continue;
    }
    const std::vector<std::string> f = splitFields(line);
    // Only a minimum is checked. Extra fields go to the parser, which reads the optional eighth
    // element column and sixth compound column.
    if (f.size() < minimumFields) throw std::runtime_error("too few fields in: " + line);
    rows.push_back(parse(f, line));
  }
  return rows;
}

std::string formatValue(double v) {
  if (v < 0.0) return "-1";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

std::vector<ElementRow> readElementRows(std::istream& in) {
  return readRows<ElementRow>(in, 7, [](const std::vector<std::string>& f, const std::string& line) {
    ElementRow e;
    e.z = static_cast<int>(number(f[0], line));
    e.symbol = f[1];
    e.atomicWeight = number(f[2], line);
    e.density = number(f[3], line);
    e.valenceElectrons = static_cast<int>(number(f[4], line));
    e.measuredPlasmon = number(f[5], line);
    e.workFunction = number(f[6], line);
    // A missing column or an empty field both leave -1, so plasmonElectronCount falls back to
    // valenceElectrons.
    if (f.size() > 7) e.plasmonElectrons = static_cast<int>(number(f[7], line));
    return e;
  });
}

std::vector<CompoundRow> readCompoundRows(std::istream& in) {
  return readRows<CompoundRow>(in, 5, [](const std::vector<std::string>& f, const std::string& line) {
    CompoundRow c;
    c.name = f[0];
    c.density = number(f[1], line);
    c.measuredPlasmon = number(f[2], line);
    c.electronAffinity = number(f[3], line);
    c.bandGap = number(f[4], line);
    c.source = f.size() > 5 ? f[5] : "";
    return c;
  });
}

std::map<int, int> parseFormula(const std::string& formula, const std::vector<ElementRow>& elements) {
  std::map<int, int> counts;
  size_t i = 0;
  while (i < formula.size()) {
    // Each element has to start with an upper-case letter, so a leading digit, space or bracket
    // throws.
    if (!std::isupper(static_cast<unsigned char>(formula[i])))
      throw std::runtime_error("formula " + formula + ": expected an element symbol");
    std::string symbol(1, formula[i++]);
    while (i < formula.size() && std::islower(static_cast<unsigned char>(formula[i]))) symbol += formula[i++];
    int count = 0;
    while (i < formula.size() && std::isdigit(static_cast<unsigned char>(formula[i])))
      count = 10 * count + (formula[i++] - '0');
    int z = 0;
    for (const ElementRow& e : elements)
      if (e.symbol == symbol) z = e.z;
    if (z == 0) throw std::runtime_error("formula " + formula + ": unknown element " + symbol);
    counts[z] += count == 0 ? 1 : count;
  }
  if (counts.empty()) throw std::runtime_error("empty formula");
  return counts;
}

double freeElectronPlasmonEnergy(double valenceElectrons, double density, double molarMass) {
  return 28.816 * std::sqrt(valenceElectrons * density / molarMass);
}

int plasmonElectronCount(const ElementRow& e) {
  return e.plasmonElectrons > 0 ? e.plasmonElectrons : e.valenceElectrons;
}

double elementPlasmonEnergy(const ElementRow& e) {
  if (e.measuredPlasmon > 0.0) return e.measuredPlasmon;
  // Without a measured value, the estimate needs a known density and a positive electron count;
  // otherwise it returns -1.
  if (e.density <= 0.0 || plasmonElectronCount(e) <= 0) return -1.0;
  return freeElectronPlasmonEnergy(plasmonElectronCount(e), e.density, e.atomicWeight);
}

double compoundPlasmonEnergy(const CompoundRow& c, const std::vector<ElementRow>& elements) {
  if (c.measuredPlasmon > 0.0) return c.measuredPlasmon;
  double electrons = 0.0, mass = 0.0;
  for (const auto& [z, count] : parseFormula(c.name, elements)) {
    // at() indexes by Z - 1. This relies on the rows running Z = 1, 2, ..., and parseFormula
    // returns only Z values that it found in the list.
    const ElementRow& e = elements.at(static_cast<size_t>(z - 1));
    electrons += count * plasmonElectronCount(e);
    mass += count * e.atomicWeight;
  }
  return freeElectronPlasmonEnergy(electrons, c.density, mass);
}

double compoundWorkFunction(const CompoundRow& c) {
  // Either value at -1 means unknown. A band gap of 0 still counts and gives the affinity alone.
  if (c.electronAffinity < 0.0 || c.bandGap < 0.0) return 0.0;
  return c.electronAffinity + 0.5 * c.bandGap;
}

void writeNumlist(const std::vector<ElementRow>& elements, std::ostream& out) {
  out << "Z NVE PlasmonEnergy_eV WorkFunction_eV\n";
  for (const ElementRow& e : elements)
    out << e.z << ' ' << e.valenceElectrons << ' ' << formatValue(std::round(elementPlasmonEnergy(e) * 10) / 10) << ' '
        << formatValue(e.workFunction) << '\n';
  // Pads the table up to Z = 129 with all-unknown rows after the last listed element.
  for (int z = static_cast<int>(elements.size()) + 1; z <= 129; ++z) out << z << " -1 -1 -1\n";
}

void writeMaterialTable(const std::vector<ElementRow>& elements, const std::vector<CompoundRow>& compounds,
                        std::ostream& out) {
  out << "\"Name\",Plasmon energy (eV),Work function (eV),Source\n";
  for (const ElementRow& e : elements) {
    const double ep = elementPlasmonEnergy(e);
    // Elements that lack either value are left out. Compounds below are always written, with work
    // function 0 when it is unknown.
    if (ep <= 0.0 || e.workFunction <= 0.0) continue;
    out << '"' << e.symbol << "\"," << formatValue(std::round(ep * 10) / 10) << ',' << formatValue(e.workFunction)
        << ',' << (e.measuredPlasmon > 0.0 ? "Ep measured (Egerton 2011)" : "Ep free-electron")
        << "; W Michaelson 1977\n";
  }
  for (const CompoundRow& c : compounds) {
    const double ep = compoundPlasmonEnergy(c, elements);
    out << '"' << c.name << "\"," << formatValue(std::round(ep * 10) / 10) << ','
        << formatValue(compoundWorkFunction(c)) << ','
        << (c.measuredPlasmon > 0.0 ? "Ep measured (Egerton 2011)" : "Ep free-electron")
        << "; " << c.source << '\n';
  }
}
