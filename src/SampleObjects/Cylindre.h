#pragma once
// A cylinder around the local z axis from z = -0.5 to 0.5 (its height is the z
// scale), with both caps; inward normals.
#include "SampleObjects/SampleObjectSpheric.h"

class Cylindre : public SampleObjectSpheric {
 public:
  Cylindre();
  void GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const override;
  uint64_t plannedTriangleCount() const override;
  void write(std::ostream& out) const override;
  void read(std::istream& in, int32_t objectVersion) override;
  SampleObject* clone() const override { return new Cylindre(*this); }
  std::string findUnusableField() const override;
  // Fewer than three divisions give a flat surface that encloses nothing.
  int fewestDivisionsTheta() const override { return 3; }
};
