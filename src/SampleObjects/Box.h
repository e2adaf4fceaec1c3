#pragma once
// The unit cube centred on the origin, sized and placed by the base fields: twelve
// triangles whose normals point into the box.
#include "SampleObjects/SampleObject.h"

class Box : public SampleObject {
 public:
  Box();
  void GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const override;
  uint64_t plannedTriangleCount() const override;
  void placeOverSubstrate() override { placeFromPoints(corners(), true); }
  void placeUnderSubstrate() override { placeFromPoints(corners(), false); }
  SampleObject* clone() const override { return new Box(*this); }
  // The scale is the box's size.
  std::vector<SampleObjectLimit> valueLimits() const override;

 private:
  std::vector<Vector3> corners() const;
};
