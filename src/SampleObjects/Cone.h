#pragma once
// A cone whose base disc lies in the local plane z = 0 and whose apex is at local
// z = -1 (its height is the z scale); inward normals.
#include "SampleObjects/SampleObjectSpheric.h"

class Cone : public SampleObjectSpheric {
 public:
  Cone();
  void GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const override;
  uint64_t plannedTriangleCount() const override;
  // Radius, then divisionsTheta; the cylinder stores the same fields.
  void write(std::ostream& out) const override;
  void read(std::istream& in, int32_t objectVersion) override;
  SampleObject* clone() const override { return new Cone(*this); }
  std::string findUnusableField() const override;
  // Fewer than three divisions give a flat surface that encloses nothing.
  int fewestDivisionsTheta() const override { return 3; }
};

// The record fields the cone and the cylinder share, after the base record.
void writeRoundShapeFields(std::ostream& out, const SampleObjectSpheric& shape);
void readRoundShapeFields(std::istream& in, SampleObjectSpheric& shape);
// Field that makes a cone or cylinder of n divisions too large, or empty.
std::string findTooManyRoundDivisions(int32_t divisionsTheta, double trianglesPerDivision, double limit);
