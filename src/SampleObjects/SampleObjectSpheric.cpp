#include "SampleObjects/SampleObjectSpheric.h"

#include <cmath>

std::string SampleObjectSpheric::findUnusableField() const {
  std::string field = findUnusablePlacement();
  if (field.empty() && !std::isfinite(radius)) field = "radius";
  return field;
}
