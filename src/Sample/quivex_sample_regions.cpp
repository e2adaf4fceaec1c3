// Regions, triangle labels and the oct-tree built from the substrate and objects.
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "Base/Constants.h"
#include "Base/Utilities.h"
#include "Base/ValueRange.h"
#include "Platform/Log.h"
#include "Sample/quivex_sample.h"

namespace {

// Largest absolute coordinate over the three vertices, never below 0.
double largestCoordinate(const CTriangle& t) {
  double m = 0.0;
  for (const Vector3* v : {&t.p0, &t.p1, &t.p2}) m = std::max({m, std::fabs(v->x), std::fabs(v->y), std::fabs(v->z)});
  return m;
}

// Turns (u, v) by angle degrees in their plane through polar coordinates.
void turnPolar(double& u, double& v, double angle) {
  // atan gives -90 to 90 degrees, so the quadrant is fixed from the signs: u = -1, v = 1 gives -45
  // + 180 = 135; u = -1, v = -1 gives 45 - 180 = -135. The origin stays put because r is 0.
  const double r = std::sqrt(u * u + v * v);
  double theta;
  if (u == 0.0) {
    theta = v < 0.0 ? -90.0 : 90.0;
  } else {
    theta = std::atan(v / u) * PhysicsConstants::kRadianInDegrees;
    if (u < 0.0 && v < 0.0)
      theta -= 180.0;
    else if (u < 0.0)
      theta += 180.0;
  }
  // After the turn is added, one step of 360 either way brings the angle back into -180 to 180:
  // 170 + 30 = 200 becomes -160.
  theta += withinOneTurn(angle);
  if (theta > 180.0)
    theta -= 360.0;
  else if (theta < -180.0)
    theta += 360.0;
  u = r * std::cos(theta * PhysicsConstants::kDegree);
  v = r * std::sin(theta * PhysicsConstants::kDegree);
}

// Sides match by object address and side number.
bool sameSide(const ObjectSide& a, const ObjectSide& b) { return a.object == b.object && a.side == b.side; }

}  // namespace

quivex_error quivex_sample::generateRegions() {
  // One generation and one tree, already turned: the tree of a large sample takes
  // seconds to build.
  return buildAreas(true);
}

// regions[id].reset replaces and deletes any region already held under id. The name is built from
// the object's name, which is empty for a null object.
Region_Info* quivex_sample::createRegion(const ObjectSide& side, int32_t id) {
  auto* region = new Region_Info();
  region->regionId = id;
  region->objectSides.push_back(side);
  region->name = makeRegionName(side.object ? side.object->name : std::string(), side.side);
  regions[id].reset(region);
  return region;
}

Region_Info* quivex_sample::createRegionFrom(const ObjectSide& side, const Region_Info& old, int32_t id) {
  // Copies the old region's settings through clone, then keeps only the one side.
  Region_Info* region = Region_Info::clone(&old, true);
  region->regionId = id;
  region->objectSides.assign(1, side);
  regions[id].reset(region);
  return region;
}

Region_Info* quivex_sample::findRegionOfSide(const RegionMap& map, const ObjectSide& side) {
  for (const auto& entry : map)
    for (const ObjectSide& held : entry.second->objectSides)
      if (sameSide(held, side)) return entry.second.get();
  return nullptr;
}

// Carries the settings of the old region that held this side over to it; a side no old region held
// gets a new region.
Region_Info* quivex_sample::regionForSide(const ObjectSide& side, const RegionMap& old, int32_t id) {
  const Region_Info* previous = findRegionOfSide(old, side);
  return previous ? createRegionFrom(side, *previous, id) : createRegion(side, id);
}

