/*
 * Builds a truncated pyramid from its three lengths and four side angles. computeCorners derives
 * the eight local corners, and transformedCorners passes them through the object's transform.
 * Triangulation and substrate placement both work from that transformed list, and the twelve
 * triangles come from a fixed index table over the corner order. findUnusableField reports
 * non-finite values and valueLimits gives the length ranges. The seven fields are stored after the
 * base record in a fixed order that read must follow.
 */
#include "SampleObjects/TruncatedPyramid.h"

#include <cmath>
#include <istream>

#include "Base/Constants.h"
#include "Options/OptionsValidation.h"
#include "SampleObjects/Quaternion.h"
#include "Base/StreamUtils.h"

namespace {

// Corner list that records older than the marker's version carry; never used.
constexpr int kLegacyCornerBytes = 8 * 3 * 8;

constexpr int kFaces[12][3] = {{2, 1, 0}, {3, 2, 0}, {4, 5, 6}, {4, 6, 7}, {5, 4, 0}, {1, 5, 0},
                               {7, 6, 2}, {3, 7, 2}, {7, 3, 0}, {4, 7, 0}, {1, 2, 6}, {1, 6, 5}};

}  // namespace

TruncatedPyramid::TruncatedPyramid() {
  type = SampleObjectTypeTruncatedPyramid;
  scale = Vector3(1.0, 1.0, 1.0);
  color = Vector3(0.4, 0.275, 0.5);
}

std::array<Vector3, 8> TruncatedPyramid::computeCorners() const {
  const double X = lengthX, Y = lengthY, Z = lengthZ;
  const double k = PhysicsConstants::kDegree;
  // A 90-degree angle is handled exactly rather than through tan, which is only very large there,
  // so a vertical face stays exactly vertical. Otherwise the top edge moves inward by
  // Z/tan(angle). With the defaults X = Z = 10 and angleA = 70, tan 70° ≈ 2.747, so xA ≈ 3.64 - 5
  // = -1.36, and by symmetry xC ≈ 1.36.
  const double xA = angleA == 90.0 ? -X / 2.0 : Z / std::tan(k * angleA) - X / 2.0;
  const double xC = angleC == 90.0 ? X / 2.0 : X / 2.0 - Z / std::tan(k * angleC);
  const double yB = angleB == 90.0 ? -Y / 2.0 : Z / std::tan(k * angleB) - Y / 2.0;
  const double yD = angleD == 90.0 ? Y / 2.0 : Y / 2.0 - Z / std::tan(k * angleD);
  // The top sits at z = -Z, so the solid extends from its base towards negative local z.
  return {Vector3(X / 2.0, Y / 2.0, 0.0),
          Vector3(-X / 2.0, Y / 2.0, 0.0),
          Vector3(-X / 2.0, -Y / 2.0, 0.0),
          Vector3(X / 2.0, -Y / 2.0, 0.0),
          Vector3(xC, yD, -Z),
          Vector3(xA, yD, -Z),
          Vector3(xA, yB, -Z),
          Vector3(xC, yB, -Z)};
}

std::vector<Vector3> TruncatedPyramid::transformedCorners() const {
  std::vector<Vector3> points;
  // The corner order is kept, so the kFaces indices stay valid on the transformed list.
  for (const Vector3& p : computeCorners()) points.push_back(transform(p));
  return points;
}

std::string TruncatedPyramid::findUnusableField() const {
  // Placement problems are reported before any field. After that, the first non-finite value in
  // the listed order is named, and an empty string means every field is usable.
  std::string field = findUnusablePlacement();
  if (!field.empty()) return field;
  const struct {
    double value;
    const char* name;
  } fields[] = {{lengthX, "lengthX"}, {lengthY, "lengthY"}, {lengthZ, "lengthZ"}, {angleA, "angleA"},
                {angleB, "angleB"},   {angleC, "angleC"},   {angleD, "angleD"}};
  for (const auto& f : fields)
    if (!std::isfinite(f.value)) return f.name;
  return std::string();
}

std::vector<SampleObjectLimit> TruncatedPyramid::valueLimits() const {
  // The top may shrink to an edge, but a base or height of 0 leaves no volume.
  const ValueRange length = ValueRange::aboveUpTo(0, kLargestLength, "nm");
  // Each limit carries the field's address together with its current value; the angles get no
  // limit here.
  std::vector<SampleObjectLimit> limits = {{"lengthX", &lengthX, lengthX, length},
                                           {"lengthY", &lengthY, lengthY, length},
                                           {"lengthZ", &lengthZ, lengthZ, length}};
  appendScaleLimits(limits, "scale", "");
  return limits;
}

// Matches the twelve triangles that GenerateTriangles builds from kFaces; an unusable object plans
// none.
uint64_t TruncatedPyramid::plannedTriangleCount() const { return findUnusableField().empty() ? 12 : 0; }

void TruncatedPyramid::GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const {
  if (refusesToTriangulate(__FILE__, "TruncatedPyramid::GenerateTriangles")) return;
  const std::vector<Vector3> c = transformedCorners();
  std::vector<CTriangle> own;
  own.reserve(12);
  for (const auto& face : kFaces) own.emplace_back(c[face[0]], c[face[1]], c[face[2]]);
  emitTriangles(own, list, side1, side2, __FILE__, "TruncatedPyramid::GenerateTriangles", "truncated pyramid");
}

bool TruncatedPyramid::checkParameters(double lengthX, double lengthY, double lengthZ, double angleA, double angleB,
                                       double angleC, double angleD, std::string& message) {
  const double k = PhysicsConstants::kDegree;
  if (lengthX < 0.0 || lengthY < 0.0 || lengthZ < 0.0) {
    message = "X-Y-Z values cannot be negative";
    return false;
  }
  auto outOfRange = [](double angle) { return angle < -180.0 || angle > 180.0; };
  if (outOfRange(angleA) || outOfRange(angleB) || outOfRange(angleC)) {
    message = "A-B-C angles values must be between -180 and 180 degrees";
    return false;
  }
  // The two side slopes together may take up at most the base length. With X = Z = 10 and A = C =
  // 30, each term is 10/tan 30° ≈ 17.3, and the sum of 34.6 exceeds 10, so the check fails. At 70
  // degrees each, the sum of 7.28 passes. A negative angle gives a negative term and widens the
  // top.
  if (lengthX < lengthZ / std::tan(k * angleA) + lengthZ / std::tan(k * angleC)) {
    message = "Angle A and/or C are too wide";
    return false;
  }
  if (lengthY < lengthZ / std::tan(k * angleB) + lengthZ / std::tan(k * angleD)) {
    message = "Angle B and/or D are too wide";
    return false;
  }
  message = "Truncated pyramid parameters are valids";
  return true;
}

void TruncatedPyramid::write(std::ostream& out) const {
  SampleObject::write(out);
  // Fields are written in the same order that read consumes them.
  for (double value : {lengthX, lengthY, lengthZ, angleA, angleB, angleC, angleD}) writeDouble(out, value);
}

void TruncatedPyramid::read(std::istream& in, int32_t objectVersion) {
  SampleObject::read(in, objectVersion);
  // Older records carry eight corners of three doubles each, 24 values, which are read and
  // discarded before the fields.
  if (objectVersion < kObjectVersion) {
    double discarded = 0.0;
    for (int i = 0; i < kLegacyCornerBytes / 8; ++i) readDouble(in, discarded);
  }
  for (double* value : {&lengthX, &lengthY, &lengthZ, &angleA, &angleB, &angleC, &angleD}) readDouble(in, *value);
}
