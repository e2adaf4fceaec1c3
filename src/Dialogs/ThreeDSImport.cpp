/*
 * Turns a parsed 3DS file into sample geometry, either as extra mesh objects added to the sample
 * or as a whole new triangle sample with two regions per material. readAndImport reads the file
 * and keeps its version warning. It stops on a read error and turns bad_alloc or any other
 * std::exception into a quivex_error, so callers only ever get a result. Both paths first ask
 * OctTree::memoryRefusal about the triangle count. The caller's sample changes only through one
 * final assignment, from a copy or from a freshly built sample.
 */
#include "Dialogs/ThreeDSImport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "Options/OptionsDistributions.h"
#include "Sample/OctTree.h"
#include "SampleObjects/MeshObject.h"

namespace {

// The file's z axis points out of the sample; the sample's into it.
Vector3 sampleVertex(const ThreeDSObject& object, uint32_t index) {
  const auto& v = object.vertices[index];
  // A vertex (1, 2, 3) becomes (1, 2, -3). The float is widened to double before it is negated.
  return Vector3(v[0], v[1], -static_cast<double>(v[2]));
}

CTriangle faceTriangle(const ThreeDSObject& object, const ThreeDSFace& face) {
  return CTriangle(sampleVertex(object, face.a), sampleVertex(object, face.b), sampleVertex(object, face.c));
}

const std::string* materialName(const ThreeDSReader& reader, int32_t index) {
  // A negative or too-large index gives null; callers turn that into an empty name or the
  // "sample->Regions" fallback.
  if (index < 0 || static_cast<size_t>(index) >= reader.materials().size()) return nullptr;
  return &reader.materials()[index].name;
}

// The region of a material side: "<material> Inside" or "<material> Outside", or,
// for a material the file does not define, "sample->Regions <id>".
Region_Info* makeLayerRegion(const ThreeDSReader& reader, int32_t id) {
  auto* region = new Region_Info();
  region->regionId = id;
  // Even ids are the A side of material id / 2 and odd ids its B side, matching the 2m / 2m + 1
  // numbering below. For example, id 5 is material 2's B side and gets makeRegionName(name, 2).
  const bool inside = id % 2 == 0;
  const std::string* material = materialName(reader, id / 2);
  region->name = material ? makeRegionName(*material, inside ? 1 : 2) : "sample->Regions " + std::to_string(id);
  return region;
}

size_t faceCount(const ThreeDSReader& reader) {
  size_t faces = 0;
  for (const ThreeDSObject& object : reader.objects()) faces += object.faces.size();
  return faces;
}

// A sample of that many triangles judged as a run judges it, from the count, before
// any triangle is made: the triangles, their copies and the oct-tree take many times
// the file's size.
quivex_error sampleMemoryRefusal(size_t triangles) {
  const std::string refusal = OctTree::memoryRefusal(triangles);
  // An empty text from memoryRefusal means the count is accepted and gives a default error
  // (ErrorNone).
  return refusal.empty() ? quivex_error() : quivex_error(ErrorMemoryAllocation, refusal);
}

template <class Import>
ThreeDSImportResult readAndImport(const std::string& path, Import import) {
  ThreeDSImportResult result;
  try {
    ThreeDSReader reader;
    result.error = reader.read(path);
    result.warning = reader.warning();
    // On a read error import never runs, but the warning taken above is still returned along with
    // the error.
    if (result.error.code != ErrorNone) return result;
    import(reader, result);
  } catch (const std::bad_alloc&) {
    result.error = quivex_error(ErrorMemoryAllocation, "There is not enough memory to import the 3DS file.");
  } catch (const std::exception& failure) {
    // The dialogs' commands must never let an exception out.
    result.error = quivex_error(ErrorGeneric, std::string("The 3DS file could not be imported: ") + failure.what());
  }
  return result;
}

}  // namespace

std::vector<std::string> addThreeDSObjects(const ThreeDSReader& reader, quivex_sample& sample) {
  std::vector<std::string> names;
  int32_t material = 0;
  for (const ThreeDSObject& object : reader.objects()) {
    auto* mesh = new MeshObject();
    sample.addObject(mesh);
    mesh->triangles.reserve(object.faces.size());
    for (const ThreeDSFace& face : object.faces) mesh->triangles.push_back(faceTriangle(object, face));
    // An object without faces keeps the material the previous one left.
    if (!object.faces.empty()) material = object.faces.back().material;
    const std::string* name = materialName(reader, material);
    mesh->name = name ? *name : std::string();
    mesh->regionName = mesh->name;
    names.push_back(mesh->name);
  }
  return names;
}

ThreeDSImportResult importThreeDSObjects(const std::string& path, quivex_sample& sample) {
  return readAndImport(path, [&sample](const ThreeDSReader& reader, ThreeDSImportResult& result) {
    // The sample's planned triangles are added to the file's, since the new objects join what is
    // already there.
    result.error = sampleMemoryRefusal(sample.plannedTriangleCount() + faceCount(reader));
    if (result.error.code != ErrorNone) return;
    // Built on a copy so that running out of memory half-way leaves the sample whole.
    quivex_sample working(sample);
    result.addedNames = addThreeDSObjects(reader, working);
    // Assigned only after every object was built, so a throw in addThreeDSObjects leaves the
    // caller's sample as it was.
    sample = working;
  });
}

