#include "Dialogs/MeshMergeTools.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "Geometry/TriangleTriangleIntersection.h"
#include "SampleObjects/MeshObject.h"

namespace {

// A cut segment this close to a triangle's edge line (or this short) leaves the
// triangle whole.
constexpr double kSegmentOnEdge = 0.001;
// A vertex this close to the crossing line makes the split a fan from that vertex.
constexpr double kVertexOnLine = 0.00001;
// Pieces within this of the plane count as on the removed side.
constexpr double kOnPlane = 0.00001;
// Contour end points this close are one point.
constexpr double kSamePoint = 0.00001;

Vector3 normalised(const Vector3& v) {
  const double l = length(v);
  return l == 0.0 ? Vector3() : v * (1.0 / l);
}

bool segmentAlongAnEdge(const Vector3& P, const Vector3& Q, const Vector3 (&p)[3]) {
  const Vector3 segment = Q - P;
  for (int i = 0; i < 3; ++i) {
    const Vector3& e0 = p[i];
    const Vector3& e1 = p[(i + 1) % 3];
    if (length(cross(segment, e0 - P)) < kSegmentOnEdge && length(cross(segment, e1 - P)) < kSegmentOnEdge)
      return true;
  }
  return false;
}

// Pieces of triangle p cut along the crossing B1-B2 (the triangle's own segment,
// ordered as the intersection orders it) of which P-Q is the part the cutting
// triangle covers.
void splitTriangle(std::vector<CTriangle>& kept, const Vector3 (&p)[3], const Vector3& n, const Vector3& B1,
                   const Vector3& B2, const Vector3& P, const Vector3& Q, const Vector3& cutNormal) {
  for (int i = 0; i < 3; ++i) {
    if (length(cross(p[i] - B1, B1 - B2)) >= kVertexOnLine) continue;
    // The crossing runs through vertex i: one piece on each side of it.
    const Vector3& a = p[(i + 1) % 3];
    const Vector3& b = p[(i + 2) % 3];
    addOrientedTriangle(kept, a, P, Q, n);
    addOrientedTriangle(kept, b, P, Q, n);
    if (B1 != P) {
      addOrientedTriangle(kept, a, B1, P, n);
      addOrientedTriangle(kept, b, B1, P, n);
    }
    if (B2 != Q) {
      addOrientedTriangle(kept, a, B2, Q, n);
      addOrientedTriangle(kept, b, B2, Q, n);
    }
    return;
  }
  // The apex is alone on its side of the plane; d and f share the other side, d the
  // one nearer B1.
  bool above[3];
  for (int i = 0; i < 3; ++i) above[i] = dot(cutNormal, p[i] - B1) > 0.0;
  const int apex = above[0] != above[1] && above[0] != above[2] ? 0 : (above[1] != above[0] ? 1 : 2);
  Vector3 d = p[(apex + 1) % 3];
  Vector3 f = p[(apex + 2) % 3];
  if (dot(f - d, B1 - B2) >= 0.0) std::swap(d, f);
  addOrientedTriangle(kept, p[apex], P, Q, n);
  addOrientedTriangle(kept, d, P, Q, n);
  addOrientedTriangle(kept, d, f, B2, n);
  if (B1 != P) {
    addOrientedTriangle(kept, p[apex], B1, P, n);
    addOrientedTriangle(kept, d, B1, P, n);
  }
  if (B2 != Q) {
    addOrientedTriangle(kept, d, B2, Q, n);
    addOrientedTriangle(kept, p[apex], B2, Q, n);
  }
}

PolygonPoint toPolygonPoint(const SubstrateContourEdge& edge) { return {edge.P, edge.Q, edge.N, edge.N1, edge.N2}; }

SubstratePolygon toPolygon(const SubstrateContour& contour) {
  SubstratePolygon polygon;
  polygon.reserve(contour.size());
  for (const SubstrateContourEdge& edge : contour) polygon.push_back(toPolygonPoint(edge));
  return polygon;
}

// The name is set after addObject, which would otherwise make it differ from that of
// the object the mesh replaces.
void addMesh(quivex_sample& sample, std::vector<CTriangle> triangles, const std::string& name,
             const std::string& regionName, const Vector3& color) {
  auto mesh = std::make_unique<MeshObject>();
  mesh->triangles = std::move(triangles);
  mesh->color = color;
  MeshObject& added = *mesh;
  sample.addObject(mesh.release());
  added.name = name;
  added.regionName = regionName;
}

quivex_error checkToolArguments(const quivex_sample& sample, const SampleObject* object, int32_t& id) {
  id = sample.findObjectId(object);
  if (id < 0) return quivex_error(ErrorIndexOutOfRange, "The object is not part of the sample.");
  return quivex_error();
}

// Merge (cavity false) or cut out (cavity true): the part beyond the plane z = ±r,
// then the fillet up to the surface.
quivex_error fuseWithSubstrate(quivex_sample& sample, const SampleObject* object, unsigned divisions, double radius,
                               bool cavity) {
  int32_t id = -1;
  quivex_error error = checkToolArguments(sample, object, id);
  if (error.code != ErrorNone) return error;
  const std::string refusal = checkMergeRadiusValues(MergeRadiusValues{radius, divisions});
  if (!refusal.empty()) return quivex_error(ErrorValidityCheckFailed, refusal);

  // Merge keeps what stands above the surface, a cavity what lies below it; the
  // signed radius is also the cutting height.
  const double s = cavity ? radius : -radius;
  std::vector<CTriangle> triangles;
  object->GenerateTriangles(triangles, nullptr, nullptr);
  SubstrateContour contour;
  std::vector<CTriangle> kept;
  splitTrianglesAtHeight(&contour, triangles, kept, !cavity, s, sample.substrate.scale.x);
  if (cavity)
    for (CTriangle& t : kept) {
      std::swap(t.p0, t.p2);
      t.computeNormal();
    }

  appendFillet(contour, kept, divisions, s);
  addMesh(sample, std::move(kept), object->name, "Substrate", object->color);
  sample.substrate.polygons.push_back(toPolygon(contour));
  sample.removeObjects({id});
  return quivex_error();
}

}  // namespace

