/*
 * Checks that a region written by Region_Info::write reads back through read_3131, both in the
 * current layout and in older layouts that olderRecord builds field by field. The ObjectIdTable
 * links each object address to an id and a name. Current records are written with the id, older
 * records with the name, and both are resolved back to addresses through the same table. A current
 * record starts with its version as a 32-bit integer, so each test reads that off before calling
 * read_3131 with it. Other tests cover unknown ids, cut or inflated records, and the text from
 * describe.
 */
#include "SampleObjects/Region_Info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"
#include "support/CapturedLog.h"

namespace {

// Stand-ins for two sample objects: only their addresses matter to a region.
SampleObject* const kBox = reinterpret_cast<SampleObject*>(0x1000);
SampleObject* const kSphere = reinterpret_cast<SampleObject*>(0x2000);
// Each entry links an object address to the id a current record stores (7, 9) and to the name an
// older record uses for it.
const ObjectIdTable kObjects = {{kBox, 7, "Box_1"}, {kSphere, 9, "Sphere_2"}};

// Sets every stored field to a non-default value, with one side on each object, so a round trip
// that drops or swaps a field shows up. negativeInverseDiffusionLength is kept consistent with the
// diffusion length: -1/80 = -0.0125.
Region_Info sampleRegion() {
  Region_Info region;
  region.setComposition("SiO2");
  region.name = "Box_1 Inside";
  region.regionId = 3;
  region.diffusionLength = 80.0;
  region.negativeInverseDiffusionLength = -1 / 80.0;
  region.workFunction = 0.00485;
  region.plasmonEnergy = 0.0167;
  region.substrateFlag = 1;
  region.userDensityFlag = 1;
  region.userCompositionFlag = 0;
  region.checkedFlag = 1;
  region.mollerInit = 3.5;
  region.color[0] = 0.1;
  region.color[1] = 0.2;
  region.color[2] = 0.3;
  region.objectSides = {{kBox, 1}, {kSphere, 2}};
  return region;
}

// A region record of an older version, laid out field by field as that version
// stored it (the version itself is read by the caller).
std::string olderRecord(int32_t version, const Region_Info& r, const std::vector<std::string>& sideNames) {
  std::ostringstream out;
  writeTag(out, "*regionSDATA%%%");
  // Version 30104071 and below store no diffusion length, and the reader then falls back to 50, as
  // OlderRecordsReadByVersion expects.
  if (version > 30104071) writeDouble(out, r.diffusionLength);
  // The values -5, -6 and -7 fill slots that exist only below their version thresholds. Because
  // expectSameRegion still passes, none of them lands in a checked field.
  if (version < 30105005) writeInt32(out, -5);
  writeInt32(out, static_cast<int32_t>(r.elements.size()));
  writeDouble(out, r.density);
  if (version < 30105001) writeDouble(out, -6);
  // Energies are stored multiplied by 1000, so 0.00485 is written as 4.85, which is the scaling
  // CurrentRecordRoundTrips reads from a current record.
  writeDouble(out, r.workFunction * 1000);
  writeDouble(out, r.plasmonEnergy * 1000);
  writeInt32(out, r.regionId);
  for (int32_t flag : {r.substrateFlag, r.userDensityFlag, r.userCompositionFlag, r.checkedFlag}) writeInt32(out, flag);
  if (version < 30105022) writeDouble(out, -7);
  writeString(out, r.name);
  // Older records name each side by text, and the reader resolves the names through the table.
  writeInt32(out, static_cast<int32_t>(sideNames.size()));
  for (const std::string& sideName : sideNames) writeString(out, sideName);
  writeDouble(out, r.mollerInit);
  for (double c : r.color) writeDouble(out, c);
  for (const ElementPtr& e : r.elements) e->write(out);
  // Below 30105001 no composition text is written, so the reader has to rebuild it from the
  // elements.
  if (version >= 30105001) writeString(out, r.compositionText);
  return out.str();
}

// Compares the fields that every record version carries. Diffusion length and sides differ between
// versions, so callers check those themselves. The element sizes are compared with ASSERT so the
// loop never indexes past the shorter list.
void expectSameRegion(const Region_Info& a, const Region_Info& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.regionId, b.regionId);
  EXPECT_EQ(a.density, b.density);
  EXPECT_DOUBLE_EQ(a.workFunction, b.workFunction);
  EXPECT_DOUBLE_EQ(a.plasmonEnergy, b.plasmonEnergy);
  EXPECT_EQ(a.substrateFlag, b.substrateFlag);
  EXPECT_EQ(a.userDensityFlag, b.userDensityFlag);
  EXPECT_EQ(a.userCompositionFlag, b.userCompositionFlag);
  EXPECT_EQ(a.checkedFlag, b.checkedFlag);
  EXPECT_EQ(a.mollerInit, b.mollerInit);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.color[i], b.color[i]);
  ASSERT_EQ(a.elements.size(), b.elements.size());
  for (size_t i = 0; i < a.elements.size(); ++i) {
    EXPECT_EQ(a.elements[i]->symbolText(), b.elements[i]->symbolText());
    EXPECT_EQ(a.elements[i]->FWt, b.elements[i]->FWt);
    EXPECT_EQ(a.elements[i]->repetition, b.elements[i]->repetition);
  }
  EXPECT_EQ(a.compositionText, b.compositionText);
}

}  // namespace

