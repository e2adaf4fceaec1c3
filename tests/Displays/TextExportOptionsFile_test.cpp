// "textExportOptions.ini": the file written from a record, reading it back over a
// record, and what damaged or partial files do.

#include "Displays/TextExportOptionsFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Displays/ResultsTextExportFixture.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace {

using rtexport::splitLines;

// Gathers the record's nine words in one fixed order, the order that kDefaults, the keyed masks
// and the "word i" messages all index by.
std::vector<uint32_t> words(const TextExportOptions& o) {
  return {o.collisions, o.trajectories,  o.scanPoint, o.elementsExtra, o.elements,
          o.regions,    o.sampleObjects, o.reserved,  o.collisionTypes};
}

// The words a read leaves when the file cannot be opened, in the order of words(); the round trip
// also expects them in every bit the file has no key for.
const std::vector<uint32_t> kDefaults = {479, 120, 28143, 65535, 65535, 65535, 255, 65535, 3};

// A record whose words all differ from the defaults.
const TextExportOptions kUnusual = rtexport::masks({0xA5A5, 0x3C3, 0x1234, 0x55, 0x9ABC, 0x4321, 0x2A, 0x77, 0xA});

TEST(TextExportOptionsFile, DefaultsWriteSevenSectionsOfKeysInFileOrder) {
  TempDir dir;
  const std::string path = dir.file("textExportOptions.ini");
  ASSERT_EQ(writeTextExportOptions(path, TextExportOptions()), "");
  const std::string text = readWholeFile(path);
  // Lines end in a bare LF, with no CR written before it.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  const std::vector<std::string> lines = splitLines(text);
  // Seven header lines and 88 key lines; the slices below pin where each section starts.
  ASSERT_EQ(lines.size(), 95u);
  // Seven SampleObject keys, and the Region header directly after the last one.
  EXPECT_EQ(
      std::vector<std::string>(lines.begin(), lines.begin() + 9),
      (std::vector<std::string>{"[DefExportOptions : SampleObject]", "Name=1", "Type=1", "Region Name=1",
                                "Translation=1", "Rotation=1", "Scale=1", "Color=1", "[DefExportOptions : Region]"}));
  // The ScanPoint section (header and 14 keys) runs straight into the Trajectories section (header
  // and 10 keys), with no blank line between.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 47, lines.begin() + 73),
            (std::vector<std::string>{"[DefExportOptions : ScanPoint]",
                                      "X=1",
                                      "Y=1",
                                      "Epais Couche=1",
                                      "Initial Energy=1",
                                      "NuMAT=0",
                                      "RkoMax=1",
                                      "RkoMaxW=1",
                                      "Simulated Trajectories=1",
                                      "Backscattering Coefficient=1",
                                      "Secondary Electron Coefficient=0",
                                      "Tot_Ret=1",
                                      "Tot_Ret_En=1",
                                      "Se_Tot_Ret=0",
                                      "Trajectories=0",
                                      "[DefExportOptions : Trajectories]",
                                      "FRetro=0",
                                      "FSecondary=0",
                                      "FTrans=0",
                                      "FDetec=0",
                                      "Nb Collisions=1",
                                      "Z Max=1",
                                      "Display=1",
                                      "Order=1",
                                      "BSE-SE=0",
                                      "Non specific=0"}));
  // The file ends with the Collision Types section and its four keys.
  EXPECT_EQ(
      std::vector<std::string>(lines.end() - 5, lines.end()),
      (std::vector<std::string>{"[DefExportOptions : Collision Types]", "Atom=1", "Region=1", "Node=0", "Recalc=0"}));
  // The elements section holds both element words under one header.
  EXPECT_EQ(lines[24], "[DefExportOptions : Elements]");
  EXPECT_EQ(lines[39], "sec_min_en=1");
  EXPECT_EQ(lines[40], "Plasmon Energy=1");
  EXPECT_EQ(lines[46], "Parent ID=1");
}

TEST(TextExportOptionsFile, RoundTripGivesBackKeyedBitsAndKeepsTheOthers) {
  TempDir dir;
  const std::string path = dir.file("options.ini");
  // Each record is written and then read back into a freshly built record.
  for (const TextExportOptions& written : {kUnusual, rtexport::noMasks(), TextExportOptions()}) {
    ASSERT_EQ(writeTextExportOptions(path, written), "");
    TextExportOptions read;
    readTextExportOptions(path, read);
    // Keyed bits come from the file; unkeyed ones and reserved keep the defaults.
    uint32_t keyed[9] = {0xFFFF, 0x3FF, 0x9FFF, 0x7F, 0xFFFB, 0xFFFB, 0x7F, 0, 0xF};
    const std::vector<uint32_t> w = words(written), r = words(read);
    // For example, word 4 has mask 0xFFFB: its bit 0x4 has no key, so it comes from the default
    // 65535 (set), while every other bit comes from the written word.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r[i], (w[i] & keyed[i]) | (kDefaults[i] & ~keyed[i])) << "word " << i;
  }
}

