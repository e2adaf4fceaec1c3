#pragma once
// The unit square in the local plane z = 0, sized and placed by the base fields:
// an open surface whose normals point to local +z (the side-1 region).
#include "SampleObjects/SampleObject.h"

class Plane : public SampleObject {
 public:
  Plane();
  void GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const override;
  uint64_t plannedTriangleCount() const override;
  void placeOverSubstrate() override { placeFromPoints(corners(), true); }
  void placeUnderSubstrate() override { placeFromPoints(corners(), false); }
  SampleObject* clone() const override { return new Plane(*this); }
  // The x and y scale are the plane's size; its z scale moves no point.
  std::vector<SampleObjectLimit> valueLimits() const override;

 private:
  // P0 (+,+), P1 (-,+), P2 (-,-), P3 (+,-), in sample coordinates.
  std::vector<Vector3> corners() const;
};
