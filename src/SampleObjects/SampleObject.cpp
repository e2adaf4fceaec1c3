/*
 * Implements the behaviour every shape shares: the local-to-sample transform, the binary record,
 * the mask-driven text export, the value-limit checks, and the helpers that subclasses'
 * GenerateTriangles and placement call. A shape first asks refusesToTriangulate, then builds its
 * own triangles and passes them to emitTriangles, which sets normals and regions and appends
 * copies to the caller's list. findInvalidValue and findInvalidField walk the list from
 * valueLimits() in its order, so the first failing limit is the one reported. write puts the
 * marker and version before the fields, but read starts at the name because the caller has already
 * consumed both.
 */
#include "SampleObjects/SampleObject.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "Options/OptionsValidation.h"
#include "Platform/Log.h"
#include "SampleObjects/Region_Info.h"
#include "SampleObjects/Quaternion.h"
#include "Base/StreamUtils.h"

namespace {

// Three doubles in x, y, z order; readVector must read them back in the same order.
void writeVector(std::ostream& out, const Vector3& v) {
  writeDouble(out, v.x);
  writeDouble(out, v.y);
  writeDouble(out, v.z);
}

void readVector(std::istream& in, Vector3& v) {
  readDouble(in, v.x);
  readDouble(in, v.y);
  readDouble(in, v.z);
}

// Used by writeValue for fields 3 to 6, giving text such as "(1, 2, 3)".
std::ostream& operator<<(std::ostream& out, const Vector3& v) {
  return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// Labels of the description, in the order of their mask bits 0x01..0x40.
const char* const kLabels[] = {
    "Name", "Type", "Region Name", "Translation (x, y, z)", "Rotation (x, y, z)", "Scale (x, y, z)", "Color (x, y, z)"};

// The field index is the same as the position in kLabels and the bit in the mask; any index above
// 5 prints the colour.
void writeValue(std::ostream& out, const SampleObject& object, int field) {
  switch (field) {
    case 0:
      out << object.name;
      break;
    case 1:
      out << object.type;
      break;
    case 2:
      out << object.regionName;
      break;
    case 3:
      out << object.translation;
      break;
    case 4:
      out << object.rotation;
      break;
    case 5:
      out << object.scale;
      break;
    default:
      out << object.color;
      break;
  }
}

}  // namespace

// A NaN or infinite value in any one component makes the whole vector unusable.
bool isFiniteVector(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The normal is computed from the vertex order as stored, so a triangle's winding decides which
// side region A lies on.
void assignNormalsAndRegions(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) {
  for (CTriangle& t : list) {
    t.computeNormal();
    t.regionA = side1;
    t.regionIdA = side1 ? side1->regionId : 0;
    t.regionB = side2;
    t.regionIdB = side2 ? side2->regionId : 0;
  }
}

SampleObject::SampleObject() = default;

SampleObject::SampleObject(const SampleObject& other)
    : type(other.type),
      name(other.name),
      regionName(other.regionName),
      translation(other.translation),
      rotation(other.rotation),
      scale(other.scale),
      color(other.color) {}

SampleObject::~SampleObject() = default;

Vector3 SampleObject::transformPoint(double x, double y, double z) const { return transform(Vector3(x, y, z)); }

// Scaling happens in local axes before rotation, so scale stretches the shape along its own axes.
// With scale (2, 1, 1), no rotation and translation (0, 0, 5), the point (1, 1, 1) becomes (2, 1,
// 6).
Vector3 SampleObject::transform(const Vector3& p) const {
  const Vector3 scaled(p.x * scale.x, p.y * scale.y, p.z * scale.z);
  const RotationMatrix m = quaternionToMatrix(eulerToQuaternion(rotation.x, rotation.y, rotation.z));
  return m.applyToRow(scaled) + translation;
}

void SampleObject::GenerateTriangles(std::vector<CTriangle>&, Region_Info*, Region_Info*) const {}

void SampleObject::placeOverSubstrate() {}

void SampleObject::placeUnderSubstrate() {}

void SampleObject::translate(double dx, double dy, double dz) { translation += Vector3(dx, dy, dz); }

// The type code is not part of this record. From the name onward the order must match read
// exactly, and subclasses append their own fields after the colour.
void SampleObject::write(std::ostream& out) const {
  writeTag(out, kMarker);
  writeInt32(out, kObjectVersion);
  writeString(out, name);
  writeString(out, regionName);
  writeVector(out, translation);
  writeVector(out, rotation);
  writeVector(out, scale);
  writeVector(out, color);
}

// The base fields have a single layout, so the version is not used here.
void SampleObject::read(std::istream& in, int32_t) {
  name = readString(in);
  regionName = readString(in);
  readVector(in, translation);
  readVector(in, rotation);
  readVector(in, scale);
  readVector(in, color);
}

// Bit i of the mask selects label i. For example, mask 0x09 prints a Name line and a Translation
// line. The returned string is always empty.
std::string SampleObject::describe(std::ostream& out, const TextExportOptions& options) const {
  for (int field = 0; field < 7; ++field) {
    if (!(options.sampleObjects & (1u << field))) continue;
    out << '"' << kLabels[field] << '"' << '\t';
    writeValue(out, *this, field);
    out << std::endl;
  }
  return std::string();
}

// The values are not followed by a newline, so the caller ends the row.
std::string SampleObject::describeValues(std::ostream& out, uint32_t mask) const {
  for (int field = 0; field < 7; ++field) {
    if (!(mask & (1u << field))) continue;
    out << '\t';
    writeValue(out, *this, field);
  }
  return std::string();
}

SampleObject* SampleObject::clone() const { return new SampleObject(*this); }

std::string SampleObject::findUnusableField() const { return findUnusablePlacement(); }

// The limit's own stored value is checked, and the first failure in valueLimits order names the
// message.
std::string SampleObject::findInvalidValue() const {
  for (const SampleObjectLimit& limit : valueLimits())
    if (!limit.range.contains(limit.value))
      return invalidValueText(limit.field + " of the sample object " + name, limit.value, limit.range);
  return std::string();
}

// The field is matched by address, so a field with no entry in valueLimits gives an empty result.
std::string SampleObject::findInvalidValue(const void* field, double value) const {
  for (const SampleObjectLimit& limit : valueLimits())
    if (limit.address == field && !limit.range.contains(value))
      return invalidValueText(limit.field + " of the sample object " + name, value, limit.range);
  return std::string();
}

const void* SampleObject::findInvalidField() const {
  for (const SampleObjectLimit& limit : valueLimits())
    if (!limit.range.contains(limit.value)) return limit.address;
  return nullptr;
}

void SampleObject::appendScaleLimits(std::vector<SampleObjectLimit>& limits, const char* word, const char* unit,
                                     int axes) const {
  const ValueRange range = ValueRange::aboveUpTo(0, kLargestLength, unit);
  const double* components[] = {&scale.x, &scale.y, &scale.z};
  const char* const names[] = {" x", " y", " z"};
  // A smaller axes count drops the trailing components: axes 2 checks only x and y.
  for (int axis = 0; axis < axes; ++axis)
    limits.push_back({word + std::string(names[axis]), components[axis], *components[axis], range});
}

// Fields are checked in the order translation, rotation, scale, and only the first failure is
// named.
std::string SampleObject::findUnusablePlacement() const {
  if (!isFiniteVector(translation)) return "translation";
  if (!isFiniteVector(rotation)) return "rotation";
  if (!isFiniteVector(scale)) return "scale";
  return std::string();
}

// own is changed in place (normals and regions) before it is copied. A null shapeWord skips the
// log entry.
void SampleObject::emitTriangles(std::vector<CTriangle>& own, std::vector<CTriangle>& list, Region_Info* side1,
                                 Region_Info* side2, const char* sourceFile, const char* function,
                                 const char* shapeWord) const {
  assignNormalsAndRegions(own, side1, side2);
  list.insert(list.end(), own.begin(), own.end());
  if (!shapeWord) return;
  std::ostringstream text;
  text << "Number of triangles for shape (" << shapeWord << ") " << name << " : " << own.size();
  QUIVEX_LOG_AS(sourceFile, function, 3, text.str());
}

// findUnusableField is virtual, so the shape's own fields (radius, divisions, outline points) are
// checked as well as the placement.
bool SampleObject::refusesToTriangulate(const char* sourceFile, const char* function) const {
  const std::string field = findUnusableField();
  if (field.empty()) return false;
  QUIVEX_LOG_AS(sourceFile, function, 1,
                "Object " + name + " not triangulated: its " + field + " cannot be used for geometry");
  return true;
}

void SampleObject::placeFromPoints(const std::vector<Vector3>& points, bool over) {
  // With nothing to measure, the starting values would move the object by 1e10;
  // with unusable fields the points are not finite and the move would be as wrong.
  if (points.empty() || !findUnusableField().empty()) return;
  // The start value is beaten by any real point. Over takes the largest z, so with points at z =
  // -2 and z = 3, m = 3 and translation.z drops by 3, which puts the top at 0.
  double m = over ? -1e10 : 1e10;
  for (const Vector3& p : points) m = over ? std::max(m, p.z) : std::min(m, p.z);
  translation.z -= m;
}

void SampleObject::placeFromOwnTriangles(bool over) {
  std::vector<CTriangle> scratch;
  // No regions are needed because only the vertices are read. The triangles are already in sample
  // coordinates, so the shift applies to the placed shape.
  GenerateTriangles(scratch, nullptr, nullptr);
  std::vector<Vector3> points;
  points.reserve(scratch.size() * 3);
  for (const CTriangle& t : scratch) {
    points.push_back(t.p0);
    points.push_back(t.p1);
    points.push_back(t.p2);
  }
  placeFromPoints(points, over);
}
