/*
 * Tests ElementData's element table lookup, its binary record write and read across record
 * versions, its tab-separated describe output, cloning, and the two database folder settings.
 * Helpers build an element from a symbol, a sample with a distinct value in every persisted field,
 * and hand-built older records. A shared comparer checks exactly the fields a record stores. The
 * round-trip and older-record tests depend on the byte layout: a 20-byte tag block, an int32
 * version, then fixed-size fields that include a three-byte symbol.
 */
#include "Models/ElementData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "Base/StreamUtils.h"
#include "support/CapturedLog.h"

namespace {

// One table row as the test expects setFromSymbol to fill it; z is a double because atomicNumber
// is compared as a double.
struct ExpectedRow {
  const char* symbol;
  double z, density, weight, ef, kf, ep;
};

// Every entry of the published element table.
const ExpectedRow kExpected[] = {
    {"Va", 0, 1, 1, 0, 0, 0},
    {"H", 1, 0.0899, 1.0079, 1.0, 70000000.0, 15},
    {"He", 2, 0.1787, 4.0026, 1.0, 70000000.0, 15},
    {"Li", 3, 0.53, 6.941, 4.7, 110000000, 7.1},
    {"Be", 4, 1.85, 9.01218, 1.0, 70000000.0, 18.7},
    {"B", 5, 2.34, 10.81, 1.0, 70000000.0, 22.7},
    {"C", 6, 2.62, 12.011, 1.0, 70000000.0, 15},
    {"N", 7, 1.251, 14.0067, 1.0, 70000000.0, 15},
    {"O", 8, 1.429, 15.9994, 1.0, 70000000.0, 15},
    {"F", 9, 1.696, 18.9994, 1.0, 70000000.0, 15},
    {"Ne", 10, 0.901, 20.179, 1.0, 70000000.0, 15},
    {"Na", 11, 0.97, 22.98977, 3.1, 90000000, 5.7},
    {"Mg", 12, 1.74, 24.305, 1.0, 70000000.0, 10.3},
    {"Al", 13, 2.7, 26.98154, 1.0, 70000000.0, 15},
    {"Si", 14, 2.33, 28.0855, 0.555, 40000000, 16.7},
    {"P", 15, 1.827, 30.97376, 1.0, 70000000.0, 15},
    {"S", 16, 2.07, 32.06, 1.0, 70000000.0, 15},
    {"Cl", 17, 8.96, 35.453, 1.0, 70000000.0, 15},
    {"Ar", 18, 1.784, 39.948, 1.0, 70000000.0, 15},
    {"K", 19, 0.86, 39.0983, 1.0, 70000000.0, 3.7},
    {"Ca", 20, 1.56, 40.08, 1.0, 70000000.0, 8.8},
    {"Sc", 21, 3, 44.9559, 1.0, 70000000.0, 14},
    {"Ti", 22, 4.5, 47.9, 1.0, 70000000.0, 17.9},
    {"V", 23, 5.8, 50.9415, 1.0, 70000000.0, 21.8},
    {"Cr", 24, 7.19, 51.996, 1.0, 70000000.0, 24.9},
    {"Mn", 25, 7.43, 54.938, 1.0, 70000000.0, 21.6},
    {"Fe", 26, 7.86, 55.847, 1.0, 70000000.0, 23},
    {"Co", 27, 8.9, 58.9332, 1.0, 70000000.0, 20.9},
    {"Ni", 28, 8.9, 58.7, 1.0, 70000000.0, 20.7},
    {"Cu", 29, 8.96, 63.546, 7.0, 135000000, 19.3},
    {"Zn", 30, 7.14, 65.38, 1.0, 70000000.0, 17.2},
    {"Ga", 31, 5.91, 69.72, 1.0, 70000000.0, 13.8},
    {"Ge", 32, 5.32, 72.59, 1.0, 70000000.0, 16.2},
    {"As", 33, 5.72, 74.9216, 1.0, 70000000.0, 15},
    {"Se", 34, 4.8, 78.96, 1.0, 70000000.0, 15},
    {"Br", 35, 3.12, 79.904, 1.0, 70000000.0, 15},
    {"Kr", 36, 3.74, 83.8, 1.0, 70000000.0, 15},
    {"Rb", 37, 1.53, 85.4678, 1.0, 70000000.0, 3.41},
    {"Sr", 38, 2.6, 87.62, 1.0, 70000000.0, 8},
    {"Y", 39, 4.5, 88.9059, 1.0, 70000000.0, 12.5},
    {"Zr", 40, 6.49, 91.22, 1.0, 70000000.0, 15},
    {"Nb", 41, 8.56, 92.9064, 1.0, 70000000.0, 15},
    {"Mo", 42, 10.2, 95.94, 1.0, 70000000.0, 15},
    {"Tc", 43, 11.5, 98.91, 1.0, 70000000.0, 15},
    {"Ru", 44, 12.2, 101.07, 1.0, 70000000.0, 15},
    {"Rh", 45, 12.4, 102.9055, 1.0, 70000000.0, 15},
    {"Pd", 46, 12, 106.4, 1.0, 70000000.0, 15},
    {"Ag", 47, 10.5, 107.868, 5.5, 119000000, 15},
    {"Cd", 48, 8.65, 112.41, 1.0, 70000000.0, 19.2},
    {"In", 49, 7.31, 114.82, 1.0, 70000000.0, 15},
    {"Sn", 50, 7.3, 118.69, 1.0, 70000000.0, 13.4},
    {"Sb", 51, 6.68, 121.75, 1.0, 70000000.0, 15.2},
    {"Te", 52, 6.24, 127.6, 1.0, 70000000.0, 17},
    {"I", 53, 4.92, 126.9045, 1.0, 70000000.0, 11.4},
    {"Xe", 54, 5.89, 131.3, 1.0, 70000000.0, 15},
    {"Cs", 55, 1.87, 132.9054, 1.0, 70000000.0, 2.9},
    {"Ba", 56, 3.5, 137.33, 1.0, 70000000.0, 7.2},
    {"La", 57, 6.7, 138.9055, 1.0, 70000000.0, 15},
    {"Ce", 58, 6.78, 140.12, 1.0, 70000000.0, 15},
    {"Pr", 59, 6.77, 140.9077, 1.0, 70000000.0, 15},
    {"Nd", 60, 7, 144.24, 1.0, 70000000.0, 15},
    {"Pm", 61, 6.475, 145, 1.0, 70000000.0, 15},
    {"Sm", 62, 7.54, 150.4, 1.0, 70000000.0, 15},
    {"Eu", 63, 5.26, 151.96, 1.0, 70000000.0, 15},
    {"Gd", 64, 7.89, 157.25, 1.0, 70000000.0, 15},
    {"Tb", 65, 8.27, 158.9254, 1.0, 70000000.0, 13.3},
    {"Dy", 66, 8.54, 160.5, 1.0, 70000000.0, 15},
    {"Ho", 67, 10.07, 164.9, 1.0, 70000000.0, 15},
    {"Er", 68, 9.05, 167.26, 1.0, 70000000.0, 14},
    {"Tm", 69, 9.33, 168.9342, 1.0, 70000000.0, 15},
    {"Yb", 70, 6.98, 173.04, 1.0, 70000000.0, 15},
    {"Lu", 71, 9.84, 174.967, 1.0, 70000000.0, 15},
    {"Hf", 72, 13.1, 178.49, 1.0, 70000000.0, 15},
    {"Ta", 73, 16.6, 180.9479, 1.0, 70000000.0, 15},
    {"W", 74, 19.3, 183.85, 1.0, 70000000.0, 15},
    {"Re", 75, 21, 186.207, 1.0, 70000000.0, 15},
    {"Os", 76, 22.4, 190.2, 1.0, 70000000.0, 15},
    {"Ir", 77, 22.5, 192.22, 1.0, 70000000.0, 15},
    {"Pt", 78, 21.4, 195.09, 1.0, 70000000.0, 35},
    {"Au", 79, 19.3, 196.9665, 5.5, 119000000, 15},
    {"Hg", 80, 13.53, 200.59, 1.0, 70000000.0, 15},
    {"Tl", 81, 11.85, 204.37, 1.0, 70000000.0, 15},
    {"Pb", 82, 11.4, 207.2, 1.0, 70000000.0, 13},
    {"Bi", 83, 9.8, 209, 1.0, 70000000.0, 14.2},
    {"Po", 84, 9.4, 210, 1.0, 70000000.0, 15},
    {"At", 85, 0, 210, 1.0, 70000000.0, 15},
    {"Rn", 86, 9.91, 222, 1.0, 70000000.0, 15},
    {"Fr", 87, 0, 223, 1.0, 70000000.0, 15},
    {"Ra", 88, 5, 226.0254, 1.0, 70000000.0, 15},
    {"Ac", 89, 10.07, 227.0278, 1.0, 70000000.0, 25},
    {"Th", 90, 11.7, 232.0381, 1.0, 70000000.0, 15},
    {"Pa", 91, 15.4, 231.0359, 1.0, 70000000.0, 15},
    {"U", 92, 18.9, 238.029, 1.0, 70000000.0, 15},
    {"Np", 93, 20.4, 237.0482, 1.0, 70000000.0, 15},
    {"Pu", 94, 19.8, 244, 1.0, 70000000.0, 15},
    {"Am", 95, 13.6, 243, 1.0, 70000000.0, 15},
    {"Cm", 96, 13.511, 247, 1.0, 70000000.0, 15},
    {"Bk", 97, 0, 247, 1.0, 70000000.0, 15},
    {"Cf", 98, 0, 251, 1.0, 70000000.0, 15},
    {"Es", 99, 0, 254, 1.0, 70000000.0, 15},
    {"Fm", 100, 0, 257, 1.0, 70000000.0, 15},
    {"Md", 101, 0, 257, 1.0, 70000000.0, 15},
    {"No", 102, 0, 254, 1.0, 70000000.0, 15},
    {"Lr", 103, 0, 257, 1.0, 70000000.0, 15},
};

// Only the symbol is set, so for lookups and setFromSymbol the symbol is the sole input.
ElementData elementWithSymbol(const char* symbol) {
  ElementData element;
  element.setSymbol(symbol);
  return element;
}

// An element with a distinct value in every persisted field.
ElementData sampleElement() {
  // Each value differs from the others and from the defaults, so a reader that swaps or skips a
  // field fails the comparison. The region and per-weight fields are also set so tests can show
  // that they are not stored.
  ElementData e;
  e.FWt = 0.25;
  e.atomicFraction = 0.125;
  e.SigmaTElas = 3.5e-4;
  e.repetition = 7;
  e.atomicNumber = 29.5;
  e.setSymbol("Vv");
  e.isVirtual = true;
  e.density = 8.25;
  e.atomicWeight = 63.5;
  e.J = 0.314;
  e.KGauvin = 1.5;
  e.ZFWtOverA = 11.0;
  e.FWtOverA = 12.0;
  e.KMonsel = 2.5;
  e.ef = 7.0;
  e.kf = 1.35e8;
  e.ep = 19.3;
  e.Int_PRZ[0] = 1;
  e.Int_PRZ[1] = 2;
  e.Int_PRZ[2] = 3;
  e.Int_PRZ_ABS[0] = 4;
  e.Int_PRZ_ABS[1] = 5;
  e.Int_PRZ_ABS[2] = 6;
  e.regionName = "Box_1 Inside";
  e.regionId = 3;
  return e;
}

// Compares exactly the fields a record stores, and compares the symbol as all three bytes so its
// terminator counts. ZFWtOverA, FWtOverA and the region fields are left out.
void expectPersistedFieldsEqual(const ElementData& a, const ElementData& b) {
  EXPECT_EQ(a.FWt, b.FWt);
  EXPECT_EQ(a.atomicFraction, b.atomicFraction);
  EXPECT_EQ(a.SigmaTElas, b.SigmaTElas);
  EXPECT_EQ(a.repetition, b.repetition);
  EXPECT_EQ(a.atomicNumber, b.atomicNumber);
  EXPECT_EQ(a.isVirtual, b.isVirtual);
  EXPECT_EQ(0, std::memcmp(a.symbol, b.symbol, 3));
  EXPECT_EQ(a.density, b.density);
  EXPECT_EQ(a.atomicWeight, b.atomicWeight);
  EXPECT_EQ(a.J, b.J);
  EXPECT_EQ(a.KGauvin, b.KGauvin);
  EXPECT_EQ(a.KMonsel, b.KMonsel);
  EXPECT_EQ(a.ef, b.ef);
  EXPECT_EQ(a.kf, b.kf);
  EXPECT_EQ(a.ep, b.ep);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.Int_PRZ[i], b.Int_PRZ[i]);
    EXPECT_EQ(a.Int_PRZ_ABS[i], b.Int_PRZ_ABS[i]);
  }
}

