#include "Models/CrossSections/CrossSectionDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Models/CrossSections/CrossSectionDatabaseElement.h"
#include "Models/CrossSections/CrossSectionInfo.h"
#include "Models/CrossSections/EnergyBracket.h"
#include "Models/ElementData.h"
#include "Models/TabulatedInterpolation.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"
#include "support/CapturedLog.h"
#include "support/TempDir.h"

namespace {

ElementData element(const char* symbol) {
  ElementData e;
  e.setSymbol(symbol);
  e.setFromSymbol(1);
  return e;
}

std::string record(double energy, int pairs = 3, double total = 0.0) {
  CrossSectionInfo info;
  info.energy = energy;
  info.totalCrossSection = total > 0.0 ? total : 1e-3 / energy;
  info.thirdValue = 7;
  for (int i = 0; i < pairs; ++i) {
    info.x.push_back(pairs > 1 ? i / double(pairs - 1) : 0.0);
    info.y.push_back(3.14 * i);
  }
  std::ostringstream out;
  info.write(out);
  return out.str();
}

int32_t loadError(const std::string& path) {
  try {
    CrossSectionDatabaseElement loaded;
    loaded.loadElement(path);
  } catch (const quivex_error& error) {
    return error.code;
  }
  return 0;
}

}  // namespace

