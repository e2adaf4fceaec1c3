#pragma once
// Empirical maximum range (nm) of an electron of energy E (keV): the largest
// range over every element of every region, each element with its own density.
// It sizes the recorded distributions when a computed range is selected.

#include "Options/OptionsDistributions.h"

class ElementData;
class Region_Composition;

// Range of one pure element by mode 1 (Kanaya-Okayama) or 2 (Hovington); 0 for
// any other mode. Infinite or NaN for an element without density.
double elementElectronRange(int mode, double energy, const ElementData& element);

// Largest finite positive element range of the region, or -1 when there is none.
double regionMaximumElectronRange(int mode, double energy, const Region_Composition& region);

// 0 unless the options select mode 1 or 2; -1 without regions; otherwise the
// largest region range (still -1 when no element has a usable range). regions is
// the sample's map of region id to region holder.
template <typename RegionMap>
double maximumElectronRange(double energy, const RegionMap& regions, const OptionsDistributions& options) {
  const int mode = options.maximumRangeMode;
  if (mode != RangeKanayaOkayama && mode != RangeHovington) return 0.0;
  double range = -1.0;
  for (const auto& entry : regions) {
    const double regionRange = regionMaximumElectronRange(mode, energy, *entry.second);
    if (regionRange > range) range = regionRange;
  }
  return range;
}
