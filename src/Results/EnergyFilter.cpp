/*
 * Looks up the sensor filter's transmission at an energy by linear interpolation in its evenly
 * spaced table, with the table index clamped to its ends.
 */
#include "Results/EnergyFilter.h"

#include <cmath>

#include "Options/OptionsAdvBackSet.h"

std::optional<double> energyFilterTransmission(const OptionsAdvBackSet& sensor, double energy) {
  const double lower = sensor.filterMinimumEnergy;
  const double upper = sensor.filterMaximumEnergy;
  if (!std::isfinite(energy) || !(energy >= lower && energy <= upper)) return std::nullopt;
  const double width = upper - lower;
  const double t = width > 0 ? (energy - lower) / width : 0.0;
  if (!std::isfinite(t)) return std::nullopt;
  constexpr int kLast = OptionsAdvBackSet::kFilterValueCount - 1;
  // Example: window 10..20 and energy 12.345 give t = 0.2345, scaled = 23.45 and k = 23, so the
  // result is T[23] + 0.45 (T[24] - T[23]).
  const double scaled = 100.0 * t;
  int k = static_cast<int>(scaled);
  if (k > kLast) k = kLast;
  if (k < 0) k = 0;
  const double* table = sensor.filterValues;
  const double next = k < kLast ? table[k + 1] : table[kLast];
  // The fraction between two table entries, not t itself, interpolates them.
  return table[k] + (scaled - k) * (next - table[k]);
}