TEST(CrossSectionDatabaseElement, FileNamesAreTriedInOrder) {
  const struct {
    const char* symbol;
    std::vector<std::string> names;  // in the order they are tried
  } cases[] = {
      {"C", {"CS_06.bin", "CS_C.bin", "EL6.els", "rcc"}},
      {"Au", {"CS_79.bin", "CS_Au.bin", "EL79.els", "rau"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    TempDir dir;
    const ElementData e = element(c.symbol);
    // A folder of the first name is no candidate.
    std::filesystem::create_directory(dir.file(c.names[0]));
    for (const std::string& name : c.names) dir.write(name, "x");
    // Case matters on this system: an upper-case "RCC" is never taken for "rcc".
    dir.write("CS_" + std::string(c.symbol) + ".BIN", "x");
    for (size_t i = 1; i < c.names.size(); ++i) {
      EXPECT_EQ(CrossSectionDatabaseElement::findFile(e, dir.path()), dir.file(c.names[i]));
      std::filesystem::remove(dir.file(c.names[i]));
    }
    EXPECT_EQ(CrossSectionDatabaseElement::findFile(e, dir.path()), dir.path());
    std::filesystem::remove(dir.file(c.names[0]));
    dir.write(c.names[0], "x");
    EXPECT_EQ(CrossSectionDatabaseElement::findFile(e, dir.path()), dir.file(c.names[0]));
  }
}

TEST(CrossSectionDatabaseElement, LoadsRecordsAndLogsTheirRange) {
  TempDir dir;
  CapturedLog log;
  const std::string path = dir.write("CS_06.bin", record(0.1) + record(2.5, 5));
  CrossSectionDatabaseElement loaded;
  loaded.loadElement(path);
  EXPECT_EQ(loaded.getEnergies(), (std::vector<double>{0.1, 2.5}));
  ASSERT_EQ(loaded.getRecords().size(), 2u);
  EXPECT_EQ(loaded.getRecords()[1]->x.size(), 5u);
  EXPECT_EQ(loaded.getRecords()[1]->thirdValue, 7);
  EXPECT_EQ(log.find(3, "Cross section database path: " + path).size(), 1u);
  EXPECT_EQ(log.find(3, "\tNumber of energies: 2").size(), 1u);
  EXPECT_EQ(log.find(3, "\tMinimum energy (keV): 0.1").size(), 1u);
  EXPECT_EQ(log.find(3, "\tMaximum energy (keV): 2.5").size(), 1u);
}

TEST(CrossSectionDatabaseElement, MissingOrDamagedFilesAreRefused) {
  TempDir dir;
  std::string hugeCount = record(1.0);
  hugeCount[4 + 24] = '\xff';  // pair count 0x7fff...
  hugeCount[4 + 24 + 3] = '\x7f';
  std::string negativeCount = record(1.0);
  for (int i = 0; i < 4; ++i) negativeCount[4 + 24 + i] = '\xff';
  const std::string good = record(0.1) + record(1.0);
  const struct {
    const char* what;
    std::string bytes;
    int32_t code;
  } cases[] = {
      {"two records", good, 0},
      {"empty file", "", 18},
      {"one record", record(1.0), 18},
      {"cut in the last pair", good.substr(0, good.size() - 1), 18},
      {"cut in a record's header", good + record(2.0).substr(0, 20), 18},
      {"pair count beyond the file", record(0.1) + hugeCount, 18},
      {"negative pair count", record(0.1) + negativeCount, 18},
      {"a record with one pair", record(0.1) + record(1.0, 1), 18},
      {"a record without pairs", record(0.1) + record(1.0, 0), 18},
      {"energies not ascending", record(1.0) + record(1.0), 18},
      {"energies descending", record(2.0) + record(1.0), 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(loadError(dir.write("CS_06.bin", c.bytes)), c.code);
  }
  EXPECT_EQ(loadError(dir.file("absent.bin")), 19);
  EXPECT_EQ(loadError(dir.path()), 19);  // what findFile gives when nothing is there
}

TEST(CrossSectionDatabase, SlotIsFilledOnlyByACompleteLoad) {
  TempDir dir;
  CrossSectionDatabase database;
  database.setFolder(dir.path());
  const ElementData carbon = element("C");
  EXPECT_THROW(database.loadElement(6, carbon), quivex_error);
  EXPECT_EQ(database.getElement(6), nullptr);
  dir.write("CS_06.bin", record(0.1));
  EXPECT_THROW(database.loadElement(6, carbon), quivex_error);
  EXPECT_EQ(database.getElement(6), nullptr);
  dir.write("CS_06.bin", record(0.1) + record(1.0));
  database.loadElement(6, carbon);
  ASSERT_NE(database.getElement(6), nullptr);
  EXPECT_EQ(database.getElement(6)->getEnergies().size(), 2u);
  for (int z : {-1, 150, 1000}) EXPECT_EQ(database.getElement(z), nullptr);
}

// The interpolation remembers the last energy's bracket; an element loaded again with
// other energies must not be answered from it.
TEST(CrossSectionDatabaseElement, ReloadedTablesAreBracketedAfresh) {
  TempDir dir;
  const double energy = 5.0;
  // Not a power of the energy, so that each bracket gives its own log-log value.
  const auto total = [](double e) { return 1e-3 * (1.0 + e * e); };
  const std::vector<std::vector<double>> files = {{1.0, 2.0, 4.0, 8.0}, {0.5, 6.0, 7.0, 9.0, 10.0}};
  CrossSectionDatabaseElement loaded;
  for (const std::vector<double>& energies : files) {
    std::string contents;
    for (double e : energies) contents += record(e, 5, total(e));
    loaded.loadElement(dir.write("CS_06.bin", contents));
    const std::size_t lo = bracketLow(energies, energy);
    const double expected = interpolateEnergy(energy, energies[lo], energies[lo + 1], total(energies[lo]),
                                              total(energies[lo + 1]), EnergyScale::LogLog);
    EXPECT_DOUBLE_EQ(energyInterpolateTotal(loaded, energy, EnergyScale::LogLog), expected);
    // x runs 0 .. 1 and y 0 .. 4 pi in every record: the angle is the same at any energy.
    EXPECT_DOUBLE_EQ(energyInterpolateAngle(loaded, energy, 0.5, EnergyScale::LogLog), 3.14 * 2);
  }
}

// Along a trajectory the energy falls step by step and the bracket of the last
// look-up is kept while the energy stays inside it: energies falling onto and through
// every tabulated energy, from above the last to below the first, a step back up, and
// two elements asked in turn, must each get the bracket a fresh search gives.
TEST(CrossSectionDatabaseElement, FallingEnergiesKeepExactBrackets) {
  TempDir dir;
  const auto total = [](double e) { return 1e-3 * (1.0 + e * e); };
  const std::vector<std::vector<double>> tables = {{0.05, 0.3, 1.0, 4.0, 30.0}, {0.02, 0.5, 2.0, 10.0, 20.0, 30.0}};
  std::vector<std::unique_ptr<CrossSectionDatabaseElement>> loaded;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    std::string contents;
    for (double e : tables[t]) contents += record(e, 5, total(e));
    loaded.push_back(std::make_unique<CrossSectionDatabaseElement>());
    loaded.back()->loadElement(dir.write("CS_0" + std::to_string(t + 6) + ".bin", contents));
  }
  std::vector<double> energies = {40.0, 30.0};
  for (double e = 30.0; e > 0.01; e *= 0.93) energies.push_back(e);
  for (const std::vector<double>& table : tables)
    for (double e : table) {
      energies.push_back(e);
      energies.push_back(std::nextafter(e, 0.0));
    }
  energies.insert(energies.end(), {0.01, 3.0, 2.9, 0.5, 0.49999, 35.0, 29.0});
  for (bool alternate : {false, true})
    for (std::size_t i = 0; i < energies.size(); ++i) {
      const std::size_t t = alternate ? i % 2 : 0;
      const std::vector<double>& table = tables[t];
      const double e = energies[i];
      const std::size_t lo = bracketLow(table, e);
      const double expected =
          interpolateEnergy(e, table[lo], table[lo + 1], total(table[lo]), total(table[lo + 1]), EnergyScale::LogLog);
      EXPECT_NEAR(energyInterpolateTotal(*loaded[t], e, EnergyScale::LogLog), expected, 1e-13 * expected)
          << "table " << t << " E " << e;
    }
}

// The transport reads the tables in a flat layout with precomputed slopes and
// logarithms; it must give what interpolating the records themselves gives, to
// rounding: inside and outside the energies, at and between the pairs, beyond the
// ends of a record, on a flat run of x, and with a zero angle (no log-log there).
TEST(CrossSectionDatabaseElement, FlatTablesInterpolateAsTheRecordsDo) {
  TempDir dir;
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const std::vector<double> energies = {0.05, 0.1, 0.35, 1.0, 2.5, 7.0, 20.0, 30.0};
  std::vector<CrossSectionInfo> records;
  std::string contents;
  for (double e : energies) {
    CrossSectionInfo info;
    info.energy = e;
    info.totalCrossSection = 1e-3 * (1.0 + 3.0 / e + 0.1 * std::sin(e));
    double x = 0.0, y = e == 1.0 ? 0.0 : 1e-4;  // one record starts at a zero angle
    for (int i = 0; i < 40; ++i) {
      info.x.push_back(x);
      info.y.push_back(y);
      if (i != 20) x += 0.05 * uniform(random) + 1e-6;  // pairs 20 and 21 share x
      y += 0.2 * uniform(random);
    }
    std::ostringstream out;
    info.write(out);
    contents += out.str();
    records.push_back(info);
  }
  CrossSectionDatabaseElement loaded;
  loaded.loadElement(dir.write("CS_29.bin", contents));

  const auto expectClose = [](double got, double want, const std::string& what) {
    EXPECT_NEAR(got, want, 1e-13 * std::fabs(want) + 1e-300) << what;
  };
  std::vector<double> probabilities = {-0.05, 0.0, 1.2, 2.0};
  for (const CrossSectionInfo& info : records)
    for (double x : info.x) probabilities.push_back(x);
  for (int i = 0; i < 200; ++i) probabilities.push_back(uniform(random) * 1.1);
  for (std::size_t i = 0; i < records.size(); ++i)
    for (double r : probabilities)
      expectClose(loaded.angleAt(i, r), tableInterpolate(records[i], r),
                  "record " + std::to_string(i) + " r " + std::to_string(r));

  std::vector<double> testEnergies = {0.01, 0.05, 0.07, 1.0, 1.3, 29.0, 30.0, 45.0};
  for (int i = 0; i < 100; ++i) testEnergies.push_back(0.05 * std::pow(600.0, uniform(random)));
  for (double e : testEnergies) {
    const std::size_t lo = bracketLow(energies, e);
    for (EnergyScale scale : {EnergyScale::LogLog, EnergyScale::Linear}) {
      const std::string what = "E " + std::to_string(e) + (scale == EnergyScale::LogLog ? " log-log" : " linear");
      expectClose(energyInterpolateTotal(loaded, e, scale),
                  interpolateEnergy(e, energies[lo], energies[lo + 1], records[lo].totalCrossSection,
                                    records[lo + 1].totalCrossSection, scale),
                  what);
      for (double r : {0.0, 0.3, 0.77, 1.0})
        expectClose(energyInterpolateAngle(loaded, e, r, scale),
                    interpolateEnergy(e, energies[lo], energies[lo + 1], tableInterpolate(records[lo], r),
                                      tableInterpolate(records[lo + 1], r), scale),
                    what + " r " + std::to_string(r));
    }
  }
}

// The transport keeps one bracket per element from step to step and from the total
// cross section to the angle draw. Whatever it saw before (falling energies, a step
// back up, another element, the same element loaded again with other energies), a
// kept bracket must answer exactly what a fresh look-up answers.
TEST(EnergyBracket, AKeptBracketAnswersAsAFreshLookUp) {
  TempDir dir;
  const auto total = [](double e) { return 1e-3 * (1.0 + e * e); };
  const std::vector<std::vector<double>> tables = {{0.05, 0.3, 1.0, 4.0, 30.0}, {0.02, 0.5, 2.0, 10.0, 20.0, 30.0}};
  const auto contents = [&](const std::vector<double>& energies) {
    std::string text;
    for (double e : energies) text += record(e, 7, total(e));
    return text;
  };
  CrossSectionDatabaseElement first, second;
  first.loadElement(dir.write("CS_06.bin", contents(tables[0])));
  second.loadElement(dir.write("CS_07.bin", contents(tables[1])));
  std::vector<double> energies = {40.0, 30.0};
  for (double e = 30.0; e > 0.01; e *= 0.93) energies.push_back(e);
  energies.insert(energies.end(), {0.01, 3.0, 2.9, 0.5, 0.49999, 35.0, 29.0});

  EnergyBracket kept;
  const auto expectFresh = [&](const CrossSectionDatabaseElement& element, double e, const std::string& what) {
    kept.find(element, e);
    EXPECT_EQ(kept.total(element), energyInterpolateTotal(element, e, EnergyScale::LogLog)) << what << " E " << e;
    for (double r : {0.0, 0.37, 0.999})
      EXPECT_EQ(kept.angle(element, r), energyInterpolateAngle(element, e, r, EnergyScale::LogLog))
          << what << " E " << e << " r " << r;
  };
  for (double e : energies) expectFresh(first, e, "one element");
  for (std::size_t i = 0; i < energies.size(); ++i)
    expectFresh(i % 2 ? second : first, energies[i], "two elements in turn");
  // The same element object and energy after a reload with other energies.
  kept.find(first, 5.0);
  first.loadElement(dir.write("CS_06.bin", contents(tables[1])));
  expectFresh(first, 5.0, "reloaded");
  EXPECT_DOUBLE_EQ(kept.total(first), interpolateEnergy(5.0, 2.0, 10.0, total(2.0), total(10.0), EnergyScale::LogLog));
}
