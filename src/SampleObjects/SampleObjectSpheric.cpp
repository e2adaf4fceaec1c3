#include "SampleObjects/SampleObjectSpheric.h"

#include <cmath>

std::string SampleObjectSpheric::findUnusableField() const {
  std::string field = findUnusablePlacement();
  if (field.empty() && !std::isfinite(radius)) field = "radius";
  return field;
}

namespace {

struct SolidLimit {
  const char* name;
  const void* field;
  ValueRange range;
};

}  // namespace

std::string SampleObjectSpheric::findInvalidValue() const {
  std::string text = findInvalidValue(&radius, radius);
  if (text.empty()) text = findInvalidValue(&divisionsTheta, divisionsTheta);
  return text;
}

std::string SampleObjectSpheric::findInvalidValue(const void* field, double value) const {
  // Every θ division makes at least two triangles (a cone's), so more than half the
  // triangle limit can never be built; the shape's own count is checked when it is.
  const SolidLimit limits[] = {{"radius", &radius, radiusRange()},
                               {"divisionsTheta", &divisionsTheta, ValueRange::from(1, kMaxTriangles / 2)}};
  for (const SolidLimit& limit : limits)
    if (limit.field == field && !limit.range.contains(value))
      return invalidValueText(std::string(limit.name) + " of the sample object " + name, value, limit.range);
  return std::string();
}
