#include "Models/TabulatedInterpolation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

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

namespace {

// log(E) and the energy bracket of the element and energy last asked on this thread:
// the transport asks for the same energy once per element for the cross section and
// again for the angle. The log depends on the energy alone, the bracket on both.
struct EnergyLookup {
  double logEnergy;
  std::size_t lo;
};

EnergyLookup lookUpEnergy(const CrossSectionDatabaseElement& element, double energy) {
  thread_local double lastEnergy = std::numeric_limits<double>::quiet_NaN();
  thread_local double lastLog = std::numeric_limits<double>::quiet_NaN();
  thread_local uint64_t lastTables = 0;  // tableSerial of the bracket, 0 for none
  thread_local std::size_t lastLo = 0;
  if (!(energy == lastEnergy)) {
    lastEnergy = energy;
    lastLog = std::log(energy);
    lastTables = 0;
  }
  const uint64_t tables = element.tableSerial();
  if (tables == 0 || lastTables != tables) {
    lastTables = tables;
    lastLo = element.bracketEnergy(energy, lastLog);
  }
  return {lastLog, lastLo};
}

// interpolateEnergy in log-log with the logarithms already at hand (those of the
// values only where they are positive), the same operations in the same order.
template <typename LogLow, typename LogHigh>
double interpolateLogLog(double energy, double logEnergy, std::size_t lo, const CrossSectionDatabaseElement& element,
                         double valueLow, double valueHigh, LogLow logValueLowOf, LogHigh logValueHighOf) {
  const std::vector<double>& energies = element.getEnergies();
  const double energyLow = energies[lo];
  const double energyHigh = energies[lo + 1];
  if (energy > 0.0 && energyLow > 0.0 && energyHigh > 0.0 && valueLow > 0.0 && valueHigh > 0.0) {
    const double logEnergyLow = element.getLogEnergies()[lo];
    const double logEnergyHigh = element.getLogEnergies()[lo + 1];
    if (logEnergyHigh == logEnergyLow) return valueLow;
    const double logValueLow = logValueLowOf();
    return std::exp(logValueLow + (logEnergy - logEnergyLow) * (logValueHighOf() - logValueLow) /
                                      (logEnergyHigh - logEnergyLow));
  }
  return linear(energy, energyLow, energyHigh, valueLow, valueHigh);
}

double recordAngle(const CrossSectionDatabaseElement& element, std::size_t record, double r) {
  const CrossSectionInfo& info = *element.getRecords()[record];
  const std::size_t lo = element.bracketAngle(record, r);
  return linear(r, info.x[lo], info.x[lo + 1], info.y[lo], info.y[lo + 1]);
}

}  // namespace

double energyInterpolateTotal(const CrossSectionDatabaseElement& element, double energy, EnergyScale scale) {
  const std::vector<double>& energies = element.getEnergies();
  const std::vector<CrossSectionInfo*>& records = element.getRecords();
  if (scale != EnergyScale::LogLog) {
    const std::size_t lo = bracketLow(energies, energy);
    return interpolateEnergy(energy, energies[lo], energies[lo + 1], records[lo]->totalCrossSection,
                             records[lo + 1]->totalCrossSection, scale);
  }
  const EnergyLookup lookup = lookUpEnergy(element, energy);
  const double logEnergy = lookup.logEnergy;
  const std::size_t lo = lookup.lo;
  const std::vector<double>& logTotals = element.getLogTotals();
  return interpolateLogLog(
      energy, logEnergy, lo, element, records[lo]->totalCrossSection, records[lo + 1]->totalCrossSection,
      [&] { return logTotals[lo]; }, [&] { return logTotals[lo + 1]; });
}

double energyInterpolateAngle(const CrossSectionDatabaseElement& element, double energy, double r, EnergyScale scale) {
  const std::vector<double>& energies = element.getEnergies();
  if (scale != EnergyScale::LogLog) {
    const std::size_t lo = bracketLow(energies, energy);
    return interpolateEnergy(energy, energies[lo], energies[lo + 1], recordAngle(element, lo, r),
                             recordAngle(element, lo + 1, r), scale);
  }
  const EnergyLookup lookup = lookUpEnergy(element, energy);
  const double logEnergy = lookup.logEnergy;
  const std::size_t lo = lookup.lo;
  const double angleLow = recordAngle(element, lo, r);
  const double angleHigh = recordAngle(element, lo + 1, r);
  return interpolateLogLog(
      energy, logEnergy, lo, element, angleLow, angleHigh, [&] { return std::log(angleLow); },
      [&] { return std::log(angleHigh); });
}
