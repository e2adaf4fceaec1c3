#include "Models/MaximumElectronRange.h"

#include <cmath>

#include "Models/ElementData.h"
#include "Models/Region_Composition.h"

double elementElectronRange(int mode, double energy, const ElementData& element) {
  const double z = element.atomicNumber;
  const double rho = element.density;
  switch (mode) {
    case RangeKanayaOkayama:
      return 27.6 * element.atomicWeight * std::pow(energy, 1.67) / (std::pow(z, 0.89) * rho);
    case RangeHovington:
      return std::pow(energy, 1.755 - 0.0074 * z + 0.00003 * z * z) * (43.04 + 1.5 * z + 0.0054 * z * z) / rho;
    default:
      return 0.0;
  }
}

double regionMaximumElectronRange(int mode, double energy, const Region_Composition& region) {
  double range = -1.0;
  for (const ElementPtr& element : region.elements) {
    // Elements without a density (0 in the table, -1 unknown) or with Z = 0 give
    // no range: an infinite one would size every distribution to infinity.
    const double elementRange = elementElectronRange(mode, energy, *element);
    if (std::isfinite(elementRange) && elementRange > 0.0 && elementRange > range) range = elementRange;
  }
  return range;
}
