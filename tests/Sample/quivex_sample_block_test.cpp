// The sample block: round trips, older versions and damaged input.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "Sample/quivex_sample.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/MeshObject.h"
#include "SampleObjects/Sphere.h"
#include "SampleObjects/TruncatedPyramid.h"
#include "Base/StreamUtils.h"
#include "support/BlockBuilder.h"
#include "support/CapturedLog.h"

namespace {

// Writes the sample into a string. Tests compare these strings to decide whether two samples hold
// the same state, which is how the failure tests check that a target is unchanged. EXPECT is used
// rather than ASSERT because the helper returns a value.
std::string blockOf(quivex_sample& sample) {
  std::ostringstream out;
  EXPECT_EQ(sample.write(out).code, ErrorNone);
  return out.str();
}

// The code of a read, whether returned or thrown.
int32_t readCode(quivex_sample& sample, const std::string& bytes) {
  // Reads may report an error either by returning it or by throwing quivex_error. Catching here
  // lets callers compare a single code in both cases.
  std::istringstream in(bytes);
  try {
    return sample.read(in).code;
  } catch (const quivex_error& e) {
    return e.code;
  }
}

// Covers a substrate with an empty polygon, every object type, a removed id being reused, tilt, a
// merged region and compositions. The later findRegion calls dereference their results, so they
// rely on generateRegions having made regions 1 to 4 for this content.
void buildRichSample(quivex_sample& sample) {
  sample.hasSubstrate = 1;
  sample.reservedSetting = 33;
  sample.substrate.polygons.push_back({});
  sample.addObject(new Box());
  auto* sphere = new Sphere();
  sphere->translation = Vector3(20, 0, 30);
  sphere->divisionsTheta = 3;
  sample.addObject(sphere);
  auto* mesh = new MeshObject();
  mesh->triangles.emplace_back(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
  mesh->triangles.emplace_back(Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1));
  mesh->translation = Vector3(-30, 0, 0);
  sample.addObject(mesh);
  auto* pyramid = new TruncatedPyramid();
  pyramid->translation = Vector3(0, 40, 0);
  sample.addObject(pyramid);
  // Removing id 0 before adding another Box makes the round trip carry a reused id, not only ids
  // assigned in order.
  sample.removeObjects({0});
  sample.addObject(new Box());  // takes id 0 again
  sample.tilt = 30;
  sample.generateRegions();
  sample.mergeRegions(sample.findRegion(4), sample.findRegion(2));
  sample.findRegion(3)->setComposition("SiO2");
  sample.findRegion(1)->setComposition("Si");
}

// Byte equality of the second write shows that the reader and writer agree. The field checks that
// follow confirm the read sample really holds the source's values.
TEST(SampleBlock, WrittenReadAndWrittenAgainIsByteIdentical) {
  quivex_sample source;
  buildRichSample(source);
  const std::string first = blockOf(source);

  quivex_sample back;
  std::istringstream in(first);
  ASSERT_EQ(back.read(in).code, ErrorNone);
  EXPECT_EQ(blockOf(back), first);

  EXPECT_EQ(back.tilt, 30);
  EXPECT_EQ(back.reservedSetting, 33);
  EXPECT_EQ(back.hasSubstrate, 1);
  ASSERT_EQ(back.objects.size(), source.objects.size());
  // Both maps are walked in step. The size assertion above keeps b from running past its end.
  for (auto a = source.objects.begin(), b = back.objects.begin(); a != source.objects.end(); ++a, ++b) {
    EXPECT_EQ(a->first, b->first);
    EXPECT_EQ(a->second->name, b->second->name);
    EXPECT_EQ(typeid(*a->second), typeid(*b->second));
  }
  ASSERT_EQ(back.getRegionCount(), source.getRegionCount());
  for (const auto& entry : back.regions) {
    const Region_Info& original = *source.findRegion(entry.first);
    ASSERT_EQ(entry.second->objectSides.size(), original.objectSides.size());
    for (size_t i = 0; i < original.objectSides.size(); ++i) {
      const ObjectSide& read = entry.second->objectSides[i];
      const ObjectSide& kept = original.objectSides[i];
      EXPECT_EQ(read.side, kept.side);
      // The substrate is a member and not an entry in objects, so its sides are matched by
      // address. Sides of other objects are matched through their ids.
      if (kept.object == &source.substrate)
        EXPECT_EQ(read.object, &back.substrate);
      else
        EXPECT_EQ(back.findObjectId(read.object), source.findObjectId(kept.object));
    }
  }
  // Triangles are not compared position by position. Only the count must match, and each
  // triangle's region pointers must be the read sample's regions for its stored ids.
  std::vector<CTriangle*> triangles;
  back.tree->getTriangles(triangles);
  ASSERT_EQ(triangles.size(), source.tree->triangleCount());
  for (const CTriangle* t : triangles) {
    EXPECT_EQ(t->regionA, back.findRegion(t->regionIdA));
    EXPECT_EQ(t->regionB, back.findRegion(t->regionIdB));
    EXPECT_NE(t->regionA, nullptr);
  }
}

// The Box is never added to the sample, so the writer skips its side and logs once. The region
// read back keeps only the side that generateRegions made.
TEST(SampleBlock, SidesOfObjectsNotInTheSampleAreLeftOutAndLogged) {
  quivex_sample sample;
  sample.hasSubstrate = 1;
  sample.generateRegions();
  Box stranger;
  sample.findRegion(1)->objectSides.push_back({&stranger, 1});
  // The log capture starts before blockOf, so the message from the write is recorded.
  CapturedLog log;
  const std::string bytes = blockOf(sample);
  EXPECT_EQ(log.find(1, "not written").size(), 1u);
  quivex_sample back;
  ASSERT_EQ(readCode(back, bytes), ErrorNone);
  EXPECT_EQ(back.findRegion(1)->objectSides.size(), 1u);
}

// The record of a region as versions up to 30107002 wrote it: sides by name.
std::string namedSidesRegion(int32_t id, const std::string& name, const std::vector<std::string>& sides) {
  // Only the id, the name and the side names vary; every other field holds the same fixed value
  // for each region. A side is named as an object name followed by Inside or Outside, and the
  // reader must turn that back into an object and a side number.
  BlockBuilder b;
  b.i32(30107002).tag("*regionSDATA").f64(60.0).i32(0).f64(2.5).f64(4.5).f64(0).i32(id);
  b.i32(0).i32(0).i32(0).i32(1).str(name).i32(static_cast<int32_t>(sides.size()));
  for (const std::string& side : sides) b.str(side);
  b.f64(0.5).f64(0.1).f64(0.2).f64(0.3).str("");
  return b.bytes();
}

// Writes the name, a fixed string and four vectors. Only the translation varies, and the legacy
// test checks it.
std::string baseFields(const std::string& name, const Vector3& translation) {
  BlockBuilder b;
  b.str(name).str("Undefined");
  for (const Vector3& v : {translation, Vector3(), Vector3(1, 1, 1), Vector3(0, 0, 1)}) b.f64(v.x).f64(v.y).f64(v.z);
  return b.bytes();
}

// The version to write in the header, and whether a *MAC tag comes before *SAMPLEDATA.
struct LegacyLayout {
  int32_t version;
  bool mac;
};

std::string legacyBlock(const LegacyLayout& layout) {
  // From 30200002 on, each object record is followed by its stored id (4 and 9 below). Blocks from
  // earlier versions expect ids 0 and 1 in read order.
  const bool ids = layout.version >= 30200002;
  std::ostringstream substrateRecord;
  // The substrate record comes from the current writer with a non-default scale, so the test can
  // check that the scale is read back.
  Substrate substrate;
  substrate.scale = Vector3(400, 400, 400);
  substrate.write(substrateRecord);

  BlockBuilder b;
  // The reader has to search for the header tag, so leading text must be passed over.
  b.raw("anything before the block is skipped");
  b.tag("*QUIVEXSAMPLE").i32(layout.version);
  b.tag("*SUBSTRATE").i32(1).raw(substrateRecord.str());
  b.tag("*SAMPLEOBJECTS").i32(2);
  // A pyramid without the marker: read as 30104080, so a corner list comes first.
  b.i32(SampleObjectTypeTruncatedPyramid).raw(baseFields("Pyr_7", Vector3(1, 2, 3))).raw(std::string(192, '\x55'));
  // The fields after the corner list. The test checks lengthX against 3 and angleD against 90.
  for (double value : {3.0, 4.0, 5.0, 80.0, 90.0, 80.0, 90.0}) b.f64(value);
  if (ids) b.i32(4);
  // The type value 42 followed by %SMPLOBJ and its own version must load as a plain SampleObject
  // named Odd.
  b.i32(42).tag("%SMPLOBJ").i32(30105004).raw(baseFields("Odd", Vector3()));
  if (ids) b.i32(9);
  // The cases show that 30107000 fails without this tag, while 30107001 and later versions load
  // without it.
  if (layout.mac) b.tag("*MAC").i32(5);
  b.tag("*SAMPLEDATA").i32(21);
  // Tilt fields exist only from 30108002 on, so earlier cases expect tilt 0.
  if (layout.version >= 30108002) b.f64(30).f64(15);
  b.i32(0);
  // Two regions with ids 1 and 3; there are no triangles, so the regions are resolved by side name
  // only.
  b.tag("*REGIONDATA").i32(2);
  b.raw(namedSidesRegion(1, "Ground", {"Substrate Inside"}));
  b.raw(namedSidesRegion(3, "Pyramid", {"Pyr_7 Inside", "Pyr_7 Outside"}));
  return b.bytes();
}

TEST(SampleBlock, OlderVersionsLoadAsStored) {
  const struct {
    LegacyLayout layout;
    int32_t code;
    std::vector<int32_t> ids;
    double tilt;
  } cases[] = {
      {{30107000, true}, ErrorNone, {0, 1}, 0},   {{30107000, false}, ErrorTagNotFound, {}, 0},
      {{3010301, true}, ErrorNone, {0, 1}, 0},    {{30107001, false}, ErrorNone, {0, 1}, 0},
      {{30108001, false}, ErrorNone, {0, 1}, 0},  {{30108002, false}, ErrorNone, {0, 1}, 30},
      {{30200002, false}, ErrorNone, {4, 9}, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.layout.version << (c.layout.mac ? " with" : " without")
                                    << " *MAC");
    quivex_sample sample;
    sample.tilt = 12;  // a read replaces the whole sample
    // Failing cases stop here. Every other case must load the same objects and regions, with only
    // the ids and tilt varying by version.
    ASSERT_EQ(readCode(sample, legacyBlock(c.layout)), c.code);
    if (c.code != ErrorNone) continue;
    std::vector<int32_t> ids;
    for (const auto& entry : sample.objects) ids.push_back(entry.first);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(sample.tilt, c.tilt);
    EXPECT_EQ(sample.reservedSetting, 21);
    EXPECT_EQ(sample.substrate.scale, Vector3(400, 400, 400));

    // c.ids[0] is the pyramid's id: 0 when assigned, 4 when stored.
    auto* pyramid = dynamic_cast<TruncatedPyramid*>(sample.getObject(c.ids[0]));
    ASSERT_NE(pyramid, nullptr);
    EXPECT_EQ(pyramid->name, "Pyr_7");  // stored names are kept
    EXPECT_EQ(pyramid->translation, Vector3(1, 2, 3));
    EXPECT_EQ(pyramid->lengthX, 3);
    EXPECT_EQ(pyramid->angleD, 90);
    SampleObject* odd = sample.getObject(c.ids[1]);
    EXPECT_EQ(typeid(*odd), typeid(SampleObject));
    EXPECT_EQ(odd->name, "Odd");

    EXPECT_EQ(sample.tree->triangleCount(), 0u);
    ASSERT_EQ(sample.getRegionCount(), 2u);
    const Region_Info& ground = *sample.findRegion(1);
    ASSERT_EQ(ground.objectSides.size(), 1u);
    EXPECT_EQ(ground.objectSides[0].object, &sample.substrate);
    const Region_Info& inside = *sample.findRegion(3);
    ASSERT_EQ(inside.objectSides.size(), 2u);
    EXPECT_EQ(inside.objectSides[0].object, pyramid);
    // "Pyr_7 Outside" must become side 2.
    EXPECT_EQ(inside.objectSides[1].side, 2);
    EXPECT_DOUBLE_EQ(inside.workFunction, 0.0045);
  }
}

// Replaces the first occurrence of what by with.
std::string patched(std::string bytes, const std::string& what, const std::string& with) {
  // A missing pattern is reported, and the bytes are returned unchanged so the failing case is
  // visible.
  const size_t at = bytes.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) bytes.replace(at, what.size(), with);
  return bytes;
}

