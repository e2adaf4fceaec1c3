/*
 * Turns sample objects into float arrays for the preview and caches them by object address.
 * previewTriangleShare splits a total triangle budget among the round objects. previewTriangles
 * builds a round object from a coarsened clone when its planned count passes that budget, and
 * builds any other object as it is. PreviewMeshes::of rebuilds a mesh only when the object's
 * written form or the budget changes, and sweep drops entries that no call has touched since the
 * previous sweep.
 */
#include "Dialogs/PreviewMeshes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "Geometry/CTriangle.h"
#include "SampleObjects/SampleObjectSpheric.h"

uint64_t previewTriangleShare(std::size_t roundObjects) {
  constexpr uint64_t kLeast = 2000;
  if (roundObjects == 0) return kPreviewTrianglesPerObject;
  // The total is split evenly, capped per object and floored at kLeast: 3 objects get min(200000,
  // 333333) = 200000, 10 get 100000, and 1000 get 1000, raised to 2000.
  return std::max(kLeast, std::min(kPreviewTrianglesPerObject, kPreviewTrianglesInAll / roundObjects));
}

bool isRoundObject(const SampleObject& object) {
  switch (object.type) {
    case SampleObjectTypeSphere:
    case SampleObjectTypeCone:
    case SampleObjectTypeCylindre:
    case SampleObjectTypeRoundRec:
      // A matching type code is not enough: only objects that really are SampleObjectSpheric
      // count, since coarser casts to that type.
      return dynamic_cast<const SampleObjectSpheric*>(&object) != nullptr;
    default:
      return false;
  }
}

namespace {

// The shape with fewer divisions, at most `most` triangles when its least divisions
// allow it. Counts grow with the product of the two divisions, or with one alone.
std::unique_ptr<SampleObject> coarser(const SampleObjectSpheric& round, uint64_t most) {
  std::unique_ptr<SampleObject> copy(round.clone());
  auto& shape = static_cast<SampleObjectSpheric&>(*copy);
  const int32_t leastTheta = std::max(1, shape.fewestDivisionsTheta());
  const int32_t leastPhi = std::min(shape.divisionsPhi, 2);
  const auto lower = [](int32_t divisions, double factor, int32_t least) {
    return std::max(least, std::min(divisions - 1, static_cast<int32_t>(divisions * factor)));
  };
  // The first step scales both divisions by the square root of the ratio, which fits a count
  // growing with their product in one step; a ratio of 0.25 gives 0.5, halving each division.
  double factor = std::sqrt(static_cast<double>(most) / static_cast<double>(shape.plannedTriangleCount()));
  while (shape.plannedTriangleCount() > most) {
    const int32_t theta = lower(shape.divisionsTheta, factor, leastTheta);
    const int32_t phi = lower(shape.divisionsPhi, factor, leastPhi);
    if (theta == shape.divisionsTheta && phi == shape.divisionsPhi) break;
    shape.divisionsTheta = theta;
    shape.divisionsPhi = phi;
    // Later steps take 10% off each. lower drops a division by at least one until it reaches its
    // least, so the loop ends when the count fits or both divisions stop moving.
    factor = 0.9;
  }
  return copy;
}

}  // namespace

std::vector<CTriangle> previewTriangles(const SampleObject& object, uint64_t most) {
  std::vector<CTriangle> list;
  std::unique_ptr<SampleObject> coarse;
  if (isRoundObject(object) && object.plannedTriangleCount() > most)
    coarse = coarser(static_cast<const SampleObjectSpheric&>(object), most);
  (coarse ? *coarse : object).GenerateTriangles(list, nullptr, nullptr);
  return list;
}

const PreviewMesh& PreviewMeshes::of(const SampleObject& object, uint64_t most) {
  std::ostringstream stored;
  object.write(stored);
  Entry& entry = entries_[&object];
  entry.used = true;
  // The map is keyed by address but the check compares written content, so an edited object, or a
  // new one at a freed address, is rebuilt unless its fields match exactly.
  if (entry.most == most && entry.fields == stored.str()) return entry.mesh;
  entry.fields.clear();
  entry.mesh = PreviewMesh();
  const std::vector<CTriangle> list = previewTriangles(object, most);
  PreviewMesh& mesh = entry.mesh;
  // Each triangle takes nine floats: three corners of three coordinates. The normal is repeated at
  // each corner.
  mesh.corners.reserve(9 * list.size());
  mesh.normals.reserve(9 * list.size());
  const auto append = [](std::vector<float>& out, const Vector3& v) {
    out.insert(out.end(), {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)});
  };
  for (const CTriangle& t : list)
    for (const Vector3* corner : {&t.p0, &t.p1, &t.p2}) {
      append(mesh.corners, *corner);
      append(mesh.normals, t.normal);
    }
  entry.fields = stored.str();
  entry.most = most;
  ++builds_;
  return entry.mesh;
}

void PreviewMeshes::sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.used) {
      it = entries_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}
