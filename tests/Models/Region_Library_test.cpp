/*
 * Exercises a library of named region compositions kept in one text file. addEntry and
 * replaceEntry change the list in memory and then save the whole file, load appends what it reads,
 * and findEntry matches names exactly. The file opens with a header line holding a 32-bit version,
 * then one block per entry whose fields grow with the version, so load also accepts older layouts
 * and a header-less token form. A failed save returns code 3 and keeps the old file. A failed read
 * keeps the entries before the fault, and the next save first copies the old file to .bak.
 */
#include "Models/Region_Library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "Models/Region_Composition.h"
#include "Base/StreamUtils.h"
#include "support/CapturedLog.h"
#include "support/FileSizeLimit.h"
#include "support/FolderEntries.h"
#include "support/TempDir.h"

namespace {

// The header literal is 27 bytes: the text, four version bytes and a line end.
const std::string kHeader = std::string("Quivex Library File v.") + "\x64\x57\xce\x01" + "\n";

// Builds the header for any version, so tests can write files in each older layout.
std::string headerOfVersion(int32_t version) {
  std::ostringstream out;
  out << "Quivex Library File v.";
  writeInt32(out, version);
  out << '\n';
  return out.str();
}

// The density flag keeps 2.2 from being recomputed from the formula; the two energies appear in
// the file multiplied by 1000.
Region_Composition silica() {
  Region_Composition region;
  region.name = "Silica glass";
  region.setComposition("SiO2");
  region.userDensityFlag = 1;
  region.density = 2.2;
  region.plasmonEnergy = 0.0224;
  region.workFunction = 0.005;
  return region;
}

Region_Composition virtualLayer() {
  Region_Composition region;
  region.name = "Virtual";
  region.compositionText = "Vv";
  // setVirtualElement leaves the region density alone, so it is set afterwards to match the
  // element.
  region.setVirtualElement(14.5, 29.0, 2.4);
  region.density = 2.4;
  return region;
}

}  // namespace

TEST(Region_Library, FileStartsWithHeaderThenOneBlockPerEntry) {
  TempDir dir;
  Region_Library library(dir.file("UserLayers.txt"));
  ASSERT_EQ(library.addEntry(silica()), 0);
  const std::string bytes = readWholeFile(dir.file("UserLayers.txt"));
  // The first 28 bytes are the 27-byte header and an empty line.
  EXPECT_EQ(bytes.substr(0, 28), kHeader + "\n");
  // Each entry has a region: marker, then the name, formula, density and element count. Each
  // element then has its symbol, weight fraction, atomic fraction and a virtual marker. The entry
  // ends with the density flag, the composition flag and both energies times 1000. Numbers print
  // at six significant digits, so 0.4674349 becomes 0.467435.
  EXPECT_EQ(bytes.substr(28),
            "region:\nSilica glass\nSiO2\n2.2\n2\n"
            "Si\t0.467435\t0.333333\nnon-virtual\n"
            "O\t0.532565\t0.666667\nnon-virtual\n"
            "1\n0\n22.4\n5\n");
}

TEST(Region_Library, EntriesRoundTripAtSixDigits) {
  TempDir dir;
  const std::string path = dir.file("UserLayers.txt");
  {
    Region_Library library(path);
    ASSERT_EQ(library.addEntry(silica()), 0);
    ASSERT_EQ(library.addEntry(virtualLayer()), 0);
  }
  Region_Library library(path);
  library.load();
  ASSERT_EQ(library.getEntries().size(), 2u);
  EXPECT_FALSE(library.lastReadFailed());

  const Region_LibraryEntry* glass = library.findEntry("Silica glass");
  ASSERT_NE(glass, nullptr);
  EXPECT_EQ(glass->compositionText, "SiO2");
  EXPECT_EQ(glass->density, 2.2);
  ASSERT_EQ(glass->elements.size(), 2u);
  EXPECT_EQ(glass->elements[0]->symbolText(), "Si");
  // Fractions come back at the printed precision, not the in-memory values.
  EXPECT_EQ(glass->elements[0]->atomicFraction, 0.333333);
  EXPECT_EQ(glass->elements[0]->FWt, 0.467435);
  EXPECT_EQ(glass->elements[0]->atomicNumber, 14);  // filled from the element table
  EXPECT_EQ(glass->elements[1]->repetition, 1);
  EXPECT_EQ(glass->composition.userDensityFlag, 1);
  EXPECT_EQ(glass->composition.userCompositionFlag, 0);
  EXPECT_DOUBLE_EQ(glass->composition.plasmonEnergy, 0.0224);
  EXPECT_DOUBLE_EQ(glass->composition.workFunction, 0.005);

  const Region_LibraryEntry* layer = library.findEntry("Virtual");
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->elements.size(), 1u);
  EXPECT_TRUE(layer->elements[0]->isVirtual);
  EXPECT_EQ(layer->elements[0]->atomicNumber, 14.5);
  EXPECT_EQ(layer->elements[0]->atomicWeight, 29.0);
  EXPECT_EQ(layer->elements[0]->density, 2.4);

  // Names match only in full and with the same case.
  EXPECT_EQ(library.findEntry("silica glass"), nullptr);
  EXPECT_EQ(library.findEntry("Silica"), nullptr);

  // Reading appends to what the library holds.
  library.load();
  EXPECT_EQ(library.getEntries().size(), 4u);
}