TEST(Region_Info, CurrentRecordRoundTrips) {
  const Region_Info region = sampleRegion();
  std::stringstream stream;
  region.write(stream, kObjects);
  const std::string bytes = stream.str();
  int32_t version = 0;
  std::memcpy(&version, bytes.data(), 4);
  EXPECT_EQ(version, 30300004);
  // The tag sits at offset 8 as its 15 characters followed by a terminating zero.
  EXPECT_EQ(bytes.substr(8, 16), std::string("*regionSDATA%%%") + '\0');
  double workFunctionInFile = 0;
  // The work function sits at offset 44, after the 4-byte version, the 20-byte tag, the 8-byte
  // diffusion length, the 4-byte element count and the 8-byte density.
  std::memcpy(&workFunctionInFile, bytes.data() + 4 + 20 + 8 + 4 + 8, 8);
  EXPECT_DOUBLE_EQ(workFunctionInFile, 4.85);  // eV in the file

  Region_Info back;
  // The stream is still at its start, so the version is read off here before read_3131 takes the
  // rest.
  ASSERT_EQ(readInt32(stream), 30300004);
  back.read_3131(stream, kObjects, 30300004);
  expectSameRegion(back, region);
  EXPECT_EQ(back.diffusionLength, 80.0);
  EXPECT_EQ(back.negativeInverseDiffusionLength, -1 / 80.0);
  ASSERT_EQ(back.objectSides.size(), 2u);
  EXPECT_EQ(back.objectSides[0].object, kBox);
  EXPECT_EQ(back.objectSides[0].side, 1);
  EXPECT_EQ(back.objectSides[1].object, kSphere);
  EXPECT_EQ(back.objectSides[1].side, 2);
  // Reaching the end shows that read_3131 consumes the record exactly, with nothing left over.
  EXPECT_EQ(stream.peek(), std::char_traits<char>::eof());
}

// write drops sides whose object is missing from its table. Only Sphere_2 is given here, so the
// Box side never reaches the file, even though the reader knows id 7.
TEST(Region_Info, SidesOfObjectsOutsideTheTableAreNotWritten) {
  Region_Info region = sampleRegion();
  std::stringstream stream;
  region.write(stream, {{kSphere, 9, "Sphere_2"}});
  readInt32(stream);
  Region_Info back;
  back.read_3131(stream, kObjects, 30300004);
  ASSERT_EQ(back.objectSides.size(), 1u);
  EXPECT_EQ(back.objectSides[0].object, kSphere);
  // SiO2 still comes back as its two elements when a side is dropped.
  EXPECT_EQ(back.elements.size(), 2u);
}

TEST(Region_Info, OlderRecordsReadByVersion) {
  Region_Info region = sampleRegion();
  region.elements[1]->repetition = 2;  // O2, rebuilt into the text by the oldest versions
  const std::vector<std::string> names = {"Box_1 Inside", "Box_1 Outside", "Sphere_2", "Nothing Inside"};
  // The versions fall on both sides of every threshold in olderRecord, so each optional slot is
  // present in some cases and absent in others.
  for (int32_t version : {30104071, 30104072, 30105001, 30105005, 30105022, 30107002}) {
    SCOPED_TRACE(version);
    std::istringstream in(olderRecord(version, region, names));
    Region_Info back;
    back.read_3131(in, kObjects, version);
    expectSameRegion(back, region);
    // Without a stored diffusion length the reader uses 50, whose negative inverse is -1/50 =
    // -0.02.
    EXPECT_EQ(back.diffusionLength, version > 30104071 ? 80.0 : 50.0);
    EXPECT_EQ(back.negativeInverseDiffusionLength, version > 30104071 ? -1 / 80.0 : -0.02);
    // "Box_1 Inside" gives Box side 1, "Box_1 Outside" gives Box side 2, and the bare "Sphere_2"
    // gives Sphere side 2. "Nothing Inside" names no object in the table and is dropped, which
    // leaves three sides.
    ASSERT_EQ(back.objectSides.size(), 3u);
    EXPECT_EQ(back.objectSides[0].object, kBox);
    EXPECT_EQ(back.objectSides[0].side, 1);
    EXPECT_EQ(back.objectSides[1].object, kBox);
    EXPECT_EQ(back.objectSides[1].side, 2);
    EXPECT_EQ(back.objectSides[2].object, kSphere);  // a bare name counts as outside
    EXPECT_EQ(back.objectSides[2].side, 2);
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
  }
}

