#pragma once
// Where one element's log-log tables stand at one energy: ln E, the energy bracket and
// E's place in it. The transport keeps one per element of the region and step, found
// by the total cross section and read again by the angle draw; along a trajectory the
// energy falls slowly, so the bracket of the last step usually still holds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "Models/CrossSections/CrossSectionDatabaseElement.h"
#include "Models/FastMath.h"

// One cache line each, found by a shift in the transport's per-element array.
class alignas(64) EnergyBracket {
 public:
  // Points the bracket at element and energy: nothing to do when it already does.
  // Inline for the transport's usual case: the same tables at a new energy still inside
  // the bracket.
  void find(const CrossSectionDatabaseElement& element, double energy) {
    findWith(element, energy, [energy] { return fastLog(energy); });
  }
  // find with ln E taken by the caller (beside another logarithm).
  void find(const CrossSectionDatabaseElement& element, double energy, double logEnergy) {
    findWith(element, energy, [logEnergy] { return logEnergy; });
  }

  // The element's total cross section at the energy found, in log-log between the
  // bracketing energies (interpolateEnergy's value). Inline, as find: the transport
  // asks at every step.
  double total(const CrossSectionDatabaseElement& element) const {
    if (logLogTotal_) return fastExp(totalExponent(element));
    return totalWithoutLogLog(element);
  }
  // Whether total() is exp(totalExponent()).
  bool logLogTotal() const { return logLogTotal_; }
  double totalExponent(const CrossSectionDatabaseElement& element) const {
    const CrossSectionDatabaseElement::EnergyPoint& e = element.energyPoints()[lo_];
    return e.logTotal + (logEnergy_ - e.logEnergy) * e.logTotalSlope;
  }
  // The element's angle at cumulative probability r at the energy found.
  double angle(const CrossSectionDatabaseElement& element, double r) const {
    double angleLow, angleHigh;
    // exp(ln a_lo + f (ln a_hi - ln a_lo)) with one logarithm instead of two.
    if (anglesInLogLog(element, r, angleLow, angleHigh))
      return angleLow * fastExp(fraction_ * fastLog(angleHigh / angleLow));
    return angleWithoutLogLog(element, angleLow, angleHigh);
  }
  // angle() in parts, for a caller that takes the logarithm and exponential itself: the
  // records' angles at r, and whether the angle is then
  // angleLow exp(fraction() log(angleHigh / angleLow)) or else angleWithoutLogLog's.
  bool anglesInLogLog(const CrossSectionDatabaseElement& element, double r, double& angleLow,
                      double& angleHigh) const {
    element.anglesAt(lo_, r, angleLow, angleHigh);
    return logLogAngles_ && angleLow > 0.0 && angleHigh > 0.0;
  }
  double fraction() const { return fraction_; }
  double angleWithoutLogLog(const CrossSectionDatabaseElement& element, double angleLow, double angleHigh) const;

 private:
  template <typename LogOfEnergy>
  void findWith(const CrossSectionDatabaseElement& element, double energy, LogOfEnergy logOfEnergy) {
    if (&element == element_ && element.tableSerial() == tableSerial_) {
      if (energy == energy_) return;
      energy_ = energy;
      logEnergy_ = logOfEnergy();
      const CrossSectionDatabaseElement::EnergyPoint& low = element.energyPoints()[lo_];
      if (low.energy <= energy && energy < low.nextEnergy) {
        place(low);
        return;
      }
    }
    refind(element, energy);
  }
  void refind(const CrossSectionDatabaseElement& element, double energy);
  // E's place in the bracket starting at low, and which values interpolate in log-log.
  void place(const CrossSectionDatabaseElement::EnergyPoint& low) {
    fraction_ = (logEnergy_ - low.logEnergy) * low.inverseLogStep;
    logLogAngles_ = energy_ > 0.0 && low.logLogEnergies;
    logLogTotal_ = energy_ > 0.0 && low.logLogTotal;
  }
  double totalWithoutLogLog(const CrossSectionDatabaseElement& element) const;

  const CrossSectionDatabaseElement* element_ = nullptr;
  uint64_t tableSerial_ = 0;  // the element's tables it was found on, 0 for none
  double energy_ = std::numeric_limits<double>::quiet_NaN();
  double logEnergy_ = std::numeric_limits<double>::quiet_NaN();
  std::size_t lo_ = 0;
  double fraction_ = 0.0;  // (ln E - ln E_lo) / (ln E_hi - ln E_lo)
  bool logLogAngles_ = false;  // E and the bracket's energies allow log-log
  bool logLogTotal_ = false;   // and the bracket's totals too
};
