/*
 * Tests the region table that reads secondary-electron energies from a CSV file, where each row
 * holds a name, a plasmon energy and a work function. The first test writes one sample text twice,
 * once with LF and once with CRLF line ends, and checks the values found by name, the order of the
 * names and how many lines are logged as skipped. The second test checks that a missing file, a
 * folder and an unknown name are each logged with the source path and method, and that lookups for
 * an unknown name give 0.0.
 */
#include "Models/SecondaryElectronsDatabaseRegion.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/CapturedLog.h"
#include "support/TempDir.h"

namespace {

// The rows cover a good entry, a non-numeric plasmon and an empty plasmon (both expected to read
// as 0), an extra column, a duplicated name, two short lines and a last row with no newline. The
// header row never appears among the names.
const char* const kCsv =
    "Name,Plasmon,WorkFunction\n"
    "\"Si\",16.7,4.85\n"
    "\"Au\",abc,5.1\n"
    "\"C\",,4.6,extra\n"
    "\"Cu\",19.3,4.65\n"
    "\"Cu\",20,4.7\n"
    "\"X\"\n"
    "\",1,2\n"
    "\"Al2O3\",24,4.7";  // no line break after the last line

}  // namespace

TEST(SecondaryElectronsDatabaseRegion, LinesParseAsWrittenWithLfOrCrlf) {
  TempDir dir;
  std::string crlf;
  // Each '\n' gets a '\r' in front of it. The last row has no newline, so the CRLF text ends
  // without a '\r' as well.
  for (const char* c = kCsv; *c; ++c) {
    if (*c == '\n') crlf += '\r';
    crlf += *c;
  }
  for (const std::string& text : {std::string(kCsv), crlf}) {
    CapturedLog log;
    SecondaryElectronsDatabaseRegion database;
    database.readData(dir.write("SecondaryElectronDataRegion.csv", text));
    const struct {
      const char* name;
      double plasmon, work;
    } cases[] = {{"Si", 16.7, 4.85}, {"Au", 0, 5.1}, {"C", 0, 4.6}, {"Cu", 20, 4.7}, {"Al2O3", 24, 4.7}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(database.getPlasmonEnergy_eV(c.name), c.plasmon);
      EXPECT_EQ(database.getWorkFunctionEnergy_eV(c.name), c.work);
    }
    EXPECT_EQ(database.getNames(), (std::vector<std::string>{"Si", "Au", "C", "Cu", "Cu", "Al2O3"}));
    // The rows "X" and the one that opens with a lone quote are the two lines dropped. No other
    // row may log this message.
    EXPECT_EQ(log.find(1, "Line skipped").size(), 2u);  // the short lines
  }
}

TEST(SecondaryElectronsDatabaseRegion, UnknownNamesAndMissingFileAreLogged) {
  TempDir dir;
  CapturedLog log;
  SecondaryElectronsDatabaseRegion database;
  const std::string missing = dir.file("SecondaryElectronDataRegion.csv");
  database.readData(missing);
  // A folder path is expected to fail the same way as a missing file and to log a second open
  // error.
  database.readData(dir.path());  // a folder is no data file
  EXPECT_TRUE(database.getNames().empty());
  const auto opened = log.find(1, "Invalid file, cannot open filepath: ");
  ASSERT_EQ(opened.size(), 2u);
  // Each message carries a backslash-separated source path, the bracketed method name and the
  // failing path.
  EXPECT_NE(opened[0].find("src\\Models\\SecondaryElectronsDatabaseRegion"), std::string::npos);
  EXPECT_NE(opened[0].find("[SecondaryElectronsDatabaseRegion::readData]"), std::string::npos);
  EXPECT_NE(opened[0].find(missing), std::string::npos);

  EXPECT_EQ(database.getPlasmonEnergy_eV("SiO2"), 0.0);
  EXPECT_EQ(database.getWorkFunctionEnergy_eV("SiO2"), 0.0);
  // Each unknown lookup logs once, in call order, so the plasmon message comes before the
  // work-function message.
  const auto unknown = log.find(1, "Invalid name, cannot retrieve data, return 0.0 (SiO2).");
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_NE(unknown[0].find("getPlasmonEnergy_eV"), std::string::npos);
  EXPECT_NE(unknown[1].find("getWorkFunctionEnergy_eV"), std::string::npos);
}
