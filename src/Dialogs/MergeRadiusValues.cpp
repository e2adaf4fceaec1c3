/*
 * Returns the first refusal, radius before divisions; an infinite or NaN radius is refused, and
 * any finite one passes.
 */
#include "Dialogs/MergeRadiusValues.h"

#include <cmath>

std::string checkMergeRadiusValues(const MergeRadiusValues& values) {
  if (!std::isfinite(values.radius)) return "The radius of the blending zone must be a number.";
  if (values.divisions > kMaxFilletDivisions)
    return "The number of divisions must not exceed " + std::to_string(kMaxFilletDivisions) + ".";
  return std::string();
}
