// The two 3DS imports: mesh objects added to a sample, and a whole sample of
// material regions; what they build, what they leave alone when the file fails, and
// an imported cube that scatters electrons like the bulk material it stands for.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "Dialogs/ThreeDSFixture.h"
#include "Dialogs/ThreeDSImport.h"
#include "Options/OptionsDistributions.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/MeshObject.h"
#include "Simulation/TrajectoryScene.h"
#include "Sample/OctTree.h"
#include "support/MemoryCeiling.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

// Initialized when the test program loads, so useTestProgramDirectory is called before any test
// here runs.
static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

using namespace threeds;

// Writes the bytes in binary mode so no newline translation alters them; the temporary stream is
// closed at the end of the statement, before the path is returned.
std::string writeFile(const TempDir& folder, const std::string& bytes, const std::string& fileName = "in.3ds") {
  const std::string path = folder.file(fileName);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Walks the sample's objects in iteration order; the dynamic_cast to a reference throws
// std::bad_cast when the object at that position is not a MeshObject.
const MeshObject& meshAt(const quivex_sample& sample, size_t position) {
  auto it = sample.objects.begin();
  std::advance(it, position);
  return dynamic_cast<const MeshObject&>(*it->second);
}

// Twenty colours sliding from blue to red: k = 5 gives (0.25, 0.5, 0.75). Regions take them in
// order, and the random-colour test relies on there being exactly 20.
std::vector<quivex_sample::Color> palette() {
  std::vector<quivex_sample::Color> colors;
  for (int k = 0; k < 20; ++k) colors.push_back({k / 20.0, 0.5, 1.0 - k / 20.0});
  return colors;
}

TEST(ThreeDSImport, ObjectsBecomeMeshesNamedAfterTheirLastFacesMaterial) {
  TempDir folder;
  const std::vector<Vertex> square = {{0, 0, 1}, {2, 0, 1}, {0, 3, 1}, {2, 3, 1}};
  // Face 0 is in no group and face 1 is grouped under Au, the second material.
  const std::string twoFaces = vertexList(square) + faceList({{0, 1, 2}, {1, 3, 2}}, faceMaterial("Au", {1}));
  const std::string noFaces = vertexList(square);
  // Materials Si and Au get indices 0 and 1; object c's single face is in no group, so it falls to
  // material 0.
  const std::string bytes = file(material("Si") + material("Au") + object("a", twoFaces) + object("b", noFaces) +
                                 object("c", vertexList(square) + faceList({{0, 1, 2}})));
  quivex_sample sample;
  // The box added first must stay first and untouched; the imported meshes are added after it.
  auto* existing = new Box();
  sample.addObject(existing);
  const ThreeDSImportResult result = importThreeDSObjects(writeFile(folder, bytes), sample);
  ASSERT_EQ(result.error.code, ErrorNone) << result.error.detail;
  // An object without faces keeps the material the one before left; a face no group
  // names has material 0, Si.
  EXPECT_EQ(result.addedNames, (std::vector<std::string>{"Au", "Au", "Si"}));
  ASSERT_EQ(sample.objects.size(), 4u);
  EXPECT_EQ(sample.objects.begin()->second->type, SampleObjectTypeBox);
  const MeshObject& a = meshAt(sample, 1);
  EXPECT_EQ(a.type, SampleObjectTypeMesh);
  EXPECT_EQ(a.regionName, "Au");
  // Meshes come in a neutral grey whatever their material.
  EXPECT_EQ(a.color, Vector3(0.7, 0.7, 0.7));
  ASSERT_EQ(a.triangles.size(), 2u);
  // (x, y, -z), the normal from that vertex order.
  EXPECT_EQ(a.triangles[1].p0, Vector3(2, 0, -1));
  EXPECT_EQ(a.triangles[1].p1, Vector3(2, 3, -1));
  // The cross product of p1 - p0 = (0, 3, 0) and p2 - p0 = (-2, 3, 0) is (0, 0, 6), normalized to
  // (0, 0, 1).
  EXPECT_EQ(a.triangles[1].normal, Vector3(0, 0, 1));
  EXPECT_EQ(a.triangles[1].regionIdA, 0);
  // Object b had no faces chunk, so its mesh is added with no triangles.
  EXPECT_TRUE(meshAt(sample, 2).triangles.empty());

  // Without materials every mesh is named "".
  quivex_sample plain;
  // The sample starts empty, so the first imported mesh sits at position 0.
  const ThreeDSImportResult unnamed = importThreeDSObjects(writeFile(folder, file(cube(1.0f) + cube(2.0f))), plain);
  EXPECT_EQ(unnamed.addedNames, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(meshAt(plain, 0).name, "");
  EXPECT_EQ(meshAt(plain, 0).regionName, "");
}

// Serializes sample and distribution options into one string so a whole state can be compared byte
// for byte before and after an import.
std::string bytesOf(quivex_sample& sample, const OptionsDistributions& distributions) {
  std::ostringstream out;
  sample.write(out);
  distributions.write(out);
  return out.str();
}

TEST(ThreeDSImport, FailedImportsLeaveSampleAndOptionsAsTheyWere) {
  TempDir folder;
  quivex_sample sample;
  sample.hasSubstrate = 1;
  sample.addObject(new Box());
  sample.generateRegions();
  OptionsDistributions distributions;
  const std::string before = bytesOf(sample, distributions);
  // A valid file with its last three bytes cut off, so a chunk runs past the end.
  std::string damaged = file(cube(1.0f));
  damaged.resize(damaged.size() - 3);
  struct Case {
    const char* what;
    std::string path;
    int32_t code;
    size_t fitting = 0;  // triangles that fit in memory; 0: the system's figure
  };
  const Case cases[] = {
      {"not a 3DS file", writeFile(folder, "%SIMULATION% something else entirely", "text.3ds"), ErrorInvalidStream},
      {"damaged", writeFile(folder, damaged, "cut.3ds"), ErrorInvalidStream},
      {"missing", folder.file("missing.3ds"), ErrorFileOpen},
      {"no faces", writeFile(folder, file(object("o", vertexList({{0, 0, 0}, {1, 1, 1}}))), "nofaces.3ds"),
       ErrorGeneric},
      {"no extent", writeFile(folder, file(object("o", vertexList({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}) +
                                                       faceList({{0, 1, 2}}))),
                              "flat.3ds"),
       ErrorGeneric},
      // Judged from its 24 faces before any triangle is made.
      {"too large for memory", writeFile(folder, file(cube(1.0f) + cube(1.0f, "", 5.0f)), "cubes.3ds"),
       ErrorMemoryAllocation, 20},
  };
  for (const Case& c : cases) {
    // With fitting set, the memory ceiling is what 20 triangles need in the tree, below the 24
    // faces of the two cubes; 0 keeps the system's figure.
    const MemoryCeiling ceiling(c.fitting ? OctTree::estimatedBytes(c.fitting) : 0);
    // The layers import is tried on every case, then the object import on those it can also fail.
    const ThreeDSImportResult layers = importThreeDSLayers(c.path, palette(), sample, distributions);
    EXPECT_EQ(layers.error.code, c.code) << c.what;
    EXPECT_FALSE(layers.error.detail.empty()) << c.what;
    // A refused import must leave the serialized state identical, so nothing may be changed before
    // the checks that refuse it.
    EXPECT_EQ(bytesOf(sample, distributions), before) << c.what;
    if (c.code == ErrorGeneric) continue;  // a readable file without faces adds empty meshes
    const ThreeDSImportResult objects = importThreeDSObjects(c.path, sample);
    EXPECT_EQ(objects.error.code, c.code) << c.what;
    EXPECT_TRUE(objects.addedNames.empty()) << c.what;
    EXPECT_EQ(bytesOf(sample, distributions), before) << c.what;
    if (!c.fitting) continue;
    // The layers import replaces the sample, so only the file's 24 triangles are counted.
    EXPECT_EQ(layers.error.detail, OctTree::memoryRefusal(24));
    // The object import adds to the sample, so its refusal counts the triangles the sample already
    // plans plus the file's 24.
    EXPECT_EQ(objects.error.detail, OctTree::memoryRefusal(sample.plannedTriangleCount() + 24));
  }
}

TEST(ThreeDSImport, LayersGetTwoRegionsPerMaterialAndATreeSizedToTheMesh) {
  TempDir folder;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int32_t> ids;
    std::vector<std::string> names;
  };
  // The cube spans x -5..5, y 0..10 and z 2..12. With Si at 0 and Au at 1 and no face in Si, only
  // Au's pair exists: 1 * 2 = 2 Inside and 3 Outside; without materials the pair is 0 and 1.
  const Case cases[] = {
      {"Si, Au, every face in Au", file(material("Si") + material("Au") + cube(10.0f, "Au", -5.0f, 0.0f, 2.0f)),
       {2, 3}, {"Au Inside", "Au Outside"}},
      {"no materials", file(cube(10.0f, "", -5.0f, 0.0f, 2.0f)), {0, 1}, {"sample->Regions 0", "sample->Regions 1"}},
  };
  for (const Case& c : cases) {
    quivex_sample sample;
    // Tilt, the first cartesian division count and a box are planted to see what the import keeps:
    // tilt and divisions stay, the box goes.
    sample.tilt = 12.0;
    sample.addObject(new Box());
    OptionsDistributions distributions;
    distributions.cartesianDivisions[0] = 7;
    const ThreeDSImportResult result = importThreeDSLayers(writeFile(folder, c.bytes), palette(), sample, distributions);
    ASSERT_EQ(result.error.code, ErrorNone) << c.what << ": " << result.error.detail;
    EXPECT_TRUE(sample.objects.empty()) << c.what;
    EXPECT_EQ(sample.tilt, 12.0) << c.what;
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    // regions iterates in id order, so ids and names compare as ordered lists.
    for (const auto& entry : sample.regions) {
      ids.push_back(entry.first);
      names.push_back(entry.second->name);
      EXPECT_EQ(entry.second->regionId, entry.first) << c.what;
    }
    EXPECT_EQ(ids, c.ids) << c.what;
    EXPECT_EQ(names, c.names) << c.what;

    // b = 10: energy box centred at (0, 0, -5) of size 10, tree 21 with 40 levels.
    EXPECT_EQ(distributions.gridCentre[2], -5.0) << c.what;
    EXPECT_EQ(distributions.cartesianSize[0], 10.0) << c.what;
    EXPECT_EQ(distributions.cartesianSize[2], 10.0) << c.what;
    EXPECT_EQ(distributions.cartesianDivisions[0], 7) << c.what;
    EXPECT_DOUBLE_EQ(sample.tree->size(), 21.0) << c.what;
    EXPECT_EQ(sample.tree->maxLevels(), 40) << c.what;
    // The tree's bounds as the file has them; its triangles at (x, y, -z).
    EXPECT_EQ(sample.tree->extentMin(), Vector3(-5, 0, 2)) << c.what;
    EXPECT_EQ(sample.tree->extentMax(), Vector3(5, 10, 12)) << c.what;
    std::vector<CTriangle*> triangles;
    sample.tree->getTriangles(triangles);
    ASSERT_EQ(triangles.size(), 12u) << c.what;
    for (const CTriangle* t : triangles) {
      // With z negated the cube's z runs from -12 to -2, so every vertex, p0 included, is at or
      // below -2.
      EXPECT_LE(t->p0.z, -2.0) << c.what;
      // Side A of every triangle is the first region of the pair and side B points to the second.
      EXPECT_EQ(t->regionIdA, c.ids[0]) << c.what;
      EXPECT_EQ(t->regionB, sample.findRegion(c.ids[1])) << c.what;
    }
    // The view target is the box centre in the mesh's axes: ((-5 + 5) / 2, (0 + 10) / 2, -(2 + 12)
    // / 2) = (0, 5, -7).
    EXPECT_EQ(result.viewTarget, Vector3(0, 5, -7)) << c.what;
    EXPECT_DOUBLE_EQ(result.viewExtent, 21.0) << c.what;
  }
}

TEST(ThreeDSImport, RegionsBeyondThePaletteTakeRandomColours) {
  // Eleven materials, one face each: 22 regions.
  std::string materials, groups;
  std::vector<Face> faces;
  // Face m is put in the group of material M m, so every material has one face and gets its own
  // pair of regions.
  for (uint16_t m = 0; m < 11; ++m) {
    materials += material("M" + std::to_string(m));
    faces.push_back({0, 1, 2});
    groups += faceMaterial("M" + std::to_string(m), {m});
  }
  // Reads from memory and calls replaceSampleByThreeDS directly, without a file.
  ThreeDSReader reader;
  ASSERT_EQ(reader.readBytes(file(materials + object("o", vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                                               faceList(faces, groups))))
                .code,
            ErrorNone);
  quivex_sample sample;
  OptionsDistributions distributions;
  ASSERT_EQ(replaceSampleByThreeDS(reader, palette(), sample, distributions).error.code, ErrorNone);
  ASSERT_EQ(sample.getRegionCount(), 22u);
  // Region 21 is the Outside region of material 10: 10 * 2 + 1.
  EXPECT_EQ(sample.getRegion(21).name, "M10 Outside");
  for (size_t k = 0; k < 22; ++k)
    for (int c = 0; c < 3; ++c) {
      const double value = sample.getRegion(k).color[c];
      // The first 20 regions take the palette in order.
      if (k < 20) {
        EXPECT_EQ(value, palette()[k][c]) << k;
      } else {
        EXPECT_GE(value, 0.0);
        EXPECT_LT(value, 1.0);
        // Random colours fall in [0, 1) on a grid of 1/10000: value * 10000 must be a whole number
        // within 1e-6.
        EXPECT_NEAR(value * 10000.0, std::round(value * 10000.0), 1e-6) << k;
      }
    }
}

// Backscatter coefficient at normal incidence from a fit of measurements over 5..50 keV.
double measuredBackscatter(double Z) { return -0.0254 + 0.016 * Z - 1.86e-4 * Z * Z + 8.3e-7 * Z * Z * Z; }

// Every scene is configured with the same seed, 4242, and each electron starts at z = -1 heading
// along +z at 20; the result is the fraction of trajectories flagged as backscattered.
double backscatterOf(trajtest::Scene& scene, int electrons) {
  TrajectoryContext& context = scene.configure(4242);
  int backscattered = 0;
  for (int n = 0; n < electrons; ++n) {
    auto electron = trajtest::Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 20.0);
    runTrajectory(context, nullptr, *electron, nullptr);
    if (electron->flags & TrajectoryBackscattered) ++backscattered;
  }
  return static_cast<double>(backscattered) / electrons;
}

