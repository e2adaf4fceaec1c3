#pragma once
// One flat facet of the sample's boundary surfaces, with the region on each side.

#include <cstdint>
#include <iosfwd>

#include "Geometry/Vector3.h"

class Region_Info;

// Side A is the half-space the normal points into, side B the other one. A step that
// starts where isOnFrontSide holds (side B or on the plane) and crosses the triangle
// enters region A; one that starts in side A enters region B.
//
// Region pointers are never owned and may be null: a side whose id names no region of
// the owning sample (after a copy or a read that could not resolve it). Every consumer
// treats a null side as "no region": the transport uses its vacuum record there, the
// region grid and the displays skip it.
class CTriangle {
 public:
  // Size of the binary record written by write.
  static constexpr int kRecordBytes = 112;

  CTriangle() = default;
  // Vertices as given, normal computed, everything else zero; the edge vectors stay
  // zero (the triangle is invisible to rays) until computeEdges.
  CTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2);
  CTriangle(const CTriangle&) = default;
  CTriangle& operator=(const CTriangle&) = default;
  virtual ~CTriangle() = default;

  // normalise((p1 - p0) x (p2 - p0)); exactly (0, 0, 0) when the cross product is 0.
  void computeNormal();
  // edge12, E1 and E2 from the vertices; the ray test reads E1 and E2.
  void computeEdges();
  // (p0 - P) . normal >= 0: P lies in side B's half-space or on the plane. Always true
  // for a degenerate triangle (normal 0).
  bool isOnFrontSide(const Vector3& P) const { return dot(p0 - P, normal) >= 0.0; }
  // The region a step starting at P enters when it crosses this triangle (may be null).
  Region_Info* regionEnteredFrom(const Vector3& P) const { return isOnFrontSide(P) ? regionA : regionB; }
  // True when the vertices span no area at all: such a triangle can never be hit.
  bool hasZeroArea() const { return cross(p1 - p0, p2 - p0) == Vector3(); }

  // Record: int32 index, x0 y0 z0 x1 y1 z1 x2 y2 z2, normal, int32 reserved (0),
  // int32 id A, int32 id B; little-endian, no tag.
  void write(std::ostream& out) const;
  // Fills index, vertices, the stored normal (kept even when it disagrees with the
  // vertices) and the ids; skips the reserved word; both region pointers become null;
  // the edge vectors are left as they were. A short read leaves the stream failed.
  void read(std::istream& in);

  // The fields the ray test reads come first so that they share cache lines.
  Vector3 p0;
  Vector3 E1;  // p1 - p0, valid after computeEdges
  Vector3 E2;  // p2 - p0, valid after computeEdges
  Vector3 normal;
  Vector3 p1;
  Vector3 p2;
  Vector3 edge12;  // p1 - p2, valid after computeEdges
  int32_t index = 0;
  int32_t regionIdA = 0;
  int32_t regionIdB = 0;
  Region_Info* regionB = nullptr;
  Region_Info* regionA = nullptr;
};
