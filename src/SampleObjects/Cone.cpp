/*
 * Builds a cone's surface as a fan of divisionsTheta base triangles around the base centre plus as
 * many side triangles up to the apex, all made in local coordinates and moved by transformPoint.
 * Also holds the record helpers the cylinder reuses: after the base record come the radius as a
 * double and divisionsTheta as an int32. findUnusableField checks the base-class fields first and
 * only then the triangle budget, and plannedTriangleCount matches what GenerateTriangles builds.
 */
#include "SampleObjects/Cone.h"

#include <cmath>

#include "Base/Constants.h"
#include "SampleObjects/Quaternion.h"
#include "Base/StreamUtils.h"

void writeRoundShapeFields(std::ostream& out, const SampleObjectSpheric& shape) {
  writeDouble(out, shape.radius);
  writeInt32(out, shape.divisionsTheta);
}

void readRoundShapeFields(std::istream& in, SampleObjectSpheric& shape) {
  readDouble(in, shape.radius);
  readInt32(in, shape.divisionsTheta);
}

std::string findTooManyRoundDivisions(int32_t divisionsTheta, double trianglesPerDivision, double limit) {
  // Zero or negative divisions are never reported here. Example: 1000 divisions at 2 triangles
  // each count as 2000 against the limit.
  if (divisionsTheta > 0 && divisionsTheta * trianglesPerDivision > limit) return "divisionsTheta (too many triangles)";
  return std::string();
}

Cone::Cone() {
  type = SampleObjectTypeCone;
  radius = 5.0;
  divisionsTheta = 12;
  // Never used by the cone; kept equal so a dialog showing it shows the same.
  divisionsPhi = 12;
  scale = Vector3(1.0, 1.0, 10.0);
  color = Vector3(1.0, 1.0, 0.0);
}

std::string Cone::findUnusableField() const {
  std::string field = SampleObjectSpheric::findUnusableField();
  // The product is taken in double, so a huge divisionsTheta cannot overflow the check.
  if (field.empty()) field = findTooManyRoundDivisions(divisionsTheta, 2.0, kMaxTriangles);
  return field;
}

uint64_t Cone::plannedTriangleCount() const {
  // divisionsTheta <= 0 is tested again here because GenerateTriangles builds nothing for it.
  if (!findUnusableField().empty() || divisionsTheta <= 0) return 0;
  return 2 * static_cast<uint64_t>(divisionsTheta);
}

void Cone::GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const {
  if (refusesToTriangulate(__FILE__, "Cone::GenerateTriangles")) return;
  const int n = divisionsTheta;
  std::vector<CTriangle> own;
  if (n > 0) {
    // Example: n = 12 gives 30 degree steps; the last slice ends at 360 degrees, meeting the first
    // at 0 up to rounding.
    const double step = 360.0 / n;
    const double r = radius;
    // O is the base centre and T the apex at local z = -1, so the z scale sets the height.
    const Vector3 O = transformPoint(0.0, 0.0, 0.0);
    const Vector3 T = transformPoint(0.0, 0.0, -1.0);
    own.reserve(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double a = i * step * PhysicsConstants::kDegree;
      const double b = (i + 1) * step * PhysicsConstants::kDegree;
      const Vector3 A = transformPoint(r * std::cos(a), r * std::sin(a), 0.0);
      const Vector3 B = transformPoint(r * std::cos(b), r * std::sin(b), 0.0);
      // Base and side triangles list A and B in opposite orders so both normals point into the
      // cone.
      own.emplace_back(B, A, O);
      own.emplace_back(A, B, T);
    }
  }
  emitTriangles(own, list, side1, side2, __FILE__, "Cone::GenerateTriangles", "cone");
}

// write and read must keep the same order: base record, radius, divisionsTheta. divisionsPhi is
// not stored, so a read keeps the constructor's 12.
void Cone::write(std::ostream& out) const {
  SampleObject::write(out);
  writeRoundShapeFields(out, *this);
}

void Cone::read(std::istream& in, int32_t objectVersion) {
  SampleObject::read(in, objectVersion);
  readRoundShapeFields(in, *this);
}
