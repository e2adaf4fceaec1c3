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
  std::string findInvalidValue() const override;
  // The same for one value about to be written into the field at `field` (this
  // object's radius or divisionsTheta); empty when a solid can have it or the
  // field has no limit.
  std::string findInvalidValue(const void* field, double value) const;
  // Radii a solid of this shape can have: above 0.
  virtual ValueRange radiusRange() const { return ValueRange::above(0, "nm"); }

  double radius = 0.0;
  int32_t divisionsTheta = 0;  // around the shape's axis
  int32_t divisionsPhi = 0;    // from a pole toward the equator (sphere, rounded box)

 protected:
  SampleObjectSpheric() = default;
  SampleObjectSpheric(const SampleObjectSpheric&) = default;
  // More triangles than this from one shape would only exhaust memory.
  static constexpr double kMaxTriangles = 2.0e7;
};
