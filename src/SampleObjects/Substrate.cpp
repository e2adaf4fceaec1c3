#include "SampleObjects/Substrate.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "Platform/Log.h"
#include "Geometry/Triangulation.h"
#include "Base/StreamUtils.h"
#include "Base/ValueRange.h"

namespace {

// Where the extra far point goes while every other point lies below it on x and y.
constexpr double kFillCoordinate = 50000.0;
// Distance below which a triangle corner matches an outline point.
constexpr double kOutlineTolerance = 1e-4;
// Bytes of one outline point record: five vectors of three doubles.
constexpr int64_t kPointRecordBytes = 5 * 3 * 8;

}  // namespace

Substrate::Substrate() {
  type = SampleObjectTypeSubstrate;
  name = "Substrate";
  regionName = "Substrate";
}

Vector3 Substrate::transformPoint(double x, double y, double z) const { return transform(Vector3(x, y, z)); }

Vector3 Substrate::transform(const Vector3& p) const { return Vector3(p.x * scale.x, p.y * scale.y, p.z * scale.z); }

std::string Substrate::findUnusableField() const {
  if (!isFiniteVector(scale)) return "scale";
  // Not applied to the bulk, but a file holding one that is not a number is refused
  // as an object's would be.
  if (!isFiniteVector(rotation)) return "rotation";
  for (const SubstratePolygon& polygon : polygons)
    for (const PolygonPoint& point : polygon)
      if (!isFiniteVector(point[0]) || !isFiniteVector(point[3])) return "outline points";
  return std::string();
}

std::vector<SampleObjectLimit> Substrate::valueLimits() const {
  std::vector<SampleObjectLimit> limits;
  appendScaleLimits(limits, "size", "nm");
  return limits;
}

uint64_t Substrate::plannedTriangleCount() const {
  if (!findUnusableField().empty()) return 0;
  // Without outlines the rectangle's two; with them, the triangulation's table holds
  // at most twice its points and ten.
  if (polygons.empty()) return 2;
  uint64_t points = 5;
  for (const SubstratePolygon& polygon : polygons) points += polygon.size();
  return 2 * points + 10;
}