// Triangles are relabelled on both faces before a is erased, and a is erased only when the map
// holds it under its own id.
void quivex_sample::mergeRegions(Region_Info* a, Region_Info* b) {
  if (!a || !b || a == b) return;
  b->objectSides.insert(b->objectSides.end(), a->objectSides.begin(), a->objectSides.end());
  const int32_t from = a->regionId;
  std::vector<CTriangle*> triangles;
  tree->getTriangles(triangles);
  for (CTriangle* t : triangles) {
    if (t->regionIdA == from) {
      t->regionIdA = b->regionId;
      t->regionA = b;
    }
    if (t->regionIdB == from) {
      t->regionIdB = b->regionId;
      t->regionB = b;
    }
  }
  const auto found = regions.find(from);
  if (found != regions.end() && found->second.get() == a) regions.erase(found);
}

void quivex_sample::splitOffSide(Region_Info* region, const ObjectSide& side) {
  // Takes the smallest free id from 1 upward.
  int32_t id = 1;
  while (regions.count(id)) ++id;
  createRegionFrom(side, *region, id);
}

// Each side after the first gets a region cloned from this one, which then keeps only its first:
// sides s1, s2, s3 leave s1 here and s2, s3 in two new regions.
void quivex_sample::unmergeRegion(Region_Info* region) {
  if (!region || region->objectSides.size() < 2) return;
  const std::vector<ObjectSide> others(region->objectSides.begin() + 1, region->objectSides.end());
  for (const ObjectSide& side : others) splitOffSide(region, side);
  region->objectSides.resize(1);
}

// Only ids that are found overwrite a pointer; a missing id leaves the triangle's previous
// pointer.
void quivex_sample::linkTriangleRegions() {
  std::vector<CTriangle*> triangles;
  tree->getTriangles(triangles);
  for (CTriangle* t : triangles) {
    if (Region_Info* a = findRegion(t->regionIdA)) t->regionA = a;
    if (Region_Info* b = findRegion(t->regionIdB)) t->regionB = b;
  }
}

// For each new region, the old region that held its first side tells which other sides were merged
// with it; the new regions of those sides are merged into this one, recreating the old build's
// merges.
void quivex_sample::restoreMerges(const RegionMap& old) {
  for (auto it = regions.begin(); it != regions.end(); ++it) {
    Region_Info* region = it->second.get();
    if (region->objectSides.empty()) continue;
    const ObjectSide first = region->objectSides.front();
    const Region_Info* previous = findRegionOfSide(old, first);
    if (!previous) continue;
    for (const ObjectSide& side : previous->objectSides) {
      if (sameSide(side, first)) continue;
      Region_Info* other = findRegionOfSide(regions, side);
      // Damaged data can list a side twice, so the holder may be this region.
      if (other && other != region) mergeRegions(other, region);
    }
  }
}

quivex_error quivex_sample::generate_areas_() { return buildAreas(false); }

size_t quivex_sample::plannedTriangleCount() const {
  // Summed in 64 bits; the substrate counts only when used.
  uint64_t n = hasSubstrate ? substrate.plannedTriangleCount() : 0;
  for (const auto& entry : objects) n += entry.second->plannedTriangleCount();
  return static_cast<size_t>(n);
}

