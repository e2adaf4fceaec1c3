/*
 * Checks the binary stream helpers the save files are built on. Tags are written as a four-byte
 * length, text padded with '%' and a NUL, and read back by a forward search. Strings carry a
 * length prefix, and fields are stored in fixed little-endian form, whether written one by one or
 * in blocks. Lengths and counts read from a stream are checked against the bytes left and fail as
 * ErrorInvalidStream. Failed searches and short reads leave the stream at a defined position and
 * in a defined state.
 */
#include "Base/StreamUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "Base/quivex_error.h"

namespace {

// Each value is narrowed to char, so 0xff gives the byte 0xff.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::string tagBytes(const std::string& text) {
  std::ostringstream out;
  writeTag(out, text);
  return out.str();
}

}  // namespace

TEST(Tags, WrittenTagIsTwentyBytes) {
  // The length 16 in four little-endian bytes, the 11-character text padded with '%' to 15, then a
  // NUL: 4 + 15 + 1 = 20 bytes.
  EXPECT_EQ(tagBytes("*RT_OPT_BEG"), bytes({0x10, 0, 0, 0, 0x2a, 0x52, 0x54, 0x5f, 0x4f, 0x50, 0x54, 0x5f, 0x42, 0x45,
                                            0x47, 0x25, 0x25, 0x25, 0x25, 0}));
  // Texts of 15 characters or more are not padded; their own '%' count like any character.
  EXPECT_EQ(tagBytes("*SIMULATIONOPT%"), bytes({0x10, 0, 0, 0}) + "*SIMULATIONOPT%" + std::string(1, '\0'));
  // A 15-character text also comes to 4 + 15 + 1 bytes.
  EXPECT_EQ(tagBytes("*EN_POS_SET_BEG").size(), 20u);
  EXPECT_EQ(padTag(0, "NbTraj"), "NbTraj");
  // 8 characters plus 7 '%' make 15.
  EXPECT_EQ(padTag(15, "%SMPLOBJ"), "%SMPLOBJ%%%%%%%");
}

TEST(Tags, ReadTagSearchesForward) {
  // The search matches the padded text and its NUL, not the length before it.
  const std::string padded = padTag(15, "*RT_OPT_BEG") + std::string(1, '\0');
  struct Case {
    const char* name;
    std::string stream;
    bool found;
  };
  const Case cases[] = {
      {"after unrelated bytes", "garbage\n\t bytes" + tagBytes("*RT_OPT_BEG") + "tail", true},
      {"without its length", "xx" + padded, true},
      {"unpadded text", bytes({0x0e, 0, 0, 0}) + "*RT_OPT_BEG" + std::string(1, '\0'), false},
      // The byte that breaks a partial match is not tried again as a start.
      {"star before the tag", "*" + padded, false},
      {"empty stream", "", false},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.stream);
    EXPECT_EQ(readTag(in, 15, "*RT_OPT_BEG"), c.found) << c.name;
    if (c.found) {
      // On success the stream stands just past the tag's NUL.
      EXPECT_EQ(static_cast<size_t>(in.tellg()), c.stream.find(padded) + padded.size()) << c.name;
    } else {
      // On failure the stream has been read to its end, so both eof and fail are set.
      EXPECT_TRUE(in.eof() && in.fail()) << c.name;
    }
  }
}

TEST(Tags, ReadTagWithWidthZeroSeeksTheBareText) {
  std::istringstream in("abcNbTraj" + std::string(1, '\0') + "rest");
  EXPECT_TRUE(readTag(in, 0, "NbTraj"));
  // 3 bytes before, 6 of text and 1 NUL: the stream stands at 10.
  EXPECT_EQ(in.tellg(), 10);
}

