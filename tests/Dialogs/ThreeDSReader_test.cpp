// The 3DS chunk reader over files made byte by byte: what it keeps of objects, faces
// and materials, and how it refuses damaged files.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "Dialogs/ThreeDSFixture.h"
#include "Dialogs/ThreeDSReader.h"
#include "support/TempDir.h"

namespace {

using namespace threeds;

// A right triangle in the z = 0 plane, for objects that need a valid mesh.
const std::vector<Vertex> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// EXPECT rather than ASSERT: a failed read is reported and the reader is still returned, so the
// calling test goes on.
ThreeDSReader readOk(const std::string& bytes) {
  ThreeDSReader reader;
  const quivex_error error = reader.readBytes(bytes);
  EXPECT_EQ(error.code, ErrorNone) << error.detail;
  EXPECT_TRUE(reader.isLoaded());
  return reader;
}

// Lists each face's material index in face order.
std::vector<int32_t> faceMaterials(const ThreeDSObject& object) {
  std::vector<int32_t> list;
  for (const ThreeDSFace& f : object.faces) list.push_back(f.material);
  return list;
}

TEST(ThreeDSReader, ReadsObjectsFacesAndMaterialsInFileOrder) {
  // Si and Au are materials 0 and 1; faces 0 and 2 are grouped under Au and face 1 under Si,
  // giving {1, 0, 1}; a plain cube follows as the second object.
  const std::string bytes =
      file(material("Si") + material("Au") +
           object("first", vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) +
                               faceList({{0, 1, 2}, {0, 1, 3}, {0, 2, 3}},
                                        faceMaterial("Au", {0, 2}) + faceMaterial("Si", {1}))) +
           cube(2.0f));
  const ThreeDSReader reader = readOk(bytes);
  EXPECT_TRUE(reader.warning().empty());
  ASSERT_EQ(reader.materialCount(), 2u);
  EXPECT_EQ(reader.materials()[0].name, "Si");
  EXPECT_EQ(reader.materials()[1].name, "Au");
  ASSERT_EQ(reader.objectCount(), 2u);
  const ThreeDSObject& first = reader.objects()[0];
  ASSERT_EQ(first.vertices.size(), 4u);
  EXPECT_EQ(first.vertices[3], (Vertex{0, 0, 1}));
  ASSERT_EQ(first.faces.size(), 3u);
  EXPECT_EQ(first.faces[1].a, 0u);
  EXPECT_EQ(first.faces[1].b, 1u);
  EXPECT_EQ(first.faces[1].c, 3u);
  EXPECT_EQ(faceMaterials(first), (std::vector<int32_t>{1, 0, 1}));
  // The object takes the last material named in its groups.
  EXPECT_EQ(first.material, 0);
  EXPECT_EQ(reader.objects()[1].faces.size(), 12u);
  // The box covers every object's vertices: the first object reaches 1 and the cube reaches 2 on
  // each axis.
  EXPECT_EQ(reader.boxMax(), (std::array<float, 3>{2, 2, 2}));
  EXPECT_EQ(reader.boxMin(), (std::array<float, 3>{0, 0, 0}));
}

