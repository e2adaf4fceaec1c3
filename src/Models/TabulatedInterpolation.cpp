#include "Models/TabulatedInterpolation.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Models/CrossSections/CrossSectionDatabaseElement.h"
#include "Models/CrossSections/CrossSectionInfo.h"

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

double energyInterpolateTotal(const CrossSectionDatabaseElement& element, double energy, EnergyScale scale) {
  const std::vector<double>& energies = element.getEnergies();
  const std::size_t lo = bracketLow(energies, energy);
  const std::vector<CrossSectionInfo*>& records = element.getRecords();
  return interpolateEnergy(energy, energies[lo], energies[lo + 1], records[lo]->totalCrossSection,
                           records[lo + 1]->totalCrossSection, scale);
}

double energyInterpolateAngle(const CrossSectionDatabaseElement& element, double energy, double r, EnergyScale scale) {
  const std::vector<double>& energies = element.getEnergies();
  const std::size_t lo = bracketLow(energies, energy);
  const std::vector<CrossSectionInfo*>& records = element.getRecords();
  return interpolateEnergy(energy, energies[lo], energies[lo + 1], tableInterpolate(*records[lo], r),
                           tableInterpolate(*records[lo + 1], r), scale);
}