// A missing file and a folder both fail to open. Reading over kUnusual still yields every default,
// so a failed read resets the whole record rather than leaving it untouched.
TEST(TextExportOptionsFile, AFileThatCannotBeOpenedGivesEveryDefault) {
  TempDir dir;
  for (const std::string& path : {dir.file("missing.ini"), dir.path()}) {
    TextExportOptions options = kUnusual;
    readTextExportOptions(path, options);
    EXPECT_EQ(words(options), kDefaults) << path;
  }
}

// One read case: a name for the failure message, the file's exact bytes, and the record expected
// after reading it over a default record.
struct ReadCase {
  const char* name;
  std::string file;
  TextExportOptions expected;
};

TEST(TextExportOptionsFile, ReadsEachKeyFromTheFirstLineThatBeginsWithItAfterItsHeader) {
  TempDir dir;
  const std::string path = dir.file("options.ini");
  const TextExportOptions defaults;
  // Copies the defaults and applies one change, so each case states only how it differs.
  auto with = [&defaults](auto change) {
    TextExportOptions o = defaults;
    change(o);
    return o;
  };
  const std::vector<ReadCase> cases = {
      {"only one key", "[DefExportOptions : Collision Types]\nNode=1\n",
       with([](TextExportOptions& o) { o.collisionTypes = 0x7; })},
      {"a key line without '=' decides, unchanged", "[DefExportOptions : Region]\nRho\nRho=0\n", defaults},
      {"a blank after ']' hides the header", "[DefExportOptions : Region] \nRho=0\n", defaults},
      {"a key missing from its section is taken from a later one",
       "[DefExportOptions : SampleObject]\nType=1\n[DefExportOptions : Region]\nName=0\n",
       with([](TextExportOptions& o) {
         // Type=1 leaves SampleObject's Type bit as it was. Name is missing from SampleObject, so
         // the search goes on into the Region section and finds Name=0 there, clearing
         // SampleObject's bit 0x1; the same line also clears Region's own Name bit.
         o.sampleObjects &= ~0x1u;
         o.regions &= ~0x1u;
       })},
      {"the first digit decides: 10 sets", "[DefExportOptions : Trajectories]\nFRetro=10\nFTrans=x1\n",
       with([](TextExportOptions& o) { o.trajectories |= 0x3; })},
      {"a value without 0 or 1 changes nothing", "[DefExportOptions : Collisions]\nX=x\nY=yes\n", defaults},
      {"CRLF line ends read alike",
       "[DefExportOptions : ScanPoint]\r\nRkoMax=0\r\nRkoMaxW=0\r\nTot_Ret=0\r\nTot_Ret_En=0\r\n",
       with([](TextExportOptions& o) { o.scanPoint &= ~(0x20u | 0x40u | 0x400u | 0x800u); })},
      {"a shorter key's line comes first", "[DefExportOptions : ScanPoint]\nRkoMaxW=0\nRkoMax=1\n",
       with([](TextExportOptions& o) { o.scanPoint &= ~(0x20u | 0x40u); })},
  };
  // The file is written in binary, so the CRLF case keeps its CR bytes on disk.
  for (const ReadCase& c : cases) {
    { std::ofstream(path, std::ios::binary) << c.file; }
    TextExportOptions options;
    readTextExportOptions(path, options);
    EXPECT_EQ(words(options), words(c.expected)) << c.name;
  }
}

// The bit is set or cleared as the key says, and all other bits of the passed value stay. Node=1
// gives 0x3 | 0x4 = 0x7, and Atom=0 gives 0x3 & ~0x1 = 0x2.
TEST(TextExportOptionsFile, ReadingOneBitLooksUpThatKeyAlone) {
  TempDir dir;
  const std::string path = dir.write("options.ini", "[DefExportOptions : Collision Types]\nNode=1\nAtom=0\n");
  EXPECT_EQ(readExportOptionBit(path, "DefExportOptions : Collision Types", "Node", 0x4, 0x3), 0x7u);
  EXPECT_EQ(readExportOptionBit(path, "DefExportOptions : Collision Types", "Atom", 0x1, 0x3), 0x2u);
  // The Region header is absent and Node appears only before where it would be, so the value comes
  // back as 0x3 unchanged; a missing file does the same.
  EXPECT_EQ(readExportOptionBit(path, "DefExportOptions : Region", "Node", 0x4, 0x3), 0x3u);
  EXPECT_EQ(readExportOptionBit(dir.file("missing.ini"), "DefExportOptions : Collision Types", "Node", 0x4, 0x3), 0x3u);
}

TEST(TextExportOptionsFile, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("options.ini");
  ASSERT_EQ(writeTextExportOptions(path, kUnusual), "");
  const std::string before = readWholeFile(path);
  {
    // While the limit lives, writing the full file fails, and the write returns a non-empty
    // message instead of the empty string it returns on success.
    FileSizeLimit limit(64);
    EXPECT_NE(writeTextExportOptions(path, TextExportOptions()), "");
  }
  // The earlier contents survive byte for byte, so a failed write never leaves a truncated file in
  // place.
  EXPECT_EQ(readWholeFile(path), before);
  // A path into a folder that does not exist also fails with a message.
  EXPECT_NE(writeTextExportOptions(dir.file("no such folder/options.ini"), TextExportOptions()), "");
}

}  // namespace
