#pragma once
// Where one element's log-log tables stand at one energy: ln E, the energy bracket and
// E's place in it. The transport keeps one per element of the region and step, found
// by the total cross section and read again by the angle draw; along a trajectory the
// energy falls slowly, so the bracket of the last step usually still holds.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "Models/CrossSections/CrossSectionDatabaseElement.h"

class EnergyBracket {
 public:
  // Points the bracket at element and energy: nothing to do when it already does.
  void find(const CrossSectionDatabaseElement& element, double energy) {
    if (energy == energy_ && &element == element_ && element.tableSerial() == tableSerial_) return;
    refind(element, energy);
  }

  // The element's total cross section at the energy found, in log-log between the
  // bracketing energies (interpolateEnergy's value).
  double total(const CrossSectionDatabaseElement& element) const;
  // The element's angle at cumulative probability r at the energy found.
  double angle(const CrossSectionDatabaseElement& element, double r) const;

 private:
  void refind(const CrossSectionDatabaseElement& element, double energy);

  const CrossSectionDatabaseElement* element_ = nullptr;
  uint64_t tableSerial_ = 0;  // the element's tables it was found on, 0 for none
  double energy_ = std::numeric_limits<double>::quiet_NaN();
  double logEnergy_ = std::numeric_limits<double>::quiet_NaN();
  std::size_t lo_ = 0;
  double fraction_ = 0.0;  // (ln E - ln E_lo) / (ln E_hi - ln E_lo)
};
