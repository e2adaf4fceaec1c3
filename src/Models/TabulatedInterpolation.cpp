#include "Models/TabulatedInterpolation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Models/CrossSections/CrossSectionDatabaseElement.h"
#include "Models/CrossSections/CrossSectionInfo.h"
#include "Models/CrossSections/EnergyBracket.h"

std::size_t bracketLow(const std::vector<double>& table, double value) {
  // The database loader refuses elements with fewer than two energies and records
  // with fewer than two pairs.
  assert(table.size() >= 2);
  const std::size_t high =
      static_cast<std::size_t>(std::upper_bound(table.begin(), table.end(), value) - table.begin());
  if (high == 0) return 0;
  return std::min(high - 1, table.size() - 2);
}

namespace {

double linear(double t, double t0, double t1, double f0, double f1) {
  // Repeated abscissae (a flat run of x at the end of a record) carry no slope.
  if (t1 == t0) return f0;
  return f0 + (t - t0) * (f1 - f0) / (t1 - t0);
}

}  // namespace

double tableInterpolate(const CrossSectionInfo& record, double r) {
  const std::size_t lo = bracketLow(record.x, r);
  return linear(r, record.x[lo], record.x[lo + 1], record.y[lo], record.y[lo + 1]);
}

double interpolateEnergy(double energy, double energyLow, double energyHigh, double valueLow, double valueHigh,
                         EnergyScale scale) {
  if (scale == EnergyScale::LogLog && energy > 0.0 && energyLow > 0.0 && energyHigh > 0.0 && valueLow > 0.0 &&
      valueHigh > 0.0) {
    const double logEnergyLow = std::log(energyLow);
    const double logEnergyHigh = std::log(energyHigh);
    if (logEnergyHigh == logEnergyLow) return valueLow;
    const double logValueLow = std::log(valueLow);
    return std::exp(logValueLow + (std::log(energy) - logEnergyLow) * (std::log(valueHigh) - logValueLow) /
                                      (logEnergyHigh - logEnergyLow));
  }
  return linear(energy, energyLow, energyHigh, valueLow, valueHigh);
}

using EnergyPoint = CrossSectionDatabaseElement::EnergyPoint;

double energyInterpolateTotal(const CrossSectionDatabaseElement& element, double energy, EnergyScale scale) {
  if (scale != EnergyScale::LogLog) {
    const std::vector<double>& energies = element.getEnergies();
    const std::size_t lo = bracketLow(energies, energy);
    const EnergyPoint* e = element.energyPoints() + lo;
    return linear(energy, e[0].energy, e[1].energy, e[0].total, e[1].total);
  }
  EnergyBracket bracket;
  bracket.find(element, energy);
  return bracket.total(element);
}

double energyInterpolateAngle(const CrossSectionDatabaseElement& element, double energy, double r, EnergyScale scale) {
  if (scale != EnergyScale::LogLog) {
    const std::size_t lo = bracketLow(element.getEnergies(), energy);
    const EnergyPoint* e = element.energyPoints() + lo;
    return linear(energy, e[0].energy, e[1].energy, element.angleAt(lo, r), element.angleAt(lo + 1, r));
  }
  EnergyBracket bracket;
  bracket.find(element, energy);
  return bracket.angle(element, r);
}