void Substrate::GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const {
  if (refusesToTriangulate(__FILE__, "Substrate::GenerateTriangles")) return;

  size_t recordCount = 0;
  for (const SubstratePolygon& polygon : polygons) recordCount += polygon.size();
  const int nv = static_cast<int>(recordCount) + 5;

  std::vector<Vector3> points(static_cast<size_t>(nv) + 10, Vector3(kFillCoordinate, kFillCoordinate, 0.0));
  std::vector<TriangleIndices> triangles(2 * static_cast<size_t>(nv) + 10);
  points[1] = transformPoint(0.5, 0.5, 0.0);
  points[2] = transformPoint(-0.5, 0.5, 0.0);
  points[3] = transformPoint(-0.5, -0.5, 0.0);
  points[4] = transformPoint(0.5, -0.5, 0.0);
  int next = 5;
  for (const SubstratePolygon& polygon : polygons)
    for (const PolygonPoint& record : polygon) points[next++] = Vector3(record[0].x, record[0].y, 0.0);

  // The far point must stay beyond every real point, or the triangles dropped with
  // it would be real ones and it would stay in the surface.
  double reach = 0.0;
  bool insideFill = true;
  for (int i = 1; i < nv; ++i) {
    reach = std::max({reach, std::fabs(points[i].x), std::fabs(points[i].y)});
    if (!(points[i].x < kFillCoordinate && points[i].y < kFillCoordinate)) insideFill = false;
  }
  if (!insideFill) points[nv] = Vector3(10.0 * reach, 10.0 * reach, 0.0);

  std::vector<char> isFill(points.size(), 0);
  isFill[nv] = 1;
  for (int i = 1; i < nv; ++i) {
    for (int j = i + 1; j <= nv; ++j) {
      if (points[i].x > points[j].x) {
        std::swap(points[i], points[j]);
        std::swap(isFill[i], isFill[j]);
      }
    }
  }

  int count = 0;
  const int code = triangulate(nv, points, triangles, count);
  if (code != 0)
    QUIVEX_LOG_AS(__FILE__, "Substrate::GenerateTriangles", 1,
                  "Return code of function triangulate is not zero: " + std::to_string(code));
  if (isFill.size() < points.size()) isFill.resize(points.size(), 0);

  std::vector<CTriangle> own;
  for (int t = 1; t <= count && t < static_cast<int>(triangles.size()); ++t) {
    const TriangleIndices& tri = triangles[t];
    bool dropped = false;
    for (int index : {tri.p1, tri.p2, tri.p3})
      if (index < 1 || index > nv || isFill[index]) dropped = true;
    if (dropped) continue;
    const Vector3& a = points[tri.p3];
    const Vector3& b = points[tri.p2];
    const Vector3& c = points[tri.p1];
    own.emplace_back(Vector3(a.x, a.y, 0.0), Vector3(b.x, b.y, 0.0), Vector3(c.x, c.y, 0.0));
  }

  // Cut-outs: a triangle whose three corners lie on one outline is removed when the
  // outline's directions put it on the cut-away side.
  for (size_t t = 0; t < own.size();) {
    const Vector3 v[3] = {own[t].p0, own[t].p1, own[t].p2};
    const PolygonPoint* matched[3] = {nullptr, nullptr, nullptr};
    bool enclosed = false;
    for (const SubstratePolygon& polygon : polygons) {
      int matches = 0;
      for (int k = 0; k < 3; ++k) {
        for (const PolygonPoint& record : polygon) {
          if (length(v[k] - record[0]) < kOutlineTolerance) {
            ++matches;
            matched[k] = &record;
          }
        }
      }
      if (matches >= 3) {
        enclosed = true;
        break;
      }
    }
    if (enclosed && matched[0] && matched[1]) {
      const Vector3& d0 = (*matched[0])[3];
      const Vector3& d1 = (*matched[1])[3];
      int votes = 0;
      if (dot(v[1] - v[0], d0) >= 0.0) ++votes;
      if (dot(v[2] - v[0], d0) >= 0.0) ++votes;
      if (dot(v[2] - v[1], d1) >= 0.0) ++votes;
      if (votes >= 2) {
        own.erase(own.begin() + static_cast<std::ptrdiff_t>(t));
        continue;
      }
    }
    ++t;
  }

  emitTriangles(own, list, side1, side2, __FILE__, "Substrate::GenerateTriangles", "substrate");
}

void Substrate::write(std::ostream& out) const {
  SampleObject::write(out);
  writeInt32(out, static_cast<int32_t>(polygons.size()));
  for (const SubstratePolygon& polygon : polygons) {
    writeInt32(out, static_cast<int32_t>(polygon.size()));
    for (const PolygonPoint& record : polygon)
      for (const Vector3& v : record) {
        writeDouble(out, v.x);
        writeDouble(out, v.y);
        writeDouble(out, v.z);
      }
  }
}

void Substrate::read(std::istream& in, int32_t objectVersion) {
  SampleObject::read(in, objectVersion);
  polygons.clear();
  int32_t polygonCount = 0;
  readInt32(in, polygonCount);
  if (!in) return;
  checkCountFits(in, polygonCount, 4, "substrate polygon");
  for (int32_t p = 0; p < polygonCount; ++p) {
    int32_t pointCount = 0;
    readInt32(in, pointCount);
    if (!in) return;
    checkCountFits(in, pointCount, kPointRecordBytes, "substrate polygon point");
    SubstratePolygon polygon;
    for (int32_t k = 0; k < pointCount; ++k) {
      PolygonPoint record;
      for (Vector3& v : record) {
        readDouble(in, v.x);
        readDouble(in, v.y);
        readDouble(in, v.z);
      }
      if (!in) return;
      polygon.push_back(record);
    }
    polygons.push_back(std::move(polygon));
  }
}

std::string Substrate::describe(std::ostream& out, const TextExportOptions& options) const {
  return SampleObject::describe(out, options);
}