void addOrientedTriangle(std::vector<CTriangle>& kept, const Vector3& a, const Vector3& b, const Vector3& c,
                         const Vector3& reference) {
  if (dot(cross(b - a, c - a), reference) < 0.0)
    kept.emplace_back(a, c, b);
  else
    kept.emplace_back(a, b, c);
}

void splitTrianglesAtHeight(SubstrateContour* contour, const std::vector<CTriangle>& triangles,
                            std::vector<CTriangle>& kept, bool keepBelow, double h, double halfWidth) {
  kept.clear();
  const double L = halfWidth;
  const Vector3 cutNormal(0.0, 0.0, -4.0 * L * L);
  for (const CTriangle& t : triangles) {
    const Vector3 p[3] = {t.p0, t.p1, t.p2};
    const Vector3 n = normalised(cross(p[1] - p[0], p[2] - p[0]));
    const double cx = (p[0].x + p[1].x + p[2].x) / 3.0;
    const double cy = (p[0].y + p[1].y + p[2].y) / 3.0;
    const Vector3 c0(cx - L, cy - L, h), c1(cx - L, cy + L, h), c2(cx + L, cy, h);
    int coplanar = 0;
    Vector3 S0, S1, B1, B2, cutLo, cutHi;
    const bool meet = triangleTriangleIntersection(p[0], p[1], p[2], c0, c1, c2, coplanar, S0, S1, B1, B2, cutLo,
                                                   cutHi) != 0;
    // A crossing that shrinks to a point outlines nothing; as an edge it would only
    // match its neighbours' end points and pass for their duplicate.
    if (meet && !coplanar && contour && length(S1 - S0) >= kSamePoint) {
      SubstrateContourEdge edge;
      edge.P = S0;
      edge.Q = S1;
      edge.N = normalised(Vector3(n.x, n.y, 0.0));
      const Vector3 along = edge.Q - edge.P;
      if (along.x * n.y - along.y * n.x >= 0.0) std::swap(edge.P, edge.Q);
      contour->push_back(edge);
    }
    if (!meet || coplanar || segmentAlongAnEdge(S0, S1, p))
      addOrientedTriangle(kept, p[0], p[1], p[2], n);
    else
      splitTriangle(kept, p, n, B1, B2, S0, S1, cutNormal);
  }

  const auto removed = [keepBelow, h](const CTriangle& t) {
    if (keepBelow) return t.p0.z >= h - kOnPlane && t.p1.z >= h - kOnPlane && t.p2.z >= h - kOnPlane;
    return t.p0.z <= h + kOnPlane && t.p1.z <= h + kOnPlane && t.p2.z <= h + kOnPlane;
  };
  kept.erase(std::remove_if(kept.begin(), kept.end(), removed), kept.end());
  if (contour) closeContour(*contour);
}

