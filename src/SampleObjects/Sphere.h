#pragma once
// A sphere of the given radius (an ellipsoid once scaled), built as eight octants
// of one base octant with inward normals.
#include "SampleObjects/SampleObjectSpheric.h"

class Sphere : public SampleObjectSpheric {
 public:
  Sphere();
  void GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const override;
  uint64_t plannedTriangleCount() const override;
  // Radius, then divisionsPhi, then divisionsTheta.
  void write(std::ostream& out) const override;
  void read(std::istream& in, int32_t objectVersion) override;
  SampleObject* clone() const override { return new Sphere(*this); }
  std::string findUnusableField() const override;
  // The round shapes' limits and the φ divisions.
  std::vector<SampleObjectLimit> valueLimits() const override;
};