// Uses the library's own writeInt32, so the bytes match what the writer emits.
std::string int32Bytes(int32_t value) {
  std::ostringstream out;
  writeInt32(out, value);
  return out.str();
}

TEST(SampleBlock, FailuresGiveTheirCodesAndLeaveTheSampleAsItWas) {
  quivex_sample source;
  source.hasSubstrate = 1;
  source.addObject(new Box());
  source.generateRegions();
  const std::string good = blockOf(source);
  // The first occurrence of the version 30300004 is the header's. Prefixing it with the padded
  // *REGIONDATA tag, a zero byte and the 4 written after it makes the patch hit the first region's
  // version instead.
  const std::string regionsHead = padTag(15, "*REGIONDATA") + std::string(1, '\0') + int32Bytes(4);
  // The id of the only object, just before *SAMPLEDATA. Changing it to 5 leaves the regions naming
  // object 0, which the block no longer holds, giving ErrorFileRead.
  const std::string objectIdAndData = int32Bytes(0) + int32Bytes(16) + "*SAMPLEDATA";

  quivex_sample twoBoxes;
  twoBoxes.addObject(new Box());
  twoBoxes.addObject(new Box());
  const std::string twoIds = blockOf(twoBoxes);
  // Rewriting the second Box's id 1 as 0 gives two objects the same id.
  const std::string secondId = int32Bytes(1) + int32Bytes(16) + "*SAMPLEDATA";

  const struct {
    const char* label;
    std::string bytes;
    int32_t code;
    const char* message;
  } cases[] = {
      {"no header", "nothing here", ErrorTagNotFound, "Tag not found : *QUIVEXSAMPLE"},
      {"version too old", patched(good, int32Bytes(30300004), int32Bytes(3010300)), ErrorFileVersion,
       "File version not supported for sample module."},
      {"no sample data", patched(good, "*SAMPLEDATA", "*SAMPLEDATX"), ErrorTagNotFound, "Tag not found : *SAMPLEDATA"},
      {"no substrate", patched(good, "*SUBSTRATE", "*SUBSTRATX"), ErrorTagNotFound, nullptr},
      {"region version too old", patched(good, regionsHead + int32Bytes(30300004), regionsHead + int32Bytes(3010300)),
       ErrorFileVersion, nullptr},
      {"region naming an unknown object",
       patched(good, objectIdAndData, int32Bytes(5) + int32Bytes(16) + "*SAMPLEDATA"), ErrorFileRead, nullptr},
      {"two objects with one id", patched(twoIds, secondId, int32Bytes(0) + int32Bytes(16) + "*SAMPLEDATA"),
       ErrorInvalidStream, nullptr},
      {"cut in the regions", good.substr(0, good.size() - 10), ErrorInvalidStream, nullptr},
  };
  // Each target is fully built before the read and compared afterwards. A failed read must leave
  // it byte-identical, whether the error was returned or thrown.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    quivex_sample target;
    buildRichSample(target);
    const std::string before = blockOf(target);
    std::istringstream in(c.bytes);
    quivex_error error;
    try {
      error = target.read(in);
    } catch (const quivex_error& thrown) {
      error = thrown;
    }
    EXPECT_EQ(error.code, c.code);
    if (c.message) {
      EXPECT_EQ(getErrorMessage(error), c.message);
    }
    EXPECT_EQ(blockOf(target), before);
  }

  // A stream that is not open or already has failbit set must be refused with ErrorInvalidStream.
  quivex_sample target;
  std::ifstream closed;
  EXPECT_EQ(target.read(closed).code, ErrorInvalidStream);
  std::istringstream failed(good);
  failed.setstate(std::ios::failbit);
  EXPECT_EQ(target.read(failed).code, ErrorInvalidStream);
}

