#pragma once
// The triangles the sample previews draw for the round objects (spheres, cones,
// cylinders, rounded boxes). A preview a few hundred pixels wide shows nothing of a
// mesh finer than some hundred thousand triangles, while the divisions a run may use
// make millions: gigabytes made again at every paint. So a shape finer than a preview
// can use is drawn with fewer divisions, and its triangles are made once per change of
// the object, not once per paint.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CTriangle;
class SampleObject;

// The most triangles a preview makes for one object, and for all of them together.
constexpr uint64_t kPreviewTrianglesPerObject = 200000;
constexpr uint64_t kPreviewTrianglesInAll = 1000000;
// The share of each of n round objects.
uint64_t previewTriangleShare(std::size_t roundObjects);

// A round object's own triangles (regions none); when it would make more than most,
// those of the same shape with its divisions lowered until it makes at most that many.
// Other objects' own triangles.
std::vector<CTriangle> previewTriangles(const SampleObject& object, uint64_t most);
bool isRoundObject(const SampleObject& object);

// A drawable copy of the triangles: three corners and, repeated at each, the face's
// normal, as floats.
struct PreviewMesh {
  std::vector<float> corners;
  std::vector<float> normals;
  std::size_t triangleCount() const { return corners.size() / 9; }
};

class PreviewMeshes {
 public:
  // The mesh of previewTriangles(object, most), made again only when a field of the
  // object (anything it stores) or most differs from the last call for that object.
  const PreviewMesh& of(const SampleObject& object, uint64_t most);
  // Drops the meshes of objects not asked for since the last sweep (deleted objects).
  void sweep();
  // Meshes made so far.
  std::size_t builds() const { return builds_; }

 private:
  struct Entry {
    std::string fields;
    uint64_t most = 0;
    bool used = false;
    PreviewMesh mesh;
  };
  std::map<const SampleObject*, Entry> entries_;
  std::size_t builds_ = 0;
};