TEST(Region_Library, OlderFilesReadByVersion) {
  const struct {
    const char* what;
    std::string bytes;
    double plasmon;
    int32_t userComposition;
  } cases[] = {
      {"legacy tokens", "  SiO2 SiO2 2.2 2\nSi 0.46 0.33\r\nO 0.54 0.67\n\nAl Al 2.7 1 Al 1 1", 0, 0},
      {"version 30105003", headerOfVersion(30105003) + "\nSiO2\nSiO2\n2.2\n2\nSi\t0.46\t0.33\nO\t0.54\t0.67\n\nAl\nAl\n2.7\n1\nAl\t1\t1\n", 0, 0},
      {"version 30107002",
       headerOfVersion(30107002) +
           "\nSiO2\nSiO2\n2.2\n2\nSi\t0.46\t0.33\nnon-virtual\nO\t0.54\t0.67\nnon-virtual\n\nAl\nAl\n2.7\n1\nAl\t1\t1\nnon-virtual",
       0, 0},
      {"version 30107003",
       headerOfVersion(30107003) +
           "\nregion:\nSiO2\nSiO2\n2.2\n2\nSi\t0.46\t0.33\nnon-virtual\nO\t0.54\t0.67\nnon-virtual\n0\n1\n"
           "\nregion:\nAl\nAl\n2.7\n1\nAl\t1\t1\nnon-virtual\n0\n1\n",
       0, 1},
      {"current with CRLF",
       headerOfVersion(30300004) +
           "\r\nregion:\r\nSiO2 \t\r\nSiO2\r\n2.2\r\n2\r\nSi\t0.46\t0.33\r\nnon-virtual\r\nO\t0.54\t0.67\r\nnon-virtual\r\n"
           "0\r\n1\r\n22.4\r\n5\r\n\r\nregion:\r\nAl\r\nAl\r\n2.7\r\n1\r\nAl\t1\t1\r\nnon-virtual\r\n0\r\n1\r\n22.4\r\n5",
       0.0224, 1},
  };
  // Version 30105003 has no virtual marker, 30107002 adds it, 30107003 adds the region: line and
  // both flags, and 30300004 adds the energies. A layout without a field leaves it at 0. The
  // legacy form is whitespace-separated tokens with no header. CR line ends and trailing blanks on
  // a name are dropped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Region_Library library(dir.write("UserLayers.txt", c.bytes));
    library.load();
    EXPECT_FALSE(library.lastReadFailed());
    ASSERT_EQ(library.getEntries().size(), 2u);
    const Region_LibraryEntry& first = *library.getEntries()[0];
    EXPECT_EQ(first.name, "SiO2");
    EXPECT_EQ(first.compositionText, "SiO2");
    EXPECT_EQ(first.density, 2.2);
    ASSERT_EQ(first.elements.size(), 2u);
    EXPECT_EQ(first.elements[1]->symbolText(), "O");
    EXPECT_EQ(first.elements[1]->FWt, 0.54);
    EXPECT_EQ(first.elements[1]->atomicFraction, 0.67);
    EXPECT_DOUBLE_EQ(first.composition.plasmonEnergy, c.plasmon);
    // The first of the two flag lines is the density flag: 0 here, while the composition flag is
    // 1.
    EXPECT_EQ(first.composition.userCompositionFlag, c.userComposition);
    EXPECT_EQ(first.composition.userDensityFlag, 0);
    EXPECT_EQ(library.getEntries()[1]->name, "Al");
    EXPECT_EQ(library.getEntries()[1]->elements.size(), 1u);
  }
}

