#pragma once
// Base of every body a sample holds: type code, names, placement and colour, and
// the operations through which the sample triangulates, places, stores and shows
// any shape without knowing its class.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "Base/ClonePtr.h"
#include "Base/ValueRange.h"
#include "Options/TextExportOptions.h"
#include "Geometry/CTriangle.h"
#include "Geometry/Vector3.h"

class Region_Info;

// Type codes stored in the sample block.
enum SampleObjectType : int32_t {
  SampleObjectTypeSubstrate = -1,
  SampleObjectTypePlain = 0,
  SampleObjectTypePlane = 1,
  SampleObjectTypeBox = 2,
  SampleObjectTypeSphere = 3,
  SampleObjectTypeCone = 4,
  SampleObjectTypeCylindre = 5,
  SampleObjectTypeRoundRec = 6,
  SampleObjectTypeTruncatedPyramid = 7,
  SampleObjectTypeMesh = 999,
};

// One value of an object that a run checks: the field as messages name it, where
// it lies in the object, and the values a solid of that shape can have.
struct SampleObjectLimit {
  std::string field;
  const void* address;
  double value;
  ValueRange range;
};

class SampleObject {
 public:
  // Version written after the record's marker.
  static constexpr int32_t kObjectVersion = 30105004;
  // Version assumed for a record that has no marker.
  static constexpr int32_t kUnmarkedObjectVersion = 30104080;
  static constexpr const char* kMarker = "%SMPLOBJ";
  // Length of the marker as written (int32 length, 15 characters, NUL).
  static constexpr int kMarkerBytes = 20;

  SampleObject();
  SampleObject(const SampleObject& other);
  SampleObject& operator=(const SampleObject& other) = default;
  virtual ~SampleObject();

  virtual Vector3 transformPoint(double x, double y, double z) const;
  // Local to sample coordinates: scale, turn about x then y then z, translate.
  virtual Vector3 transform(const Vector3& p) const;
  // Appends this shape's triangles, region A (the side the normals point into) the
  // side-1 region. A plain object appends nothing.
  virtual void GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const;
  // How many triangles GenerateTriangles appends, known without making them (for the
  // substrate, whose cut-out outlines are triangulated, at most that many): a sample
  // judges the memory of its triangles and tree by it before it makes any.
  virtual uint64_t plannedTriangleCount() const { return 0; }
  // Move along z so the highest point lies on the surface z = 0 (over) or the
  // lowest point does (under). A shape with no points stays where it is.
  virtual void placeOverSubstrate();
  virtual void placeUnderSubstrate();
  void translate(double dx, double dy, double dz);
  // Marker, version, then the fields; the reader starts after the version, which
  // the sample block consumes.
  virtual void write(std::ostream& out) const;
  virtual void read(std::istream& in, int32_t objectVersion);
  // One labelled line per bit of the export's sample-object mask.
  virtual std::string describe(std::ostream& out, const TextExportOptions& options) const;
  // A tab and a value per set bit: one row of the results export's table.
  std::string describeValues(std::ostream& out, uint32_t mask) const;
  virtual SampleObject* clone() const;

  // Name of the first field whose value the geometry cannot use (a non-finite
  // number, too few divisions); empty when every field is usable.
  virtual std::string findUnusableField() const;
  // Every size, scale, radius and division count the shape is built from, with
  // the values a solid can have: finite, above 0 (or the least the triangulation
  // can close a surface with) and no length beyond kLargestLength. Translation and
  // rotation have no limit beyond being finite. A plain object has none.
  virtual std::vector<SampleObjectLimit> valueLimits() const { return {}; }
  // The message naming the first value outside its limit, in the options' form
  // "Invalid radius of the sample object Sphere_0: -5 nm (allowed above 0 up to
  // 1000000000 nm)"; empty when there is none. Geometry still takes such a value
  // (it gives no triangles or a surface turned inside out); a run refuses it.
  std::string findInvalidValue() const;
  // The same for one value about to be written into the field at `field` (a member
  // of this object); empty when a solid can have it or the field has no limit.
  std::string findInvalidValue(const void* field, double value) const;
  // Where the first value outside its limit lies in this object; null when none is.
  const void* findInvalidField() const;

  int32_t type = SampleObjectTypePlain;
  std::string name = "Empty";
  std::string regionName = "Undefined";
  Vector3 translation{0.0, 0.0, 0.0};
  Vector3 rotation{0.0, 0.0, 0.0};
  Vector3 scale{1.0, 1.0, 1.0};
  Vector3 color{0.0, 0.0, 1.0};

 protected:
  // The common frame of every shape: normals and regions on the shape's own
  // triangles, copies appended to the caller's list, the count logged under the
  // given function name.
  void emitTriangles(std::vector<CTriangle>& own, std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2,
                     const char* sourceFile, const char* function, const char* shapeWord) const;
  // True (and a level-1 log entry) when a field cannot be triangulated: the shape
  // then appends nothing rather than producing non-finite vertices.
  bool refusesToTriangulate(const char* sourceFile, const char* function) const;
  // translation.z -= the highest (over) or lowest (under) z of the points.
  void placeFromPoints(const std::vector<Vector3>& points, bool over);
  // Placement from the shape's own triangles (round shapes and meshes).
  void placeFromOwnTriangles(bool over);
  // The base fields' part of findUnusableField.
  std::string findUnusablePlacement() const;
  // Appends the limits of the scale's components, named "<word> x" and so on:
  // above 0 and at most kLargestLength (in unit, a length, or a factor when unit is
  // empty). Only the first `axes` components when the shape ignores the others.
  void appendScaleLimits(std::vector<SampleObjectLimit>& limits, const char* word, const char* unit,
                         int axes = 3) const;
};

// Holders of the sample's object map copy through the virtual clone.
template <>
struct CloneManager<SampleObject> {
  static SampleObject* manage(const SampleObject* object, int operation) {
    if (!object) return nullptr;
    if (operation) return object->clone();
    delete object;
    return nullptr;
  }
};

// Unit normal and the two regions of every triangle of list; an absent region
// gives a null pointer and id 0, a triangle without area the normal (0, 0, 0).
void assignNormalsAndRegions(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2);

bool isFiniteVector(const Vector3& v);