// An older element record: old tag or current tag with an old version, int32 or
// double Z, and the four doubles those versions keep after ep.
std::string olderRecord(int32_t version, const ElementData& e) {
  std::ostringstream out;
  // Version 0 stands for the old tag, which has no version number after it; the leading junk
  // checks that the reader scans forward to the tag.
  if (version == 0) {
    out << "junk";  // the old tag is searched for without a limit
    writeTag(out, "*ELEMENTDATA%%%");
  } else {
    writeTag(out, "*ELEMENTDATA_XX");
    writeInt32(out, version);
  }
  writeInt32(out, 0);
  writeDouble(out, e.FWt);
  writeDouble(out, e.atomicFraction);
  writeDouble(out, e.SigmaTElas);
  writeInt32(out, e.repetition);
  // From 30105004 on, Z is a double followed by the virtual flag. Earlier records hold Z as an
  // int32 with no flag, so Z must be whole for those records to round trip.
  if (version >= 30105004) {
    writeDouble(out, e.atomicNumber);
    writeInt32(out, e.isVirtual ? 1 : 0);
  } else {
    writeInt32(out, static_cast<int32_t>(e.atomicNumber));
  }
  out.write(e.symbol, 3);
  for (double v : {e.density, e.atomicWeight, e.J, e.KGauvin, e.KMonsel, e.ef, e.kf, e.ep}) writeDouble(out, v);
  // Only older versions have these four doubles after ep; negative values would show up if the
  // reader put them into a kept field.
  for (double dropped : {-1.0, -2.0, -3.0, -4.0}) writeDouble(out, dropped);
  for (double v : e.Int_PRZ) writeDouble(out, v);
  for (double v : e.Int_PRZ_ABS) writeDouble(out, v);
  // The test reads this sentinel back to prove the reader consumed exactly the record's bytes.
  writeInt32(out, 0x5a5a5a5a);  // whatever follows must not be consumed
  return out.str();
}

}  // namespace

