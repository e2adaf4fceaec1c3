#pragma once
// Intermediate base of the round shapes (sphere, cone, cylinder, rounded box): a
// radius, two division counts, and placement from their own triangles.
#include "SampleObjects/SampleObject.h"
#include "Base/ValueRange.h"

class SampleObjectSpheric : public SampleObject {
 public:
  void placeOverSubstrate() override { placeFromOwnTriangles(true); }
  void placeUnderSubstrate() override { placeFromOwnTriangles(false); }
  std::string findUnusableField() const override;
  // The radius, the division counts the shape uses, then the scale factors.
  std::vector<SampleObjectLimit> valueLimits() const override;
  // Radii a solid of this shape can have: above 0, at most kLargestLength.
  virtual ValueRange radiusRange() const;
  // The fewest θ divisions that close the shape's surface.
  virtual int fewestDivisionsTheta() const { return 1; }

  double radius = 0.0;
  int32_t divisionsTheta = 0;  // around the shape's axis
  int32_t divisionsPhi = 0;    // from a pole toward the equator (sphere, rounded box)

 protected:
  SampleObjectSpheric() = default;
  SampleObjectSpheric(const SampleObjectSpheric&) = default;
  // More triangles than this from one shape would only exhaust memory.
  static constexpr double kMaxTriangles = 2.0e7;
};