TEST(Region_Library, AddingAnExistingNameChangesNothing) {
  TempDir dir;
  const std::string path = dir.file("UserLayers.txt");
  Region_Library library(path);
  ASSERT_EQ(library.addEntry(silica()), 0);
  const std::string before = readWholeFile(path);
  // The unchanged timestamp shows that a refused add does not rewrite the file at all.
  const auto stamp = std::filesystem::last_write_time(path);

  Region_Composition other = virtualLayer();
  other.name = "Silica glass";
  // -1 marks a name already present; both the list and the file stay as they were.
  EXPECT_EQ(library.addEntry(other), -1);
  EXPECT_EQ(library.getEntries().size(), 1u);
  EXPECT_EQ(readWholeFile(path), before);
  EXPECT_EQ(std::filesystem::last_write_time(path), stamp);

  // Replacing rebuilds the entry of that name and saves.
  EXPECT_EQ(library.replaceEntry(other).code, 0);
  ASSERT_EQ(library.getEntries().size(), 1u);
  EXPECT_TRUE(library.getEntries()[0]->elements[0]->isVirtual);
  EXPECT_NE(readWholeFile(path), before);
  other.name = "Nowhere";
  // Replacing a name not in the library still returns 0 but adds no entry.
  EXPECT_EQ(library.replaceEntry(other).code, 0);
  EXPECT_EQ(library.getEntries().size(), 1u);
}

TEST(Region_Library, FailedSaveIsReportedAndKeepsTheOldFile) {
  TempDir dir;
  CapturedLog log(1);
  const std::string path = dir.file("UserLayers.txt");
  Region_Library library(path);
  ASSERT_EQ(library.addEntry(silica()), 0);
  // A library larger than the log, so that the size limit below stops only the library.
  for (int i = 0; i < 20; ++i) {
    Region_Composition copy = silica();
    copy.name += " " + std::to_string(i);
    ASSERT_EQ(library.addEntry(copy), 0);
  }
  const std::string before = readWholeFile(path);
  {
    // A disk that fills up: no file may grow past a few bytes more than the old one.
    FileSizeLimit limit(before.size() + 8);
    // Code 3 reports the failed write. The new entry stays in memory, so the later save fails
    // again with 3.
    EXPECT_EQ(library.addEntry(virtualLayer()), 3);
    EXPECT_EQ(library.getEntries().size(), 22u);  // kept in memory
    EXPECT_EQ(readWholeFile(path), before);
    EXPECT_EQ(library.save().code, 3);
  }
  // Each failed save logs one line naming the path, and neither write leaves an extra file in the
  // folder.
  EXPECT_EQ(log.find(1, path).size(), 2u);
  EXPECT_EQ(folderEntries(dir.path()).size(), 1u);

  // A path in a folder that does not exist fails the same way, with code 3.
  Region_Library elsewhere(dir.file("no/such/folder/UserLayers.txt"));
  elsewhere.addEntry(silica());
  EXPECT_EQ(elsewhere.save().code, 3);
}

