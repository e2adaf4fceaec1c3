#pragma once
// A six-faced solid: rectangular base in the local plane z = 0, rectangular top at
// z = -lengthZ, each side face sloped by its own angle to the base. Inward normals.
#include <array>

#include "SampleObjects/SampleObject.h"

class TruncatedPyramid : public SampleObject {
 public:
  TruncatedPyramid();
  void GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const override;
  uint64_t plannedTriangleCount() const override;
  void placeOverSubstrate() override { placeFromPoints(transformedCorners(), true); }
  void placeUnderSubstrate() override { placeFromPoints(transformedCorners(), false); }
  // The seven fields; records older than the marker's version carry a corner list first.
  void write(std::ostream& out) const override;
  void read(std::istream& in, int32_t objectVersion) override;
  SampleObject* clone() const override { return new TruncatedPyramid(*this); }
  std::string findUnusableField() const override;
  // The three lengths, then the scale factors.
  std::vector<SampleObjectLimit> valueLimits() const override;

  // P0..P3 the base (+,+), (-,+), (-,-), (+,-); P4..P7 the top in the same order,
  // local coordinates.
  std::array<Vector3, 8> computeCorners() const;

  // Whether the values describe a valid solid; the message is always set.
  static bool checkParameters(double lengthX, double lengthY, double lengthZ, double angleA, double angleB,
                              double angleC, double angleD, std::string& message);

  double lengthX = 10.0;
  double lengthY = 10.0;
  double lengthZ = 10.0;
  double angleA = 70.0;  // -x side
  double angleB = 90.0;  // -y side
  double angleC = 70.0;  // +x side
  double angleD = 90.0;  // +y side

 private:
  std::vector<Vector3> transformedCorners() const;
};