ThreeDSImportResult importThreeDSLayers(const std::string& path, const std::vector<quivex_sample::Color>& palette,
                                        quivex_sample& sample, OptionsDistributions& distributions) {
  return readAndImport(path, [&](const ThreeDSReader& reader, ThreeDSImportResult& result) {
    // replaceSampleByThreeDS overwrites the whole result, so the warning readAndImport stored is
    // kept aside and put back.
    const std::string warning = result.warning;
    result = replaceSampleByThreeDS(reader, palette, sample, distributions);
    result.warning = warning;
  });
}

ThreeDSImportResult replaceSampleByThreeDS(const ThreeDSReader& reader,
                                           const std::vector<quivex_sample::Color>& palette, quivex_sample& sample,
                                           OptionsDistributions& distributions) {
  ThreeDSImportResult result;
  result.warning = reader.warning();
  // Only the file's faces count here, because the old sample's triangles are replaced, not kept.
  result.error = sampleMemoryRefusal(faceCount(reader));
  if (result.error.code != ErrorNone) return result;
  std::vector<CTriangle> triangles;
  triangles.reserve(faceCount(reader));
  for (const ThreeDSObject& object : reader.objects())
    for (const ThreeDSFace& face : object.faces) {
      CTriangle t = faceTriangle(object, face);
      // Material 3, for example, gives side A region 6 and side B region 7.
      t.regionIdA = 2 * face.material;
      t.regionIdB = 2 * face.material + 1;
      triangles.push_back(t);
    }
  if (triangles.empty()) {
    result.error = quivex_error(ErrorGeneric, "The 3DS file holds no faces: nothing was imported.");
    return result;
  }
  // The box as read, z not negated.
  const Vector3 boxMax(reader.boxMax()[0], reader.boxMax()[1], reader.boxMax()[2]);
  const Vector3 boxMin(reader.boxMin()[0], reader.boxMin()[1], reader.boxMin()[2]);
  // The largest side of the read box; a box from (0, 0, 0) to (4, 2, 1) gives 4. It sizes the
  // oct-tree and the energy grid.
  const double extent =
      std::max({std::fabs(boxMax.x - boxMin.x), std::fabs(boxMax.y - boxMin.y), std::fabs(boxMax.z - boxMin.z)});
  // Written as !(extent > 0) so that a NaN is refused as well. A flat mesh passes, since only the
  // largest side must be positive; all-coincident vertices give 0 and are refused.
  if (!(extent > 0.0)) {
    result.error = quivex_error(ErrorGeneric, "The 3DS file's mesh has no extent: nothing was imported.");
    return result;
  }

  // What clear() would keep of the old sample, and nothing else.
  quivex_sample fresh;
  fresh.substrate = sample.substrate;
  fresh.substrate.polygons.clear();
  fresh.hasSubstrate = sample.hasSubstrate;
  fresh.reservedSetting = sample.reservedSetting;
  fresh.tilt = sample.tilt;
  fresh.rotation = sample.rotation;

  // The tree is built with 2.1 times the extent, so 8.4 for an extent of 4.
  fresh.tree->build(2.1 * extent, triangles);
  fresh.tree->setExtent(boxMin, boxMax);

  std::vector<CTriangle*> stored;
  fresh.tree->getTriangles(stored);
  // Each region id met on a stored triangle gets one Region_Info, made only when findRegion does
  // not yet find it. Many triangles of one material therefore share a single pair of regions.
  for (const CTriangle* t : stored) {
    const bool missingA = !fresh.findRegion(t->regionIdA);
    if (!fresh.findRegion(t->regionIdB)) fresh.regions[t->regionIdB].reset(makeLayerRegion(reader, t->regionIdB));
    if (missingA) fresh.regions[t->regionIdA].reset(makeLayerRegion(reader, t->regionIdA));
  }
  // Colours follow the regions' iteration order: the k-th region takes palette[k]. Once the
  // palette runs out, each channel is a random value from 0 to 0.9999.
  size_t k = 0;
  for (auto& entry : fresh.regions) {
    double* color = entry.second->color;
    for (int c = 0; c < 3; ++c)
      // Display colours only: the C library's generator, never the simulation's.
      color[c] = k < palette.size() ? palette[k][c] : (std::rand() % 10000) / 10000.0;
    ++k;
  }
  fresh.linkTriangleRegions();

  // Built on a copy and assigned after the sample, so distributions changes only when the import
  // reaches its end.
  OptionsDistributions newDistributions = distributions;
  newDistributions.gridCentre[0] = 0.0;
  newDistributions.gridCentre[1] = 0.0;
  // Extent 4 gives grid centre (0, 0, -2) and a cartesian size of 4 on every axis.
  newDistributions.gridCentre[2] = -extent / 2.0;
  for (double& size : newDistributions.cartesianSize) size = extent;

  sample = fresh;
  distributions = newDistributions;
  const Vector3 centre = (boxMin + boxMax) * 0.5;
  // The box was stored without the z flip, so its centre's z is negated to match the triangles. A
  // box z from 1 to 3 gives a target z of -2.
  result.viewTarget = Vector3(centre.x, centre.y, -centre.z);
  // Read from the new sample's tree, after the assignment above.
  result.viewExtent = sample.tree->size();
  return result;
}
