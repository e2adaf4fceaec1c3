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
    logEnergy_ = fastLog(energy);
  }
  const EnergyPoint* points = element.energyPoints();
  // The last bracket on the same tables, when it still holds, is exactly what the
  // search would find (the energies ascend strictly).
  if (!(sameTables && points[lo_].energy <= energy && energy < points[lo_ + 1].energy))
    lo_ = element.bracketEnergy(energy, logEnergy_);
  element_ = &element;
  tableSerial_ = tables;
  place(points[lo_]);
}

double EnergyBracket::totalWithoutLogLog(const CrossSectionDatabaseElement& element) const {
  const EnergyPoint* e = element.energyPoints() + lo_;
  return withoutLogLog(energy_, e, e[0].total, e[1].total);
}

double EnergyBracket::angleWithoutLogLog(const CrossSectionDatabaseElement& element, double angleLow,
                                         double angleHigh) const {
  return withoutLogLog(energy_, element.energyPoints() + lo_, angleLow, angleHigh);
}