TEST(Tags, FindTagLooksOnlyWithinTheLimit) {
  const std::string tag = tagBytes("%SMPLOBJ");
  {
    std::istringstream in(tag + "after");
    EXPECT_TRUE(findTag(in, "%SMPLOBJ", 20));
    EXPECT_EQ(in.tellg(), 20);
  }
  {
    std::istringstream in("x" + tag);
    in.seekg(0);
    // The tag ends at byte 21, so a limit of 20 misses it and 21 finds it; the limit bounds where
    // the tag may end, counted from the start position.
    EXPECT_FALSE(findTag(in, "%SMPLOBJ", 20));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_TRUE(findTag(in, "%SMPLOBJ", 21));
  }
  {
    // Failing at the end of the stream also leaves it usable, where it was.
    std::istringstream in("abc");
    in.seekg(1);
    EXPECT_FALSE(findTag(in, "%SMPLOBJ", 1024));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), 1);
  }
  {
    std::istringstream in(tag);
    // A stream that has already failed is not searched and stays failed.
    in.setstate(std::ios::failbit);
    EXPECT_FALSE(findTag(in, "%SMPLOBJ", 20));
    EXPECT_TRUE(in.fail());
  }
}

TEST(Tags, ExpectTagThrowsCodeElevenWithTheTag) {
  std::istringstream in("nothing here");
  try {
    expectTag(in, 15, "*RT_OPT_END");
    FAIL() << "no throw";
  } catch (const quivex_error& e) {
    EXPECT_EQ(e.code, ErrorTagNotFound);
    EXPECT_EQ(getErrorMessage(e), "Tag not found : *RT_OPT_END");
  }
}

TEST(Strings, ReadStringStopsAtNulButConsumesAll) {
  // A length of 5 over "ab\0cd": the result stops at the NUL, but all 5 bytes are consumed,
  // leaving the stream at 4 + 5 = 9, just before "Z".
  std::istringstream in(bytes({5, 0, 0, 0}) + std::string("ab\0cd", 5) + "Z");
  EXPECT_EQ(readString(in), "ab");
  EXPECT_EQ(in.tellg(), 9);

  std::stringstream roundTrip;
  writeString(roundTrip, "hello");
  writeString(roundTrip, "");
  EXPECT_EQ(readString(roundTrip), "hello");
  EXPECT_EQ(readString(roundTrip), "");
}

TEST(Strings, HostileLengthsFailWithInvalidStream) {
  const std::string cases[] = {
      bytes({0xfb, 0xff, 0xff, 0xff}) + "abcde",                 // -5
      bytes({0xff, 0xff, 0xff, 0x7f}) + std::string(10, 'x'),    // 2^31-1 with 10 bytes left
      bytes({11, 0, 0, 0}) + std::string(10, 'x'),               // one byte short
  };
  // Each length is refused rather than read: a negative one, one far beyond the 10 bytes left, and
  // one just a byte past them.
  for (const std::string& c : cases) {
    std::istringstream in(c);
    try {
      readString(in);
      FAIL() << "no throw";
    } catch (const quivex_error& e) {
      EXPECT_EQ(e.code, ErrorInvalidStream);
    }
  }
}

TEST(Strings, TruncatedLengthReadsAsEmptyAndLeavesTheStreamFailed) {
  std::istringstream in(bytes({3, 0}));
  // Only 2 of the 4 length bytes are present; nothing is thrown, but the failed stream tells the
  // caller.
  EXPECT_EQ(readString(in), "");
  EXPECT_TRUE(in.fail());
}

TEST(Fields, RoundTripLittleEndian) {
  std::stringstream s;
  writeInt32(s, -2);
  writeDouble(s, 1.5);
  writeFloat(s, -0.25f);
  writeByte(s, 0xAB);
  writeUInt32(s, 0xDEADBEEF);
  writeDouble(s, std::numeric_limits<double>::quiet_NaN());
  const std::string raw = s.str();
  ASSERT_EQ(raw.size(), 4u + 8 + 4 + 1 + 4 + 8);
  // -2 in two's complement, lowest byte first.
  EXPECT_EQ(raw.substr(0, 4), bytes({0xfe, 0xff, 0xff, 0xff}));
  // 1.5 is 0x3FF8000000000000, so its two high bytes come last.
  EXPECT_EQ(raw.substr(4, 8), bytes({0, 0, 0, 0, 0, 0, 0xf8, 0x3f}));

  int32_t i = 0;
  double d = 0;
  float f = 0;
  uint8_t b = 0;
  uint32_t u = 0;
  double nan = 0;
  readInt32(s, i);
  readDouble(s, d);
  readFloat(s, f);
  readByte(s, b);
  readUInt32(s, u);
  readDouble(s, nan);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(f, -0.25f);
  EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(u, 0xDEADBEEFu);
  EXPECT_TRUE(std::isnan(nan));
}