TEST(Region_Info, UnknownObjectIdIsError4) {
  Region_Info region = sampleRegion();
  std::stringstream stream;
  region.write(stream, kObjects);
  readInt32(stream);
  CapturedLog log;
  Region_Info back;
  try {
    // With an empty table, the Box side's id 7 cannot be resolved. The read fails with code 4, and
    // the message names both the region id and the missing object id.
    back.read_3131(stream, {}, 30300004);
    FAIL() << "no error";
  } catch (const quivex_error& error) {
    EXPECT_EQ(error.code, 4);
    EXPECT_EQ(getErrorMessage(error), "Error when trying to read from a file.\nRegion ID (3) without valid object (7).\n");
  }
  // The failure writes exactly one log line, carrying a tag, the source path, the method name and
  // the message.
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[s_1]"), std::string::npos);
  EXPECT_NE(lines[0].find("src\\Sample\\Region_Info"), std::string::npos);
  EXPECT_NE(lines[0].find("Region_Info::read_3131"), std::string::npos);
  EXPECT_NE(lines[0].find("Region ID (3) without valid object (7)."), std::string::npos);
}

TEST(Region_Info, DamagedRecordsFailWithoutCrashing) {
  const Region_Info region = sampleRegion();
  std::stringstream stream;
  region.write(stream, kObjects);
  // substr(4) removes the version, which read_3131 does not read, so each cut falls inside the
  // record itself.
  const std::string record = stream.str().substr(4);
  // Every cut of the record fails with a stream error or a missing tag.
  for (size_t length = 0; length < record.size(); ++length) {
    std::istringstream in(record.substr(0, length));
    Region_Info back;
    try {
      back.read_3131(in, kObjects, 30300004);
      ADD_FAILURE() << "a record cut at " << length << " was accepted";
    } catch (const quivex_error& error) {
      EXPECT_TRUE(error.code == 10 || error.code == 11) << length << ": " << error.code;
    }
  }
  // Counts beyond the bytes that remain are refused before anything is read.
  const size_t elementCountAt = 20 + 8;
  const size_t nameAt = elementCountAt + 4 + 8 + 8 + 8 + 4 + 16;
  const size_t sideCountAt = nameAt + 4 + region.name.size();
  for (size_t at : {elementCountAt, nameAt, sideCountAt}) {
    // As a signed 32-bit count, 0xffffffff reads as -1, so both a huge count and a negative count
    // must be refused with code 10.
    for (uint32_t count : {0x7fffffffu, 0xffffffffu}) {
      std::string bytes = record;
      std::memcpy(&bytes[at], &count, 4);
      std::istringstream in(bytes);
      Region_Info back;
      try {
        back.read_3131(in, kObjects, 30300004);
        ADD_FAILURE() << "count " << count << " at " << at << " was accepted";
      } catch (const quivex_error& error) {
        EXPECT_EQ(error.code, 10);
      }
    }
  }
}

TEST(Region_Info, DescribeWritesSelectedValues) {
  const Region_Info region = sampleRegion();
  std::ostringstream all;
  // describe prints the work function as held in memory, 0.00485, not the 4.85 stored in files,
  // and returns code 0.
  EXPECT_EQ(region.describe(all, 0xFFFFFFFFu).code, 0);
  // density is never set in sampleRegion, so the expected text formats whatever value the region
  // holds with the stream's default format instead of hard-coding a number.
  EXPECT_EQ(all.str(), "\tBox_1 Inside\t3\t1\t" + [&] {
    std::ostringstream d;
    d << region.density;
    return d.str();
  }() + "\t0.0167\t1\t0\t0.00485\t1\t3.5\t(0.1, 0.2, 0.3)\tSiO");
  std::ostringstream some;
  // Two mask bits give two tab-led fields: the region id and then the composition text.
  region.describe(some, 0x2 | 0x8000);
  EXPECT_EQ(some.str(), "\t3\tSiO");
}