TEST(Region_Library, UnparsableDataEndsTheReadAndIsKeptBeforeTheNextSave) {
  const struct {
    const char* what;
    std::string bytes;
    size_t kept;
  } cases[] = {
      {"density not a number",
       headerOfVersion(30300004) + "\nregion:\nA\nAl\n2.7\n1\nAl\t1\t1\nnon-virtual\n0\n0\n0\n0\n" +
           "\nregion:\nB\nAl\nheavy\n1\nAl\t1\t1\nnon-virtual\n0\n0\n0\n0\n" +
           "\nregion:\nC\nAl\n2.7\n1\nAl\t1\t1\nnon-virtual\n0\n0\n0\n0\n",
       1},
      {"legacy fraction not a number", "A Al 2.7 1 Al 1 1\nB Al 2.7 1 Al x 1\nC Al 2.7 1 Al 1 1\n", 1},
      {"a stray last line without a line end",
       headerOfVersion(30300004) + "\nregion:\nA\nAl\n2.7\n1\nAl\t1\t1\nnon-virtual\n0\n0\n0\n0\n\nx", 1},
      {"cut in the middle of an entry", headerOfVersion(30300004) + "\nregion:\nA\nAl\n2.7\n2\nAl\t1\t1\n", 0},
  };
  // The read stops at the first entry it cannot parse and keeps the entries before it. The cases
  // are a non-numeric density or fraction, a stray last line with no full entry, and a file that
  // ends inside an entry whose count promises two elements.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    CapturedLog log;
    const std::string path = dir.write("UserLayers.txt", c.bytes);
    Region_Library library(path);
    library.load();
    EXPECT_TRUE(library.lastReadFailed());
    EXPECT_EQ(library.getEntries().size(), c.kept);
    // Each failed read logs one line naming the path.
    EXPECT_EQ(log.find(1, path).size(), 1u);

    ASSERT_EQ(library.addEntry(silica()), 0);
    // The first save after a failed read copies the file's original bytes to path.bak before
    // rewriting it.
    EXPECT_EQ(readWholeFile(path + ".bak"), c.bytes);
    // The copy is made once: the next save keeps it as it was.
    ASSERT_EQ(library.addEntry(virtualLayer()), 0);
    EXPECT_EQ(readWholeFile(path + ".bak"), c.bytes);
  }
}

TEST(Region_Library, MissingFileLeavesTheLibraryEmpty) {
  TempDir dir;
  Region_Library missing(dir.file("UserLayers.txt"));
  missing.load();
  EXPECT_TRUE(missing.getEntries().empty());
  EXPECT_FALSE(missing.lastReadFailed());
  // A folder given as the path also reads as an empty library.
  Region_Library folder(dir.path());
  folder.load();
  EXPECT_TRUE(folder.getEntries().empty());
}

TEST(Region_Library, ApplyingEntriesToARegion) {
  TempDir dir;
  Region_Library library(dir.file("UserLayers.txt"));
  ASSERT_EQ(library.addEntry(virtualLayer()), 0);
  // Fractions that differ from the formula's, saved with and without the user
  // composition flag.
  for (int32_t flag : {0, 1}) {
    Region_Composition alumina;
    alumina.name = "Alumina " + std::to_string(flag);
    alumina.setComposition("Al2O3");
    alumina.userCompositionFlag = flag;
    // These hand-set fractions differ from the Al2O3 ones, and the stored density of 1.0 is never
    // read back below.
    alumina.elements[0]->FWt = 0.6;
    alumina.elements[0]->atomicFraction = 0.3;
    alumina.elements[1]->FWt = 0.4;
    alumina.elements[1]->atomicFraction = 0.7;
    alumina.density = 1.0;
    ASSERT_EQ(library.addEntry(alumina), 0);
  }
  Region_Composition region;
  region.setComposition("Cu");
  // Assigning replaces the region's elements and name with the entry's, dropping the Cu parsed
  // before.
  region.assignFromLibraryEntry(*library.findEntry("Virtual"));
  ASSERT_EQ(region.elements.size(), 1u);
  EXPECT_TRUE(region.elements[0]->isVirtual);
  EXPECT_EQ(region.elements[0]->atomicNumber, 14.5);
  EXPECT_EQ(region.elements[0]->atomicWeight, 29.0);
  EXPECT_EQ(region.elements[0]->density, 2.4);
  EXPECT_EQ(region.name, "Virtual");

  Region_Composition formula;
  formula.setComposition("Al2O3");
  const struct {
    const char* entry;
    double density;
  } cases[] = {
      // The density of the formula, with the table's fractions.
      {"Alumina 0", formula.density},
      // The formula pass leaves user fractions at 0; the density follows the entry's.
      {"Alumina 1", 1 / (0.6 / 2.7 + 0.4 / 1.429)},
  };
  // Both cases keep the entry's fractions. Without the flag the density comes from the formula;
  // with it, the density comes from the entry's weights: 1 / (0.6 / 2.7 + 0.4 / 1.429) = about
  // 1.9915.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    Region_Composition other;
    other.assignFromLibraryEntry(*library.findEntry(c.entry));
    ASSERT_EQ(other.elements.size(), 2u);
    EXPECT_EQ(other.elements[0]->FWt, 0.6);
    EXPECT_EQ(other.elements[1]->atomicFraction, 0.7);
    EXPECT_EQ(other.compositionText, "Al2O3");
    EXPECT_DOUBLE_EQ(other.density, c.density);
  }
}
