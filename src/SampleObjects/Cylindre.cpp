/*
 * Builds a closed cylinder between local z = -0.5 and 0.5, slice by slice: each of divisionsTheta
 * angular steps adds a bottom cap triangle, a top cap triangle and two side triangles, four per
 * division. It reuses the cone's record helpers and divisions check, counting four triangles a
 * division instead of two. The base-class check runs first, and both plannedTriangleCount and
 * GenerateTriangles give nothing for non-positive divisions.
 */
#include "SampleObjects/Cylindre.h"

#include <cmath>

#include "Base/Constants.h"
#include "SampleObjects/Cone.h"
#include "SampleObjects/Quaternion.h"

Cylindre::Cylindre() {
  type = SampleObjectTypeCylindre;
  radius = 5.0;
  divisionsTheta = 12;
  divisionsPhi = 12;
  scale = Vector3(1.0, 1.0, 10.0);
  color = Vector3(1.0, 0.0, 1.0);
}

std::string Cylindre::findUnusableField() const {
  std::string field = SampleObjectSpheric::findUnusableField();
  // Example: 300 divisions count as 1200 triangles against the limit.
  if (field.empty()) field = findTooManyRoundDivisions(divisionsTheta, 4.0, kMaxTriangles);
  return field;
}

uint64_t Cylindre::plannedTriangleCount() const {
  if (!findUnusableField().empty() || divisionsTheta <= 0) return 0;
  return 4 * static_cast<uint64_t>(divisionsTheta);
}

void Cylindre::GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const {
  if (refusesToTriangulate(__FILE__, "Cylindre::GenerateTriangles")) return;
  const int n = divisionsTheta;
  std::vector<CTriangle> own;
  if (n > 0) {
    const double step = 360.0 / n;
    const double r = radius;
    // Cap centres at both ends; the z scale stretches the one-unit local height.
    const Vector3 cMinus = transformPoint(0.0, 0.0, -0.5);
    const Vector3 cPlus = transformPoint(0.0, 0.0, 0.5);
    own.reserve(4 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double a = i * step * PhysicsConstants::kDegree;
      const double b = (i + 1) * step * PhysicsConstants::kDegree;
      const Vector3 aMinus = transformPoint(r * std::cos(a), r * std::sin(a), -0.5);
      const Vector3 aPlus = transformPoint(r * std::cos(a), r * std::sin(a), 0.5);
      const Vector3 bMinus = transformPoint(r * std::cos(b), r * std::sin(b), -0.5);
      const Vector3 bPlus = transformPoint(r * std::cos(b), r * std::sin(b), 0.5);
      // The two caps are wound opposite to each other, and the side quad aPlus, bPlus, bMinus,
      // aMinus is split along its aPlus-bMinus diagonal.
      own.emplace_back(cMinus, aMinus, bMinus);
      own.emplace_back(bPlus, aPlus, cPlus);
      own.emplace_back(aPlus, bPlus, bMinus);
      own.emplace_back(aPlus, bMinus, aMinus);
    }
  }
  emitTriangles(own, list, side1, side2, __FILE__, "Cylindre::GenerateTriangles", "cylindre");
}

// Same record layout as the cone: divisionsPhi is not stored, so a read keeps the constructor's
// 12.
void Cylindre::write(std::ostream& out) const {
  SampleObject::write(out);
  writeRoundShapeFields(out, *this);
}

void Cylindre::read(std::istream& in, int32_t objectVersion) {
  SampleObject::read(in, objectVersion);
  readRoundShapeFields(in, *this);
}
