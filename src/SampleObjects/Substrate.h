#pragma once
// The bulk material under the sample's surface: the rectangle z = 0 (material at
// z > 0), scaled but never turned or moved, with outlines of cut-outs where objects
// built on it replace its surface.
#include <array>
#include <vector>

#include "SampleObjects/SampleObject.h"

// One outline point as the mesh tools store it: the first vector is the point, the
// fourth a direction in the surface that says which side is cut away; the others
// are carried for the tools.
using PolygonPoint = std::array<Vector3, 5>;
using SubstratePolygon = std::vector<PolygonPoint>;

class Substrate : public SampleObject {
 public:
  Substrate();
  Substrate(const Substrate&) = default;
  Substrate& operator=(const Substrate&) = default;

  // Pure scaling: translation and rotation do not apply to the substrate.
  Vector3 transformPoint(double x, double y, double z) const override;
  Vector3 transform(const Vector3& p) const override;
  void GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const override;
  uint64_t plannedTriangleCount() const override;
  // The base record, then the polygon list.
  void write(std::ostream& out) const override;
  // Replaces the polygon list by the stored one.
  void read(std::istream& in, int32_t objectVersion) override;
  std::string describe(std::ostream& out, const TextExportOptions& options) const override;
  SampleObject* clone() const override { return new Substrate(*this); }
  std::string findUnusableField() const override;
  // The scale is the bulk's size: "Invalid size x of the sample object Substrate:
  // 0 nm (allowed above 0 up to 1000000000 nm)".
  std::vector<SampleObjectLimit> valueLimits() const override;

  std::vector<SubstratePolygon> polygons;
};