TEST(ElementData, TableHoldsEveryPublishedEntry) {
  // 104 rows: the Va entry at Z 0 plus Z 1 through 103.
  ASSERT_EQ(std::size(kExpected), 104u);
  for (const ExpectedRow& row : kExpected) {
    SCOPED_TRACE(row.symbol);
    ElementData element = elementWithSymbol(row.symbol);
    // The argument becomes repetition, which is checked below alongside the table values.
    element.setFromSymbol(3);
    EXPECT_EQ(element.atomicNumber, row.z);
    EXPECT_EQ(element.density, row.density);
    EXPECT_EQ(element.atomicWeight, row.weight);
    EXPECT_EQ(element.ef, row.ef);
    EXPECT_EQ(element.kf, row.kf);
    EXPECT_EQ(element.ep, row.ep);
    EXPECT_EQ(element.repetition, 3);
  }
}

TEST(ElementData, LookupIsExactAndCaseSensitive) {
  // Only exact, case-matching symbols are found: cu and CU miss Cu, and Vv and the empty symbol
  // also miss.
  const struct {
    const char* symbol;
    bool found;
    double z;
  } cases[] = {
      {"Cu", true, 29}, {"Es", true, 99}, {"C", true, 6},   {"Va", true, 0},  {"cu", false, 0},
      {"CU", false, 0}, {"Xx", false, 0}, {"Vv", false, 0}, {"Ca", true, 20}, {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    ElementData::TableEntry entry;
    const ElementData element = elementWithSymbol(c.symbol);
    // entry is checked only when the symbol is found, since nothing is expected of it on a miss.
    EXPECT_EQ(ElementData::lookupSymbol(element.symbol, entry), c.found);
    if (c.found) {
      EXPECT_EQ(entry.atomicNumber, c.z);
    }
  }
}

TEST(ElementData, UnknownSymbolMarksOnlyTheDensity) {
  // An unknown symbol sets density to -1 and still stores repetition, leaving every other table
  // field as it was.
  for (const char* symbol : {"cu", "CU", "Xx"}) {
    SCOPED_TRACE(symbol);
    ElementData element = elementWithSymbol(symbol);
    element.atomicNumber = 5;
    element.atomicWeight = 6;
    element.ef = 7;
    element.kf = 8;
    element.ep = 9;
    element.density = 4;
    element.setFromSymbol(2);
    EXPECT_EQ(element.density, -1.0);
    EXPECT_EQ(element.repetition, 2);
    EXPECT_EQ(element.atomicNumber, 5);
    EXPECT_EQ(element.atomicWeight, 6);
    EXPECT_EQ(element.ef, 7);
    EXPECT_EQ(element.kf, 8);
    EXPECT_EQ(element.ep, 9);
  }
  ElementData virtualElement = elementWithSymbol("Vv");
  virtualElement.isVirtual = true;
  virtualElement.density = 3.3;
  // A virtual element keeps its own density even though its symbol is not in the table.
  virtualElement.setFromSymbol(1);
  EXPECT_EQ(virtualElement.density, 3.3);
}

TEST(ElementData, RecordIs183BytesAndRoundTrips) {
  const ElementData element = sampleElement();
  std::stringstream stream;
  element.write(stream);
  const std::string bytes = stream.str();
  // 183 = 20 tag bytes + 4 version + 4-byte int + 3×8 doubles + 4 repetition + 8 Z + 4 flag + 3
  // symbol + 8×8 doubles through ep + 6×8 for the two Int_PRZ arrays; the current version has no
  // dropped doubles.
  ASSERT_EQ(bytes.size(), 183u);
  // The tag starts at offset 4 and fills 16 bytes, including its null.
  EXPECT_EQ(bytes.substr(4, 16), std::string("*ELEMENTDATA_XX") + '\0');
  int32_t version = 0;
  std::memcpy(&version, bytes.data() + 20, 4);
  EXPECT_EQ(version, 30105010);

  ElementData back;
  // The same stream is read from its start, because nothing has been read from it yet.
  back.read(stream);
  ASSERT_FALSE(stream.fail());
  expectPersistedFieldsEqual(back, element);
  // Neither the two per-weight values nor the export's region fields are stored.
  EXPECT_EQ(back.ZFWtOverA, 0.0);
  EXPECT_EQ(back.FWtOverA, 0.0);
  EXPECT_EQ(back.regionName, "");
  EXPECT_EQ(back.regionId, 0);
}

TEST(ElementData, OlderRecordsReadByVersion) {
  ElementData element = sampleElement();
  element.atomicNumber = 29;
  // Covers the old tag, the last version with an int32 Z, the first with a double Z, and a later
  // version that still has the four dropped doubles.
  for (int32_t version : {0, 30105003, 30105004, 30105009}) {
    SCOPED_TRACE(version);
    // Records without the flag have no virtual elements.
    ElementData source = element;
    source.isVirtual = version >= 30105004;
    std::istringstream in(olderRecord(version, source));
    ElementData back;
    back.read(in);
    ASSERT_FALSE(in.fail());
    expectPersistedFieldsEqual(back, source);
    // The sentinel must be the next value, which shows that each version also consumed its dropped
    // doubles.
    EXPECT_EQ(readInt32(in), 0x5a5a5a5a);
  }
}

TEST(ElementData, MissingTagLeavesTheElementUnchanged) {
  ElementData element = sampleElement();
  // 300 bytes with no tag: read finds nothing and must not change any field.
  std::istringstream in(std::string(300, 'x'));
  element.read(in);
  expectPersistedFieldsEqual(element, sampleElement());
}

TEST(ElementData, SymbolWithoutTerminatorIsCutToTwoCharacters) {
  std::stringstream stream;
  sampleElement().write(stream);
  std::string bytes = stream.str();
  // 68 = tag block 20 + version 4 + int 4 + three doubles 24 + repetition 4 + Z 8 + flag 4.
  const size_t symbolAt = 20 + 4 + 4 + 24 + 4 + 8 + 4;
  ASSERT_EQ(bytes.substr(symbolAt, 3), std::string("Vv") + '\0');
  // Overwriting the terminator leaves three symbol characters and no null.
  bytes[symbolAt + 2] = 'Q';
  std::istringstream in(bytes);
  ElementData back;
  back.read(in);
  // The reader forces the third byte to null but still consumes all three bytes.
  EXPECT_EQ(back.symbol[2], '\0');
  EXPECT_EQ(back.symbolText(), "Vv");
  EXPECT_EQ(back.ep, 19.3);  // the fields after the symbol stay aligned
}

TEST(ElementData, DescribeWritesSelectedValuesInOrder) {
  ElementData element = sampleElement();
  std::ostringstream all;
  // With every bit set in both masks, describe writes every value, each after a tab, in a fixed
  // order beginning with symbol, region name and region id. Default stream formatting prints
  // 3.5e-4 as 0.00035 and 1.35e8 as 1.35e+08.
  EXPECT_EQ(element.describe(0xFFFFFFFFu, all, 0xFFFFFFFFu).code, 0);
  EXPECT_EQ(all.str(),
            "\tVv\tBox_1 Inside\t3\t29.5\t0.25\t0.125\t0.00035\t7\t8.25\t63.5\t0.314\t1.5\t2.5\t7\t1.35e+08\t19.3"
            "\t(1, 2, 3)\t(4, 5, 6)");
  std::ostringstream some;
  // With only a few bits selected in the first and last masks, the output keeps the same relative
  // order: symbol, region id, density.
  element.describe(0x1 | 0x80, some, 0x40);
  EXPECT_EQ(some.str(), "\tVv\t3\t8.25");
}

TEST(ElementData, CloneCopiesOrDeletes) {
  const ElementData source = sampleElement();
  // With true, clone returns a new heap copy that also carries the region name.
  ElementData* copy = ElementData::clone(&source, true);
  ASSERT_NE(copy, nullptr);
  expectPersistedFieldsEqual(*copy, source);
  EXPECT_EQ(copy->regionName, source.regionName);
  EXPECT_EQ(ElementData::clone(copy, false), nullptr);  // deletes; leak checkers see it
  // A null source gives null whether copying or deleting.
  EXPECT_EQ(ElementData::clone(nullptr, true), nullptr);
  EXPECT_EQ(ElementData::clone(nullptr, false), nullptr);

  // Copying an ElementPtr gives an independent element, so changing the copy leaves the original's
  // FWt at 0.25.
  ElementPtr holder(new ElementData(source));
  ElementPtr second = holder;
  second->FWt = 0.9;
  EXPECT_EQ(holder->FWt, 0.25);
}

TEST(ElementData, DatabaseFolderSettersLogTheFolder) {
  CapturedLog log;
  ElementData::setElsepaPath("/data/elsepa");
  ElementData::setMottPath("/data/mott");
  EXPECT_EQ(ElementData::getElsepaPath(), "/data/elsepa");
  EXPECT_EQ(ElementData::getMottPath(), "/data/mott");
  // Each setter must log exactly one line naming the folder, and the two setters use different
  // labels.
  EXPECT_EQ(log.find(3, "ELSEPA path used: /data/elsepa").size(), 1u);
  EXPECT_EQ(log.find(3, "Czyzewski90 path used: /data/mott").size(), 1u);
}
