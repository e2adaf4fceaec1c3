/*
 * Builds a triangulated sphere from one octant: a fan at the pole, then two triangles for each
 * cell of every further ring. That octant is mirrored into all eight by sign flips and each vertex
 * is taken into sample coordinates. The refusal check, the limits and plannedTriangleCount share
 * the count 8·θ·(2φ − 1).
 */
#include "SampleObjects/Sphere.h"

#include <cmath>

#include "Base/Constants.h"
#include "SampleObjects/Quaternion.h"
#include "Base/StreamUtils.h"

namespace {

// Octants by the signs of x, y, z, in the order they are emitted.
constexpr int kOctants[8][3] = {{1, 1, -1},   {-1, 1, -1}, {1, -1, -1}, {1, 1, 1},
                                {-1, -1, -1}, {1, -1, 1},  {-1, 1, 1},  {-1, -1, 1}};

}  // namespace

Sphere::Sphere() {
  type = SampleObjectTypeSphere;
  radius = 5.0;
  divisionsTheta = 4;
  divisionsPhi = 4;
  color = Vector3(0.0, 1.0, 0.0);
}

std::string Sphere::findUnusableField() const {
  std::string field = SampleObjectSpheric::findUnusableField();
  if (field.empty() && divisionsPhi < 1) field = "divisionsPhi";
  // The product is computed in double so that large division counts cannot overflow int.
  if (field.empty() && divisionsTheta > 0 && 8.0 * divisionsTheta * (2.0 * divisionsPhi - 1.0) > kMaxTriangles)
    field = "divisions (too many triangles)";
  return field;
}

std::vector<SampleObjectLimit> Sphere::valueLimits() const {
  std::vector<SampleObjectLimit> limits = SampleObjectSpheric::valueLimits();
  // One θ division and n φ divisions already make 8 (2n - 1) triangles.
  limits.insert(limits.begin() + 2, {"divisionsPhi", &divisionsPhi, static_cast<double>(divisionsPhi),
                                     ValueRange::from(1, kMaxTriangles / 16)});
  return limits;
}

uint64_t Sphere::plannedTriangleCount() const {
  // The zero here matches GenerateTriangles, which appends nothing in the same cases.
  if (!findUnusableField().empty() || divisionsTheta <= 0) return 0;
  // Per octant a fan at the pole, then two triangles a cell on each further ring.
  const uint64_t theta = static_cast<uint64_t>(divisionsTheta);
  // The defaults of 4 and 4 give 8 · 4 · 7 = 224 triangles.
  return 8 * theta * (2 * static_cast<uint64_t>(divisionsPhi) - 1);
}

void Sphere::GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const {
  if (refusesToTriangulate(__FILE__, "Sphere::GenerateTriangles")) return;
  const int nTheta = divisionsTheta;
  const int nPhi = divisionsPhi;
  std::vector<CTriangle> own;
  if (nTheta > 0) {
    // Each octant spans 90° of θ. φ runs from the pole, where j = 0 gives (0, 0, −r), to the
    // equator at j = nPhi.
    const double dTheta = 90.0 / nTheta;
    const double dPhi = 90.0 / nPhi;
    const double r = radius;
    auto point = [&](int j, int k) {
      const double phi = j * dPhi * PhysicsConstants::kDegree;
      const double theta = k * dTheta * PhysicsConstants::kDegree;
      return Vector3(r * std::sin(phi) * std::cos(theta), r * std::sin(phi) * std::sin(theta), -r * std::cos(phi));
    };
    // Base octant x >= 0, y >= 0, z <= 0, in local coordinates.
    std::vector<CTriangle> base;
    // All of ring 0 is the single pole point, so the first ring is a fan of nTheta triangles
    // rather than cells.
    for (int k = 0; k < nTheta; ++k) base.emplace_back(point(0, 0), point(1, k), point(1, k + 1));
    for (int j = 1; j < nPhi; ++j) {
      for (int k = 0; k < nTheta; ++k) {
        base.emplace_back(point(j, k), point(j + 1, k), point(j + 1, k + 1));
        base.emplace_back(point(j, k), point(j + 1, k + 1), point(j, k + 1));
      }
    }
    own.reserve(base.size() * 8);
    for (const auto& octant : kOctants) {
      // The base octant has x, y >= 0 and z <= 0: flip toward the octant's signs.
      const double fx = octant[0] > 0 ? 1.0 : -1.0;
      const double fy = octant[1] > 0 ? 1.0 : -1.0;
      // The base octant lies at z <= 0, so an octant with negative z keeps its sign and one with
      // positive z is flipped.
      const double fz = octant[2] < 0 ? 1.0 : -1.0;
      // An odd number of flipped axes mirrors the triangle. Swapping p0 and p2 restores the
      // winding, so the normals still point inward.
      const bool reverse = (fx * fy * fz) < 0.0;
      auto place = [&](const Vector3& p) { return transformPoint(p.x * fx, p.y * fy, p.z * fz); };
      for (const CTriangle& t : base) {
        if (reverse)
          own.emplace_back(place(t.p2), place(t.p1), place(t.p0));
        else
          own.emplace_back(place(t.p0), place(t.p1), place(t.p2));
      }
    }
  }
  // With nTheta <= 0 this still runs on an empty list and logs a count of 0.
  emitTriangles(own, list, side1, side2, __FILE__, "Sphere::GenerateTriangles", "sphere");
}

void Sphere::write(std::ostream& out) const {
  SampleObject::write(out);
  writeDouble(out, radius);
  writeInt32(out, divisionsPhi);
  // φ comes before θ; read must mirror this order.
  writeInt32(out, divisionsTheta);
}

void Sphere::read(std::istream& in, int32_t objectVersion) {
  SampleObject::read(in, objectVersion);
  readDouble(in, radius);
  readInt32(in, divisionsPhi);
  readInt32(in, divisionsTheta);
}
