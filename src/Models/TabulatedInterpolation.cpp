#include "Models/TabulatedInterpolation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Models/CrossSections/CrossSectionDatabaseElement.h"
#include "Models/CrossSections/CrossSectionInfo.h"
#include "Models/FastMath.h"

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

using EnergyPoint = CrossSectionDatabaseElement::EnergyPoint;

// log(E), the energy bracket and E's place in it in log-log of the element and energy
// last asked on this thread: the transport asks for the same energy once per element
// for the cross section and again for the angle. The log depends on the energy alone,
// the bracket and place on both.
struct EnergyLookup {
  double logEnergy;
  std::size_t lo;
  double fraction;  // (ln E - ln E_lo) / (ln E_hi - ln E_lo)
};

const EnergyLookup& lookUpEnergy(const CrossSectionDatabaseElement& element, double energy) {
  thread_local double lastEnergy = std::numeric_limits<double>::quiet_NaN();
  thread_local uint64_t lastTables = 0;  // tableSerial of the bracket, 0 for none
  thread_local EnergyLookup last{std::numeric_limits<double>::quiet_NaN(), 0, 0.0};
  const uint64_t tables = element.tableSerial();
  const bool sameTables = tables != 0 && lastTables == tables;
  if (energy == lastEnergy && sameTables) return last;
  if (!(energy == lastEnergy)) {
    lastEnergy = energy;
    last.logEnergy = fastLog(energy);
  }
  const EnergyPoint* points = element.energyPoints();
  // Along a trajectory the energy falls slowly: the last bracket on the same tables
  // usually still holds, and when it does it is exactly what the search would find
  // (the energies ascend strictly).
  if (!(sameTables && points[last.lo].energy <= energy && energy < points[last.lo + 1].energy))
    last.lo = element.bracketEnergy(energy, last.logEnergy);
  lastTables = tables;
  const EnergyPoint& low = points[last.lo];
  last.fraction = (last.logEnergy - low.logEnergy) * low.inverseLogStep;
  return last;
}

// Whether interpolateEnergy takes the log-log branch for these energies and values.
bool logLogUsable(double energy, const EnergyPoint* e, double valueLow, double valueHigh) {
  return energy > 0.0 && e[0].energy > 0.0 && e[1].energy > 0.0 && valueLow > 0.0 && valueHigh > 0.0;
}

}  // namespace

double energyInterpolateTotal(const CrossSectionDatabaseElement& element, double energy, EnergyScale scale) {
  if (scale != EnergyScale::LogLog) {
    const std::vector<double>& energies = element.getEnergies();
    const std::size_t lo = bracketLow(energies, energy);
    const EnergyPoint* e = element.energyPoints() + lo;
    return linear(energy, e[0].energy, e[1].energy, e[0].total, e[1].total);
  }
  const EnergyLookup& lookup = lookUpEnergy(element, energy);
  const EnergyPoint* e = element.energyPoints() + lookup.lo;
  if (!logLogUsable(energy, e, e[0].total, e[1].total)) return linear(energy, e[0].energy, e[1].energy, e[0].total, e[1].total);
  // Equal logarithms of two energies: no slope (interpolateEnergy's case).
  if (e[0].inverseLogStep == 0.0) return e[0].total;
  return fastExp(e[0].logTotal + (lookup.logEnergy - e[0].logEnergy) * e[0].logTotalSlope);
}

double energyInterpolateAngle(const CrossSectionDatabaseElement& element, double energy, double r, EnergyScale scale) {
  if (scale != EnergyScale::LogLog) {
    const std::size_t lo = bracketLow(element.getEnergies(), energy);
    const EnergyPoint* e = element.energyPoints() + lo;
    return linear(energy, e[0].energy, e[1].energy, element.angleAt(lo, r), element.angleAt(lo + 1, r));
  }
  const EnergyLookup& lookup = lookUpEnergy(element, energy);
  const EnergyPoint* e = element.energyPoints() + lookup.lo;
  const double angleLow = element.angleAt(lookup.lo, r);
  const double angleHigh = element.angleAt(lookup.lo + 1, r);
  if (!logLogUsable(energy, e, angleLow, angleHigh)) return linear(energy, e[0].energy, e[1].energy, angleLow, angleHigh);
  if (e[0].inverseLogStep == 0.0) return angleLow;
  // exp(ln a_lo + f (ln a_hi - ln a_lo)) with one logarithm instead of two.
  return angleLow * fastExp(lookup.fraction * fastLog(angleHigh / angleLow));
}