TEST(ThreeDSReader, MaterialRules) {
  const std::vector<Face> faces = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}};
  struct Case {
    const char* what;
    std::string materials;
    std::string groups;
    std::vector<int32_t> expected;
    int32_t objectMaterial;
  };
  // Each file also has an Au material after the object, which no case counts. In the second case
  // Cu is no material, so faces 1 and 2 keep index 1 from the Au group before it.
  const Case cases[] = {
      {"no materials", "", "", {0, 0, 0}, 0},
      {"group naming no material keeps the previous index", material("Si") + material("Au"),
       faceMaterial("Au", {0}) + faceMaterial("Cu", {1, 2}), {1, 1, 1}, 1},
      {"the last of equal names wins", material("Au") + material("Au"), faceMaterial("Au", {2}), {0, 0, 1}, 1},
      {"only materials read before the object count", "", faceMaterial("Au", {0}), {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    const std::string objectPart = object("o", vertexList(kTriangle) + faceList(faces, c.groups));
    const ThreeDSReader reader = readOk(file(c.materials + objectPart + material("Au")));
    ASSERT_EQ(reader.objectCount(), 1u) << c.what;
    EXPECT_EQ(faceMaterials(reader.objects()[0]), c.expected) << c.what;
    EXPECT_EQ(reader.objects()[0].material, c.objectMaterial) << c.what;
  }
}

TEST(ThreeDSReader, LongMaterialNamesAreCutAndTheRestSkipped) {
  const std::string longName(300, 'm');
  // The material name is 300 bytes; the cube's group uses its first 255 bytes, where the reader
  // cuts.
  const ThreeDSReader reader = readOk(file(material(longName) + cube(1.0f, longName.substr(0, 255))));
  ASSERT_EQ(reader.materialCount(), 1u);
  EXPECT_EQ(reader.materials()[0].name, longName.substr(0, 255));
  // A group naming the same long material matches the cut name.
  EXPECT_EQ(reader.objects()[0].faces[0].material, 0);
  // A group naming the full 300 bytes is cut the same way and matches too.
  const ThreeDSReader named = readOk(file(material(longName) + cube(1.0f, longName)));
  EXPECT_EQ(named.objects()[0].material, 0);
}

TEST(ThreeDSReader, BoxOfNegativeVerticesIsNotClampedAtZero) {
  const ThreeDSReader reader = readOk(file(cube(1.0f, "", -5.0f, -7.0f, -9.0f)));
  EXPECT_EQ(reader.boxMax(), (std::array<float, 3>{-4, -6, -8}));
  EXPECT_EQ(reader.boxMin(), (std::array<float, 3>{-5, -7, -9}));
  // Before any read the box is inverted, max at lowest() and min at max(), so the first vertex
  // sets both.
  ThreeDSReader empty;
  EXPECT_EQ(empty.boxMax()[0], std::numeric_limits<float>::lowest());
  EXPECT_EQ(empty.boxMin()[0], std::numeric_limits<float>::max());
}

TEST(ThreeDSReader, VersionAboveThreeWarnsAndStillLoads) {
  const ThreeDSReader reader = readOk(file(cube(1.0f), 4));
  EXPECT_EQ(reader.warning(), "This 3DS file is over version 3 so it may load incorrectly");
  EXPECT_STREQ(ThreeDSReader::kWarningCaption, "Warning");
  EXPECT_EQ(reader.objectCount(), 1u);
}

TEST(ThreeDSReader, EndsOfReading) {
  // A file that ends right after its last object adds no empty object; a chunk id 0
  // ends the contents; bytes after the main chunk are not read.
  EXPECT_EQ(readOk(file(cube(1.0f))).objectCount(), 1u);
  // Inside the editor chunk: a cube, a header with id 0 and length 6, then a second cube that must
  // not be read.
  const std::string stopped = chunk(0x4D4D, chunk(0x3D3D, cube(1.0f) + u16(0) + u32(6) + cube(1.0f)));
  EXPECT_EQ(readOk(stopped).objectCount(), 1u);
  EXPECT_EQ(readOk(file(cube(1.0f)) + "trailing").objectCount(), 1u);
  // An object with faces but no vertices chunk at all is refused below; one with
  // neither is kept empty.
  const ThreeDSReader bare = readOk(file(chunk(0x4000, name("empty"))));
  ASSERT_EQ(bare.objectCount(), 1u);
  EXPECT_TRUE(bare.objects()[0].faces.empty());
}

TEST(ThreeDSReader, NotAThreeDSFileLeavesTheReaderEmpty) {
  // Empty input, two bytes, and a valid editor chunk with no 0x4D4D main chunk around it are each
  // refused the same way.
  for (const std::string& bytes : {std::string(), std::string("MM"), chunk(0x3D3D, cube(1.0f))}) {
    ThreeDSReader reader;
    const quivex_error error = reader.readBytes(bytes);
    EXPECT_EQ(error.code, ErrorInvalidStream);
    EXPECT_EQ(error.detail, "This is not a 3DS file.");
    EXPECT_FALSE(reader.isLoaded());
    EXPECT_EQ(reader.objectCount(), 0u);
  }
}

TEST(ThreeDSReader, ReadDoesNothingOnceLoaded) {
  TempDir folder;
  const std::string path = folder.file("two.3ds");
  std::ofstream(path, std::ios::binary) << file(cube(1.0f) + cube(1.0f));
  ThreeDSReader reader = readOk(file(cube(1.0f)));
  // A loaded reader returns ErrorNone from read and keeps its one object instead of reading the
  // two-cube file.
  EXPECT_EQ(reader.read(path).code, ErrorNone);
  EXPECT_EQ(reader.objectCount(), 1u);
  ThreeDSReader fresh;
  EXPECT_EQ(fresh.read(path).code, ErrorNone);
  EXPECT_EQ(fresh.objectCount(), 2u);
  EXPECT_EQ(fresh.read(folder.file("missing.3ds")).code, ErrorNone);  // loaded: not even opened
  ThreeDSReader missing;
  EXPECT_EQ(missing.read(folder.file("missing.3ds")).code, ErrorFileOpen);
}

// Overwrites the uint32 at `at` (a chunk's length field is 2 bytes after its id).
std::string withU32(std::string bytes, size_t at, uint32_t value) {
  bytes.replace(at, 4, u32(value));
  return bytes;
}

TEST(ThreeDSReader, DamagedFilesAreRefusedWhole) {
  const std::string good = file(material("Au") + cube(1.0f, "Au"));
  // Where the first object chunk starts, to damage its parts.
  const size_t objectAt = good.find(u16(0x4000) + u32(static_cast<uint32_t>(cube(1.0f, "Au").size())));
  ASSERT_NE(objectAt, std::string::npos);
  const size_t vertexListAt = good.find(u16(0x4110), objectAt);
  const size_t faceListAt = good.find(u16(0x4120), objectAt);
  const size_t groupAt = good.find(u16(0x4130), objectAt);
  std::string nanVertex = good;
  // 6 bytes of header and 2 of vertex count: this is the first vertex's x.
  nanVertex.replace(vertexListAt + 8, 4, f32(std::numeric_limits<float>::quiet_NaN()));
  std::string faceIndex = good;
  // The first face's first index, after the header and face count, set to 8, one past the last
  // vertex.
  faceIndex.replace(faceListAt + 8, 2, u16(8));  // the cube has 8 vertices
  std::string groupIndex = good;
  // Header 6, "Au" with its zero 3, count 2: the group's first face index, set to 12, one past the
  // last face.
  groupIndex.replace(groupAt + 6 + 3 + 2, 2, u16(12));  // and 12 faces
  std::string vertexCount = good;
  // Claims 9 vertices while the chunk holds data for 8.
  vertexCount.replace(vertexListAt + 6, 2, u16(9));
  const std::string unterminated = file(chunk(0x4000, "no zero"));
  const std::string materialNoZero = file(chunk(0xAFFF, chunk(0xA000, std::string(300, 'm'))));

  struct Case {
    const char* what;
    std::string bytes;
  };
  // Offset 2 is the main chunk's length and objectAt + 2 the object's; lengths 3 and 0 are shorter
  // than the 6-byte header itself.
  const Case cases[] = {
      {"chunk length of 3", withU32(good, objectAt + 2, 3)},
      {"chunk length of 0", withU32(good, objectAt + 2, 0)},
      {"length past the end of the file", withU32(good, 2, static_cast<uint32_t>(good.size() + 1))},
      {"length past the parent chunk", withU32(good, objectAt + 2, static_cast<uint32_t>(good.size()))},
      {"face index equal to the vertex count", faceIndex},
      {"group index equal to the face count", groupIndex},
      {"vertex count larger than the chunk", vertexCount},
      {"object name without its zero", unterminated},
      {"300-byte material name without its zero", materialNoZero},
      {"file cut in half", good.substr(0, good.size() / 2)},
      {"file cut one byte short", good.substr(0, good.size() - 1)},
      {"NaN vertex", nanVertex},
      {"header cut short inside a chunk", file(cube(1.0f) + "abc")},
      {"version chunk without its number", chunk(0x4D4D, chunk(0x0002, "ab"))},
  };
  for (const Case& c : cases) {
    ThreeDSReader reader;
    // Each read must finish within a second, so damage that could loop or run long is caught as
    // well as refused.
    const auto start = std::chrono::steady_clock::now();
    const quivex_error error = reader.readBytes(c.bytes);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.what;
    EXPECT_EQ(error.code, ErrorInvalidStream) << c.what;
    // rfind at position 0 tests that the detail starts with the damaged-file prefix.
    EXPECT_EQ(error.detail.rfind("The 3DS file is damaged: ", 0), 0u) << c.what << ": " << error.detail;
    EXPECT_FALSE(reader.isLoaded()) << c.what;
    // Nothing read before the damage is kept: objects, materials and the box are as on a fresh
    // reader.
    EXPECT_EQ(reader.objectCount(), 0u) << c.what;
    EXPECT_EQ(reader.materialCount(), 0u) << c.what;
    EXPECT_EQ(reader.boxMax()[0], std::numeric_limits<float>::lowest()) << c.what;
  }
}

TEST(ThreeDSReader, DeeplyNestedChunksAreRefusedNotRecursedThrough) {
  std::string body = cube(1.0f);
  // 5000 levels of editor chunks around one cube; the read must end with an error instead of
  // descending level by level.
  for (int i = 0; i < 5000; ++i) body = chunk(0x3D3D, body);
  ThreeDSReader reader;
  EXPECT_EQ(reader.readBytes(chunk(0x4D4D, body)).code, ErrorInvalidStream);
}

// Seeds for the fuzzer (scripts/fuzz.sh 3ds). Runs only when QUIVEX_FUZZ_SEEDS names
// the folder to write them to.
TEST(ThreeDSReader, WriteFuzzSeeds) {
  const char* folder = std::getenv("QUIVEX_FUZZ_SEEDS");
  // Skipped, not failed, when the variable is unset.
  if (!folder) GTEST_SKIP() << "QUIVEX_FUZZ_SEEDS not set";
  // Seeds are written as seed_ followed by a name and .3ds in that folder.
  const std::string base = std::string(folder) + "/seed";
  std::ofstream(base + "_cube.3ds", std::ios::binary) << file(cube(1.0f));
  // Version 4 also seeds the warning path, and two materials with two cubes seed the material
  // matching.
  std::ofstream(base + "_materials.3ds", std::ios::binary)
      << file(material("Si") + material("Au") + cube(2.0f, "Au") + cube(1.0f, "Si", -3, -3, -3), 4);
  // Group Cu names no material, as in the material rules above.
  std::ofstream(base + "_groups.3ds", std::ios::binary)
      << file(material("Au") + object("o", vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) +
                                                 faceList({{0, 1, 2}, {0, 1, 3}}, faceMaterial("Au", {1}) +
                                                                                       faceMaterial("Cu", {0}))));
}

}  // namespace
