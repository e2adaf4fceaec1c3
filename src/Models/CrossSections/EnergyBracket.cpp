#include "Models/CrossSections/EnergyBracket.h"

#include <cmath>

#include "Models/TabulatedInterpolation.h"

namespace {

using EnergyPoint = CrossSectionDatabaseElement::EnergyPoint;

// The value between the bracketing energies where the log-log formula does not apply:
// straight in E when a value is not positive (interpolateEnergy's rule), the lower
// value when the energies' logarithms carry no slope.
double withoutLogLog(double energy, const EnergyPoint* e, double valueLow, double valueHigh) {
  if (energy > 0.0 && e[0].energy > 0.0 && e[1].energy > 0.0 && valueLow > 0.0 && valueHigh > 0.0) return valueLow;
  return interpolateEnergy(energy, e[0].energy, e[1].energy, valueLow, valueHigh, EnergyScale::Linear);
}

}  // namespace

void EnergyBracket::refind(const CrossSectionDatabaseElement& element, double energy) {
  const uint64_t tables = element.tableSerial();
  const bool sameTables = tables != 0 && &element == element_ && tableSerial_ == tables;
  if (!(energy == energy_)) {
    energy_ = energy;
    logEnergy_ = std::log(energy);
  }
  const EnergyPoint* points = element.energyPoints();
  // The last bracket on the same tables, when it still holds, is exactly what the
  // search would find (the energies ascend strictly).
  if (!(sameTables && points[lo_].energy <= energy && energy < points[lo_ + 1].energy))
    lo_ = element.bracketEnergy(energy, logEnergy_);
  element_ = &element;
  tableSerial_ = tables;
  const EnergyPoint& low = points[lo_];
  fraction_ = (logEnergy_ - low.logEnergy) * low.inverseLogStep;
}

double EnergyBracket::total(const CrossSectionDatabaseElement& element) const {
  const EnergyPoint* e = element.energyPoints() + lo_;
  if (energy_ > 0.0 && e[0].logLogTotal)
    return std::exp(e[0].logTotal + (logEnergy_ - e[0].logEnergy) * e[0].logTotalSlope);
  return withoutLogLog(energy_, e, e[0].total, e[1].total);
}

double EnergyBracket::angle(const CrossSectionDatabaseElement& element, double r) const {
  const EnergyPoint* e = element.energyPoints() + lo_;
  const double angleLow = element.angleAt(lo_, r);
  const double angleHigh = element.angleAt(lo_ + 1, r);
  // exp(ln a_lo + f (ln a_hi - ln a_lo)) with one logarithm instead of two.
  if (energy_ > 0.0 && e[0].logLogEnergies && angleLow > 0.0 && angleHigh > 0.0)
    return angleLow * std::exp(fraction_ * std::log(angleHigh / angleLow));
  return withoutLogLog(energy_, e, angleLow, angleHigh);
}