quivex_error quivex_sample::buildAreas(bool turned) {
  // The old regions are set aside as templates for regionForSide and restoreMerges, and are put
  // back on each refusal.
  RegionMap old;
  old.swap(regions);
  tree->resetRoot();
  // Refused from the shapes' divisions before any triangle is made: the triangles of a
  // sphere of a million divisions alone would take gigabytes and a minute to make, and
  // a tree that does not fit would stall the machine or end the program.
  const std::string refusal = OctTree::memoryRefusal(plannedTriangleCount());
  if (!refusal.empty()) {
    QUIVEX_LOG(1, refusal);
    regions.swap(old);
    return quivex_error(ErrorMemoryAllocation, refusal);
  }
  std::vector<CTriangle> work;
  work.reserve(plannedTriangleCount());

  if (hasSubstrate) {
    Region_Info* inside = regionForSide({&substrate, 1}, old, 1);
    Region_Info* outside = regionForSide({&substrate, 2}, old, 2);
    substrate.GenerateTriangles(work, inside, outside);
  }
  // Each item takes two region ids, inside then outside: the substrate takes 1 and 2, so with a
  // substrate the third object (k = 2) takes 7 and 8; without one, the first object takes 1 and 2.
  const int32_t base = hasSubstrate ? 2 : 0;
  int32_t k = 0;
  for (auto& entry : objects) {
    SampleObject* object = entry.second.get();
    Region_Info* inside = regionForSide({object, 1}, old, base + 2 * k + 1);
    Region_Info* outside = regionForSide({object, 2}, old, base + 2 * k + 2);
    object->GenerateTriangles(work, inside, outside);
    ++k;
  }

  double m = 0.0;
  for (CTriangle& t : work) {
    // Tilt turns in the x-z plane, then rotation in the x-y plane, each skipped when it is zero.
    if (turned) {
      for (Vector3* v : {&t.p0, &t.p1, &t.p2}) {
        if (tilt != 0.0) turnPolar(v->x, v->z, tilt);
        if (rotation != 0.0) turnPolar(v->x, v->y, rotation);
      }
      // The edge vectors stay as they were until computeRegionParameters.
      t.computeNormal();
    }
    // Region pointers are resolved against the regions just made.
    t.regionA = findRegion(t.regionIdA);
    t.regionB = findRegion(t.regionIdB);
    m = std::max(m, largestCoordinate(t));
  }
  // The root spans 20 times m on either side of the origin on each axis: with m = 50 the extent
  // runs from -1000 to 1000 and the build size is 1050.
  const double aroundOrigin = 2.1 * 10.0 * m;
  // When coordinates are large enough that this overflows to infinity, the other branch sizes the
  // root from the triangles' own box.
  if (std::isfinite(aroundOrigin)) {
    tree->setExtent(Vector3(-20.0 * m, -20.0 * m, -20.0 * m), Vector3(20.0 * m, 20.0 * m, 20.0 * m));
    tree->build(aroundOrigin, work);
  } else {
    // Objects translated beyond about 8.5e306 nm: the cube around the origin would not
    // be finite, so the root holds the objects' own box instead.
    Vector3 low, high;
    OctTree::boundsOf(work, low, high);
    const double farSize = OctTree::enclosingSize(low, high);
    if (!std::isfinite(farSize)) {
      const std::string refusal =
          "The sample cannot be built: the translations of its objects place them further apart than the largest "
          "length that can be represented (" +
          formatValue(std::numeric_limits<double>::max()) + " nm).";
      QUIVEX_LOG(1, refusal);
      tree->resetRoot();
      regions.swap(old);
      return quivex_error(ErrorGeneric, refusal);
    }
    const Vector3 centre = OctTree::rootCentre(farSize, low, high);
    const Vector3 half(farSize / 2, farSize / 2, farSize / 2);
    tree->setExtent(centre - half, centre + half);
    tree->build(centre, farSize, work);
  }

  // Runs after the tree is built, since merging relabels the triangles in it.
  restoreMerges(old);

  QUIVEX_LOG(3, "Number of triangles for sample : " + std::to_string(work.size()));
  std::ostringstream size;
  size << "Maximum size of oct-tree: " << tree->size();
  QUIVEX_LOG(3, size.str());
  std::ostringstream rootSize;
  rootSize << "Size of oct-tree: " << tree->root().size;
  QUIVEX_LOG(3, rootSize.str());
  QUIVEX_LOG(3, "Maximum levels of oct-tree: " + std::to_string(tree->maxLevels()));
  return quivex_error(ErrorNone);
}

quivex_error quivex_sample::applyTiltAndRotation(double tiltAngle, double rotationAngle) {
  // The angles are stored even when the build is refused.
  tilt = tiltAngle;
  rotation = rotationAngle;
  // The turn starts from the unturned geometry, regenerated with the regions.
  return buildAreas(true);
}
