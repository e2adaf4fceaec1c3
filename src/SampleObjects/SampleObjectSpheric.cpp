#include "SampleObjects/SampleObjectSpheric.h"

#include <cmath>

#include "Options/OptionsValidation.h"

std::string SampleObjectSpheric::findUnusableField() const {
  std::string field = findUnusablePlacement();
  if (field.empty() && !std::isfinite(radius)) field = "radius";
  return field;
}

ValueRange SampleObjectSpheric::radiusRange() const { return ValueRange::aboveUpTo(0, kLargestLength, "nm"); }

std::vector<SampleObjectLimit> SampleObjectSpheric::valueLimits() const {
  // Every θ division makes at least two triangles (a cone's), so more than half the
  // triangle limit can never be built; the shape's own count is checked when it is.
  std::vector<SampleObjectLimit> limits = {
      {"radius", &radius, radius, radiusRange()},
      {"divisionsTheta", &divisionsTheta, static_cast<double>(divisionsTheta),
       ValueRange::from(fewestDivisionsTheta(), kMaxTriangles / 2)}};
  appendScaleLimits(limits, "scale", "");
  return limits;
}
