/*
 * Builds a rounded box: a central block of size stretch whose edges are quarter cylinders and
 * whose corners are sphere eighths of the given radius. GenerateTriangles calls buildCorner once
 * for each of the eight sign combinations; each call adds that corner's sphere patch, the strips
 * along its three edges and pieces of its two side faces, and then four more triangles close the
 * top and bottom. buildCorner works in local coordinates and applies transform itself, reversing
 * winding for mirrored corners. The record stores radius and stretch only; divisions reset to 4 on
 * read.
 */
#include "SampleObjects/RoundRec.h"

#include <cmath>

#include "Base/Constants.h"
#include "Options/OptionsValidation.h"
#include "SampleObjects/Quaternion.h"
#include "Base/StreamUtils.h"

RoundRec::RoundRec() {
  type = SampleObjectTypeRoundRec;
  radius = 1.0;
  divisionsTheta = 4;
  divisionsPhi = 4;
  scale = Vector3(1.0, 1.0, 1.0);
  color = Vector3(0.945, 0.58, 0.211);
}

std::string RoundRec::findUnusableField() const {
  std::string field = SampleObjectSpheric::findUnusableField();
  // stretch is checked for finite values only after the base fields pass.
  if (field.empty() && !isFiniteVector(stretch)) field = "stretch";
  // The first ring carries the pole triangles and the last the edges and faces:
  // fewer than two rings leave holes in the surface.
  if (field.empty() && divisionsPhi < 2) field = "divisionsPhi";
  if (field.empty() && divisionsTheta < 1) field = "divisionsTheta";
  // Done in double, so large divisions cannot overflow. Example: theta 4 and phi 4 give 8 * (16 +
  // 32 + 4 + 4) = 448.
  if (field.empty() &&
      8.0 * (4.0 * divisionsPhi + 2.0 * divisionsTheta * divisionsPhi + divisionsTheta + 4.0) > kMaxTriangles)
    field = "divisions (too many triangles)";
  return field;
}

// A radius of 0 is allowed and gives sharp corners.
ValueRange RoundRec::radiusRange() const { return ValueRange::from(0, kLargestLength, "nm"); }

std::vector<SampleObjectLimit> RoundRec::valueLimits() const {
  std::vector<SampleObjectLimit> limits = SampleObjectSpheric::valueLimits();
  // The first ring carries the pole triangles and the last the edges and faces.
  limits.insert(limits.begin() + 2, {"divisionsPhi", &divisionsPhi, static_cast<double>(divisionsPhi),
                                     ValueRange::from(2, kMaxTriangles / 2)});
  // A stretch of 0 makes round sides meet; with sharp corners too it leaves no volume.
  const ValueRange length = radius > 0 ? ValueRange::from(0, kLargestLength, "nm")
                                       : ValueRange::aboveUpTo(0, kLargestLength, "nm");
  limits.push_back({"stretch x", &stretch.x, stretch.x, length});
  limits.push_back({"stretch y", &stretch.y, stretch.y, length});
  limits.push_back({"stretch z", &stretch.z, stretch.z, length});
  return limits;
}