// Fields stored in memory and written as a block: the very bytes of the one-field
// writers, on either side of the block writer's chunk and for a null (zero) array.
TEST(Fields, BlocksHoldTheBytesOfTheirFieldsWrittenOneByOne) {
  char record[12];
  // Each store returns the position just past its bytes, so the calls chain: 8 + 4 = 12.
  char* end = storeInt32(storeDouble(record, -1.5), -7);
  ASSERT_EQ(end, record + 12);
  std::ostringstream single;
  writeDouble(single, -1.5);
  writeInt32(single, -7);
  EXPECT_EQ(std::string(record, 12), single.str());

  for (std::size_t count : {0, 1, 4095, 4096, 4097, 10000}) {
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i)
      values[i] = std::ldexp(1.0 + static_cast<double>(i), -static_cast<int>(i % 60)) - 3.0;
    for (const double* from : {static_cast<const double*>(values.data()), static_cast<const double*>(nullptr)}) {
      std::ostringstream oneByOne, block;
      for (std::size_t i = 0; i < count; ++i) writeDouble(oneByOne, from ? from[i] : 0.0);
      // With a null source the block writer must write count zero doubles.
      writeDoubles(block, count == 0 ? nullptr : from, count);
      EXPECT_EQ(block.str(), oneByOne.str()) << count << (from ? "" : " zeros");
    }
  }
}

TEST(Fields, ShortReadKeepsTheMissingBytesAndFails) {
  std::istringstream in(bytes({0x11, 0x22}));
  auto value = static_cast<int32_t>(0xAABBCCDD);
  readInt32(in, value);
  // The two bytes read fill the low end, little-endian, while the high two keep 0xAA and 0xBB.
  EXPECT_EQ(static_cast<uint32_t>(value), 0xAABB2211u);
  EXPECT_TRUE(in.fail() && in.eof());
}

TEST(Fields, CountsAreCheckedAgainstWhatIsLeft) {
  std::istringstream in(std::string(16, 'x'));
  in.seekg(4);
  // 16 - 4 = 12, and measuring does not move the stream.
  EXPECT_EQ(bytesRemaining(in), 12);
  EXPECT_EQ(in.tellg(), 4);
  // 3 × 4 = 12 fits exactly; a count of zero always fits.
  EXPECT_NO_THROW(checkCountFits(in, 3, 4, "item"));
  EXPECT_NO_THROW(checkCountFits(in, 0, 8, "item"));
  // A negative count, 2 × 8 = 16 over the 12 left, and 2^40 items are all refused.
  for (int64_t bad : {int64_t{-1}, int64_t{2}, int64_t{1} << 40}) {
    try {
      checkCountFits(in, bad, 8, "item");
      FAIL() << bad;
    } catch (const quivex_error& e) {
      EXPECT_EQ(e.code, ErrorInvalidStream);
    }
  }
}

TEST(Fields, ACountReadPastTheEndIsDamage) {
  // Three bytes of a four-byte count: the stream fails and cannot tell what is left.
  std::istringstream in(std::string("\x10\x00\x00", 3));
  const int32_t count = readInt32(in);
  ASSERT_TRUE(in.fail());
  // Once the stream has failed it reports -1, so no count can be shown to fit.
  EXPECT_EQ(bytesRemaining(in), -1);
  try {
    checkCountFits(in, count, 8, "item");
    FAIL();
  } catch (const quivex_error& e) {
    EXPECT_EQ(e.code, ErrorInvalidStream);
  }
}
