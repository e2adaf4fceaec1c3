#pragma once
// A rounded box: a block whose edges are quarter cylinders and whose corners are
// eighth spheres of one radius; stretch is the distance between the centres of
// opposite corner spheres. Inward normals.
#include "SampleObjects/SampleObjectSpheric.h"

class RoundRec : public SampleObjectSpheric {
 public:
  RoundRec();
  void GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const override;
  uint64_t plannedTriangleCount() const override;
  // Radius and stretch; the division counts are not stored (a read box has 4 and 4).
  void write(std::ostream& out) const override;
  void read(std::istream& in, int32_t objectVersion) override;
  SampleObject* clone() const override { return new RoundRec(*this); }
  std::string findUnusableField() const override;
  // Corners of radius 0 are sharp: the shape is still a box.
  ValueRange radiusRange() const override;
  // The round shapes' limits, the φ divisions and the stretch.
  std::vector<SampleObjectLimit> valueLimits() const override;

  // Appends the triangles of the corner with signs (a, b, c), local coordinates.
  void buildCorner(std::vector<CTriangle>& own, int a, int b, int c) const;

  Vector3 stretch{8.0, 8.0, 8.0};
};