void closeContour(SubstrateContour& contour) {
  std::vector<bool> duplicate(contour.size(), false);
  for (size_t i = 0; i < contour.size(); ++i) {
    if (duplicate[i]) continue;
    SubstrateContourEdge& d = contour[i];
    for (size_t j = 0; j < contour.size(); ++j) {
      if (j == i || duplicate[j]) continue;
      SubstrateContourEdge& e = contour[j];
      const Vector3 M = normalised(d.N + e.N);
      const std::pair<const Vector3*, Vector3*> dEnds[2] = {{&d.P, &d.N1}, {&d.Q, &d.N2}};
      const std::pair<const Vector3*, Vector3*> eEnds[2] = {{&e.P, &e.N1}, {&e.Q, &e.N2}};
      bool same[2][2];
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
          same[a][b] = length(*dEnds[a].first - *eEnds[b].first) < kSamePoint;
          if (!same[a][b]) continue;
          *dEnds[a].second = M;
          *eEnds[b].second = M;
        }
      // A duplicate has each end on a different end of d.
      if ((same[0][0] && same[1][1]) || (same[0][1] && same[1][0])) duplicate[j] = true;
    }
  }
  size_t out = 0;
  for (size_t i = 0; i < contour.size(); ++i)
    if (!duplicate[i]) contour[out++] = contour[i];
  contour.resize(out);
}

void appendFillet(SubstrateContour& contour, std::vector<CTriangle>& mesh, unsigned divisions, double s) {
  const auto at = [s](const Vector3& point, const Vector3& normal, double t) {
    // Quarter circle: leaves the object vertically and meets the surface flat.
    const double u = 1.0 - std::sqrt(1.0 - t * t);
    return Vector3(point.x + s * u * normal.x, point.y + s * u * normal.y, point.z - s * t);
  };
  mesh.reserve(mesh.size() + 2 * static_cast<size_t>(divisions) * contour.size());
  for (unsigned g = 0; g < divisions; ++g) {
    const double t0 = static_cast<double>(g) / divisions;
    const double t1 = static_cast<double>(g + 1) / divisions;
    for (const SubstrateContourEdge& edge : contour) {
      const Vector3 F0 = at(edge.P, edge.N1, t0), G0 = at(edge.Q, edge.N2, t0);
      const Vector3 F1 = at(edge.P, edge.N1, t1), G1 = at(edge.Q, edge.N2, t1);
      mesh.emplace_back(F0, G0, F1);
      mesh.emplace_back(F1, G0, G1);
    }
  }
  for (SubstrateContourEdge& edge : contour) {
    edge.P = at(edge.P, edge.N1, 1.0);
    edge.Q = at(edge.Q, edge.N2, 1.0);
  }
}

quivex_error mergeObjectWithSubstrate(quivex_sample& sample, const SampleObject* object, unsigned divisions,
                                      double radius) {
  return fuseWithSubstrate(sample, object, divisions, radius, false);
}

quivex_error cutObjectOutOfSubstrate(quivex_sample& sample, const SampleObject* object, unsigned divisions,
                                     double radius) {
  return fuseWithSubstrate(sample, object, divisions, radius, true);
}

quivex_error insertObjectInSubstrate(quivex_sample& sample, const SampleObject* object) {
  int32_t id = -1;
  quivex_error error = checkToolArguments(sample, object, id);
  if (error.code != ErrorNone) return error;
  std::vector<CTriangle> triangles;
  object->GenerateTriangles(triangles, nullptr, nullptr);
  SubstrateContour contour;
  std::vector<CTriangle> top, bottom;
  splitTrianglesAtHeight(&contour, triangles, top, true, 0.0, sample.substrate.scale.x);
  splitTrianglesAtHeight(nullptr, triangles, bottom, false, 0.0, sample.substrate.scale.x);

  addMesh(sample, std::move(top), object->name + " Top", object->regionName, object->color);
  sample.substrate.polygons.push_back(toPolygon(contour));
  addMesh(sample, std::move(bottom), object->name + " Bottom", object->regionName + "/Substrate", object->color);
  sample.removeObjects({id});
  return quivex_error();
}