void RoundRec::buildCorner(std::vector<CTriangle>& own, int a, int b, int c) const {
  const int n = divisionsTheta;
  const int m = divisionsPhi;
  const double R = radius;
  const double sx = stretch.x, sy = stretch.y, sz = stretch.z;
  // C is the centre of the corner's rounding sphere; c = 1 puts it at local -z, since z is
  // negated.
  const Vector3 C(a * sx / 2.0, b * sy / 2.0, -c * sz / 2.0);
  // phi runs from the pole (j = 0) to the equator (j = m), theta from the x direction (k = 0) to
  // the y direction (k = n), each over 90 degrees.
  auto phi = [&](int j) { return j * 90.0 / m * PhysicsConstants::kDegree; };
  auto theta = [&](int k) { return k * 90.0 / n * PhysicsConstants::kDegree; };
  auto S = [&](int j, int k) {
    return Vector3(C.x + a * R * std::sin(phi(j)) * std::cos(theta(k)),
                   C.y + b * R * std::sin(phi(j)) * std::sin(theta(k)), C.z - c * R * std::cos(phi(j)));
  };
  // Edge points at theta = 0 on the strip running along y: l = 0 at the corner's y, l = 1 at y =
  // 0, the middle of the edge. Ex does the same at theta = 90 along x, and Ez at the equator along
  // z.
  auto Ey = [&](int j, int l) {
    return Vector3(C.x + a * R * std::sin(phi(j)), l == 0 ? C.y : 0.0, C.z - c * R * std::cos(phi(j)));
  };
  auto Ex = [&](int j, int l) {
    return Vector3(l == 0 ? C.x : 0.0, C.y + b * R * std::sin(phi(j)), C.z - c * R * std::cos(phi(j)));
  };
  auto Ez = [&](int k, int l) {
    return Vector3(C.x + a * R * std::cos(theta(k)), C.y + b * R * std::sin(theta(k)), l == 0 ? C.z : 0.0);
  };
  // Points on the flat side faces at x = a(sx/2 + R) and y = b(sy/2 + R).
  auto Fx = [&](double y, double z) { return Vector3(a * (sx / 2.0 + R), y, z); };
  auto Fy = [&](double x, double z) { return Vector3(x, b * (sy / 2.0 + R), z); };

  // All triangles of a corner are reversed when its signs mirror space an odd
  // number of times, which keeps every normal inward.
  const bool reverse = a * b * c == -1;
  // Example: corners (1, 1, -1) and (-1, -1, -1) give product -1 and store their points in reverse
  // order; transform is applied here, so own holds sample coordinates.
  auto add = [&](const Vector3& p0, const Vector3& p1, const Vector3& p2) {
    if (reverse)
      own.emplace_back(transform(p2), transform(p1), transform(p0));
    else
      own.emplace_back(transform(p0), transform(p1), transform(p2));
  };

  for (int j = 0; j < m; ++j) {
    for (int k = 0; k < n; ++k) {
      // The last theta cell borders the x-running edge strip: two triangles a phi ring.
      if (k == n - 1) {
        if (j == 0) {
          add(Ex(1, 0), Ex(1, 1), Ex(0, 0));
          add(Ex(1, 1), Ex(0, 1), Ex(0, 0));
        } else {
          add(Ex(j, 0), Ex(j + 1, 0), Ex(j + 1, 1));
          add(Ex(j, 0), Ex(j + 1, 1), Ex(j, 1));
        }
      }
      if (k == 0) {
        if (j == 0) {
          add(Ey(1, 1), Ey(1, 0), Ey(0, 0));
          add(Ey(0, 1), Ey(1, 1), Ey(0, 0));
        } else {
          add(Ey(j + 1, 0), Ey(j, 0), Ey(j, 1));
          add(Ey(j + 1, 0), Ey(j, 1), Ey(j + 1, 1));
        }
      }
      // The equator ring borders the z-running edge strip: two triangles a theta cell.
      if (j == m - 1) {
        add(Ez(k + 1, 0), Ez(k, 1), Ez(k + 1, 1));
        add(Ez(k, 1), Ez(k + 1, 0), Ez(k, 0));
      }
      // Ring 0 is a fan from the pole S(0, 0), one triangle a cell; later rings are quads split in
      // two.
      if (j == 0) {
        add(S(0, 0), S(1, k), S(1, k + 1));
      } else {
        add(S(j, k), S(j + 1, k), S(j + 1, k + 1));
        add(S(j, k), S(j + 1, k + 1), S(j, k + 1));
      }
      // Once per corner, two triangles of the x face; the two after the loop cover the y face.
      if (j == m - 1 && k == 0) {
        add(Fx(0.0, C.z), Fx(C.y, 0.0), Fx(C.y, C.z));
        add(Fx(0.0, C.z), Fx(0.0, 0.0), Fx(C.y, 0.0));
      }
    }
  }
  add(Fy(C.x, C.z), Fy(C.x, 0.0), Fy(0.0, 0.0));
  add(Fy(0.0, C.z), Fy(C.x, C.z), Fy(0.0, 0.0));
}

uint64_t RoundRec::plannedTriangleCount() const {
  if (!findUnusableField().empty()) return 0;
  // Per corner: the sphere's eighth (a fan, then two a cell), two a ring on each of its
  // two edges, two a division on the third, and four for the faces; then four more
  // for the top and bottom faces.
  const uint64_t theta = static_cast<uint64_t>(divisionsTheta);
  const uint64_t phi = static_cast<uint64_t>(divisionsPhi);
  // Example: theta 4 and phi 4 give 8 * 56 + 4 = 452.
  return 8 * (4 * phi + 2 * theta * phi + theta + 4) + 4;
}

void RoundRec::GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const {
  if (refusesToTriangulate(__FILE__, "RoundRec::GenerateTriangles")) return;
  std::vector<CTriangle> own;
  // Each of the eight sign triples appears once, so every corner is built once.
  static const int kCorners[8][3] = {{1, 1, 1},  {-1, 1, 1},  {1, -1, 1},  {-1, -1, 1},
                                     {1, 1, -1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, -1}};
  for (const auto& corner : kCorners) buildCorner(own, corner[0], corner[1], corner[2]);

  const double hx = stretch.x / 2.0, hy = stretch.y / 2.0;
  auto V = [&](int p, int q, double z) { return transform(Vector3(p * hx, q * hy, z)); };
  // Top and bottom lie one radius beyond the stretch; their triangles cover only the rectangle of
  // half-sizes hx and hy, the rounded edges around it coming from the corners.
  const double zLow = -(stretch.z / 2.0 + radius);
  const double zHigh = stretch.z / 2.0 + radius;
  own.emplace_back(V(-1, -1, zLow), V(1, 1, zLow), V(-1, 1, zLow));
  own.emplace_back(V(1, -1, zLow), V(1, 1, zLow), V(-1, -1, zLow));
  own.emplace_back(V(-1, 1, zHigh), V(1, 1, zHigh), V(-1, -1, zHigh));
  own.emplace_back(V(-1, -1, zHigh), V(1, 1, zHigh), V(1, -1, zHigh));
  emitTriangles(own, list, side1, side2, __FILE__, "RoundRec::GenerateTriangles", "rounded box");
}

// Divisions are not written, so a record carries only radius and stretch.
void RoundRec::write(std::ostream& out) const {
  SampleObject::write(out);
  writeDouble(out, radius);
  writeDouble(out, stretch.x);
  writeDouble(out, stretch.y);
  writeDouble(out, stretch.z);
}

void RoundRec::read(std::istream& in, int32_t objectVersion) {
  SampleObject::read(in, objectVersion);
  readDouble(in, radius);
  readDouble(in, stretch.x);
  readDouble(in, stretch.y);
  readDouble(in, stretch.z);
  // Every read resets the divisions to the constructor's 4, since the record holds none.
  divisionsTheta = 4;
  divisionsPhi = 4;
}