TEST(ThreeDSImport, ImportedGoldCubeBackscattersLikeBulkGold) {
  TempDir folder;
  // A 20 um cube whose top face is the plane z = 0 once z is negated: far beyond the
  // range of 20 keV electrons in gold, so it must scatter as bulk gold does.
  const std::string path =
      writeFile(folder, file(material("Au") + cube(20000.0f, "Au", -10000.0f, -10000.0f, -20000.0f)));
  trajtest::Scene cube;
  const ThreeDSImportResult result = importThreeDSObjects(path, cube.sample);
  ASSERT_EQ(result.error.code, ErrorNone) << result.error.detail;
  // The import added a mesh only; generateRegions makes the regions, and region 1 is expected to
  // be the gold inside.
  ASSERT_EQ(cube.sample.generateRegions().code, ErrorNone);
  Region_Info* gold = cube.sample.findRegion(1);
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(gold->name, "Au Inside");
  // Composition and region parameters are set here as for any sample region, once the regions
  // exist.
  gold->setComposition("Au");
  cube.sample.computeRegionParameters(cube.options.physicModel);

  trajtest::Scene bulk;
  // The reference: the bulk sample built by buildBulk with gold as its material.
  trajtest::buildBulk(bulk, "Au", 50000.0, 1);

  const int electrons = 2000;
  const double fromCube = backscatterOf(cube, electrons);
  const double fromBulk = backscatterOf(bulk, electrons);
  // For Z = 79 the fit gives -0.0254 + 1.264 - 1.1608 + 0.4092 = 0.487.
  const double expected = measuredBackscatter(79);
  // Binomial standard error of a fraction over 2000 electrons: sqrt(0.487 * 0.513 / 2000) =
  // 0.0112.
  const double standardError = std::sqrt(expected * (1.0 - expected) / electrons);
  std::printf("imported cube eta %.4f, bulk %.4f, measured %.3f\n", fromCube, fromBulk, expected);
  // The difference of two independent estimates has sqrt(2) times the error of one: 4 * 1.414 *
  // 0.0112 = 0.063.
  EXPECT_NEAR(fromCube, fromBulk, 4.0 * std::sqrt(2.0) * standardError);
  // Screened Rutherford scattering underestimates large angles for heavy elements.
  EXPECT_NEAR(fromCube, expected, 4.0 * standardError + 0.10);
}

}  // namespace
