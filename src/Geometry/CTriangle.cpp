/*
 * Derives a triangle's normal and edge vectors from its vertices, and writes or reads its fixed
 * binary record.
 */
#include "Geometry/CTriangle.h"

#include <istream>
#include <ostream>

#include "Geometry/Vector3Stream.h"
#include "Base/StreamUtils.h"

CTriangle::CTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2) : p0(p0), p1(p1), p2(p2) {
  computeNormal();
}

void CTriangle::computeNormal() {
  const Vector3 n = cross(p1 - p0, p2 - p0);
  const double len = length(n);
  // A zero cross product gives a zero normal instead of a division by zero.
  normal = len == 0.0 ? Vector3() : Vector3(n.x / len, n.y / len, n.z / len);
}

void CTriangle::computeEdges() {
  edge12 = p1 - p2;
  E1 = p1 - p0;
  E2 = p2 - p0;
}

void CTriangle::write(std::ostream& out) const {
  writeInt32(out, index);
  writeVector(out, p0);
  writeVector(out, p1);
  writeVector(out, p2);
  writeVector(out, normal);
  // The reserved word is always written as 0.
  writeInt32(out, 0);
  writeInt32(out, regionIdA);
  writeInt32(out, regionIdB);
}

void CTriangle::read(std::istream& in) {
  readInt32(in, index);
  readVector(in, p0);
  readVector(in, p1);
  readVector(in, p2);
  readVector(in, normal);
  int32_t reserved = 0;
  readInt32(in, reserved);
  readInt32(in, regionIdA);
  readInt32(in, regionIdB);
  // Earlier pointers are dropped, as they need not match the ids just read.
  regionA = nullptr;
  regionB = nullptr;
}