TEST(SampleBlock, UnresolvedTriangleRegionsAreLeftEmptyAndLoggedOnce) {
  quivex_sample source;
  source.hasSubstrate = 1;
  source.generateRegions();
  std::vector<CTriangle*> triangles;
  source.tree->getTriangles(triangles);
  // No region has id 8, so every regionB fails to resolve. The read must still succeed, log one
  // message for all of them and create no region.
  for (CTriangle* t : triangles) t->regionIdB = 8;
  const std::string bytes = blockOf(source);
  CapturedLog log;
  quivex_sample back;
  ASSERT_EQ(readCode(back, bytes), ErrorNone);
  EXPECT_EQ(log.find(1, "triangles name regions").size(), 1u);
  EXPECT_EQ(back.getRegionCount(), 2u);  // nothing inserted for id 8
  // Clearing the vector drops the source's pointers, so only the read tree's triangles are
  // checked.
  back.tree->getTriangles(triangles = {});
  for (const CTriangle* t : triangles) {
    EXPECT_EQ(t->regionB, nullptr);
    EXPECT_EQ(t->regionA, back.findRegion(1));
  }
}

TEST(SampleBlock, DamagedBlocksEndInAnErrorAndChangeNothing) {
  // Small enough that every cut and many flips stay quick under the sanitizers.
  quivex_sample source;
  source.hasSubstrate = 1;
  source.addObject(new Box());
  auto* mesh = new MeshObject();
  mesh->triangles.emplace_back(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
  source.addObject(mesh);
  source.generateRegions();
  source.mergeRegions(source.findRegion(4), source.findRegion(2));
  source.findRegion(3)->setComposition("SiO2");
  const std::string good = blockOf(source);
  quivex_sample target;
  target.hasSubstrate = 1;
  target.addObject(new Box());
  target.generateRegions();
  const std::string before = blockOf(target);

  // Some damaged blocks still read without error and replace the target. The target is then
  // rebuilt with the same steps used to make before, so later comparisons stay valid.
  auto check = [&](const std::string& bytes, const std::string& what) {
    const int32_t code = readCode(target, bytes);
    if (code != ErrorNone) {
      EXPECT_EQ(blockOf(target), before) << what;
    } else {
      target = quivex_sample();  // a harmless change was read: start again from the known state
      target.hasSubstrate = 1;
      target.addObject(new Box());
      target.generateRegions();
    }
  };
  // The step is about one three-hundredth of the block, and the +1 keeps it at least 1 for short
  // blocks. A 1200-byte block steps by 5, giving 240 cuts. length stays below the size, so each
  // cut is a true prefix and must fail.
  for (size_t length = 0; length < good.size(); length += good.size() / 300 + 1) {
    EXPECT_NE(readCode(target, good.substr(0, length)), ErrorNone) << "cut at " << length;
    EXPECT_EQ(blockOf(target), before);
  }
  // A fixed seed makes the flip positions and values repeat from run to run.
  std::mt19937 generator(20261213);
  std::uniform_int_distribution<size_t> position(0, good.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good;
    // Each round writes 1 to 4 bytes, cycling with round % 4. A written byte may equal the old
    // one, which is one reason check accepts success.
    for (int flips = 1 + round % 4; flips > 0; --flips) bytes[position(generator)] = static_cast<char>(byte(generator));
    check(bytes, "round " + std::to_string(round));
  }
}

}  // namespace
