// The results text export of small hand-built simulations: exact lines of the
// header, the scan-point blocks and the trajectory blocks per mask, the sample
// tables, number formats and collision directions.

#include "Displays/ResultsTextExport.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Displays/ResultsTextExportFixture.h"
#include "Options/simulation_options.h"

namespace {

using namespace rtexport;
using Lines = std::vector<std::string>;

const Lines kHeader = {kEquals, quoted("WinQuivex 3.3.0.4"), kEquals};

Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Lines energyLines(const std::string& energy) { return {kEquals, quoted("initial energy") + "\t" + energy, kDashes}; }

// With every mask clear, neither added point writes a block, so the export is only the header and
// the energy lines.
TEST(ResultsTextExport, AllMasksClearWriteTheHeaderAndTheEnergyOnly) {
  FixtureSimulation fixture(20.0);
  fixture.addPoint(0, 0);
  fixture.addPoint(10, 0);
  EXPECT_EQ(splitLines(fixture.exportText(noMasks())), concat({kHeader, energyLines("20")}));
  // No scan points: the same.
  FixtureSimulation empty(15.5);
  // Setting every bit of the scan-point mask still adds nothing here, because point blocks are
  // written per scan point and this simulation has none.
  TextExportOptions scanOnly = noMasks();
  scanOnly.scanPoint = 0xFFFF;
  EXPECT_EQ(splitLines(empty.exportText(scanOnly)), concat({kHeader, energyLines("15.5")}));
}

// One scan-point mask paired with the lines it should give for point 1.
struct ScanPointCase {
  uint32_t mask;
  Lines block;  // of scan point 1, after its three title lines
};

TEST(ResultsTextExport, ScanPointLinesFollowTheirBits) {
  FixtureSimulation fixture;
  fixture.addPoint(0, 0);
  // Point 1 gets a distinct value in each field, so each expected line can be traced to its field;
  // point 0 keeps its defaults.
  scan_point& point = fixture.addPoint(-12.5, 7);
  point.energy = 20;
  point.depthExtent = 1234.5;
  point.electronsDone = 100;
  point.results.backscatteredCoefficient = 0.25;
  point.results.secondaryYield = 0.125;
  point.results.backscatteredCount = 1234567;
  point.results.sensorSignal = 2.5;
  point.results.secondaryCount = 12;
  point.results.adfDetector.transmittedCount = 3;
  point.results.adfDetector.detectedCount = 2;

  // The title and blank line that open the results part of a point block; cases 0x100 and 0x1E00
  // both begin with them.
  const Lines results = {quoted("Scan Point 1 Results : "), ""};
  // 1234567 is written with the stream's default six significant digits, giving 1.23457e+06. For
  // 0x2B the block holds X, Y, Initial Energy and RkoMax, then a dashes rule.
  const std::vector<ScanPointCase> cases = {
      {0x4, {kDashes}},  // keyed but writes no line of its own
      {0x8000, {}},
      {0x2B,
       {quoted("X") + "\t-12.5", quoted("Y") + "\t7", quoted("Initial Energy") + "\t20", quoted("RkoMax") + "\t1234.5",
        kDashes}},
      {0x100, concat({results, {quoted("BackScattering Coefficient") + "\t0.25", kDashes, ""}})},
      // Counts are written as floating-point values; the pair of bits 0x400 and 0x800
      // also gives the transmitted counts after the secondary one.
      {0x1E00,
       concat({results,
               {quoted("Secondary Electron Coefficient") + "\t0.125", quoted("nb backscattered") + "\t1.23457e+06",
                quoted("nb backscattered sensor") + "\t2.5", quoted("nb secondary") + "\t12",
                quoted("nb transmitted") + "\t3", quoted("nb transmitted sensor") + "\t2", kDashes, ""}})},
  };
  // Each case runs a fresh export with only the scan-point mask set, so the case's bits alone
  // decide the lines.
  for (const ScanPointCase& c : cases) {
    TextExportOptions options = noMasks();
    options.scanPoint = c.mask;
    const Lines lines = splitLines(fixture.exportText(options));
    const Lines title0 = {kEquals, quoted("Scan Point") + "\t0", kEquals};
    const Lines title1 = {kEquals, quoted("Scan Point") + "\t1", kEquals};
    // The three header lines plus the three energy lines give start = 6, so perPoints begins at
    // point 0's title.
    const std::size_t start = kHeader.size() + 3;
    ASSERT_GE(lines.size(), start) << std::hex << c.mask;
    const Lines perPoints(lines.begin() + start, lines.end());
    // Point 0 has not run: its values are 0, but its block has the same lines.
    const std::size_t size0 = perPoints.size() / 2;
    EXPECT_EQ(Lines(perPoints.begin(), perPoints.begin() + 3), title0) << std::hex << c.mask;
    EXPECT_EQ(Lines(perPoints.begin() + size0, perPoints.end()), concat({title1, c.block})) << std::hex << c.mask;
  }
}

// The dark-field counts follow the detector window in force, unless the point is
// busy elsewhere (a paused worker holds it): then they are written as they stand.
TEST(ResultsTextExport, DetectedCountIsRecountedForTheWindowInForceWhenThePointIsFree) {
  // The export runs once with the point's mutex free and once while another thread holds it.
  for (bool busy : {false, true}) {
    FixtureSimulation fixture;
    // A window of 0.1 to 0.5 with efficiency 1.0 keeps 0.2 and 0.3 of the four kept angles, so the
    // recount is 2. Over 10 electrons that gives a coefficient of 0.2.
    OptionsADFSet& adf = fixture.simulation().data().inForceOptions().adf;
    adf.enabled = adf.keepAngles = 1;
    adf.minAngle = 0.1;
    adf.maxAngle = 0.5;
    adf.quantumEfficiency = 1.0;
    scan_point& point = fixture.addPoint(0, 0);
    point.electronsDone = 10;
    point.results.adfDetector.keptAngles = {0.05, 0.2, 0.3, 0.6};
    point.results.adfDetector.transmittedCount = point.results.adfDetector.detectedCount = 4;

    // locked tells the main thread that the holder owns the mutex, and release keeps the holder
    // waiting until the export is done. Without them the export could run before the lock is
    // taken.
    std::promise<void> locked, release;
    std::thread holder;
    if (busy) {
      holder = std::thread([&] {
        std::lock_guard<std::recursive_mutex> lock(point.mutex);
        locked.set_value();
        release.get_future().wait();
      });
      locked.get_future().wait();
    }
    // Only bit 0x800 of the third mask is set. The sensor line therefore sits third from the end,
    // before the dashes rule and the blank line.
    const Lines lines = splitLines(fixture.exportText(masks({0, 0, 0x800, 0, 0, 0, 0, 0, 0})));
    // Release and join before the fixture is destroyed, so the holder thread never outlives the
    // point it locks.
    if (busy) {
      release.set_value();
      holder.join();
    }
    // The free point is recounted to 2, while the busy point keeps the stored 4.
    const std::string expected = busy ? "4" : "2";
    EXPECT_EQ(lines.at(lines.size() - 3), quoted("nb transmitted sensor") + "\t" + expected) << "busy " << busy;
    // The busy run leaves the coefficient at 0.0, so the recount is what sets it to 2 / 10.
    EXPECT_EQ(point.results.detectedTransmittedCoefficient, busy ? 0.0 : 0.2) << "busy " << busy;
  }
}

// The masks the export-options dialog gives back for the default selection.
const TextExportOptions kDefaultExportMasks = masks({0x1DF, 0x38, 0x0DEF, 0x7F, 0xFFFB, 0xFFFF, 0x7F, 0xFFFF, 0x3});

// The second trajectory is inside the box and writes nothing under these masks. In the first, the
// type-3 hit gives no row but still sets Zmax to 12. Row 1's direction is (3,4,0)/5 = (0.6,0.8,0),
// and row 2 points straight up to the unwritten hit: (0,0,12)/12 = (0,0,1).
TEST(ResultsTextExport, TrajectoryBlockWithTheExportDialogsFirstMasks) {
  FixtureSimulation fixture;
  scan_point& point = fixture.addPoint(0, 0);
  fixture.addTrajectory(point, TrajectoryBackscattered | TrajectoryDisplayed,
                        {{0, 0, 0, 20, 0}, {3, 4, 0, 19.5, 1}, {3, 4, 12, 19, 3}});
  fixture.addTrajectory(point, TrajectoryInsideBox, {{0, 0, 0, 20, 0}, {0, 0, 5, 19, 0}});
  // trajectoryBlock keeps the lines from the first '#' rule onward.
  const Lines block = trajectoryBlock(splitLines(fixture.exportText(kDefaultExportMasks)));
  const Lines expected = {kHashes,
                          quoted("Scan Point") + "\t0\t" + quoted(" Trajectories : "),
                          kHashes,
                          kDashes,
                          quoted("Trajectory") + "\t0",
                          "",
                          quoted("NbCollisions") + "\t3",
                          quoted("Zmax") + "\t12",
                          quoted("Display") + "\t256",
                          "",
                          quoted("Collisions"),
                          "",
                          "\"X\"\t\"Y\"\t\"Z\"\t\"Rx\"\t\"Ry\"\t\"Rz\"\t\"Energy\"\t\"CollisionType\"\t",
                          "0\t0\t0\t0.6\t0.8\t0\t20\tAtom\t",
                          "3\t4\t0\t0\t0\t1\t19.5\tRegion\t",
                          kHashes};
  EXPECT_EQ(block, expected);
}

// One set of trajectory, collision-column and collision-type masks with a keep mode, and the block
// it should give.
struct TrajectoryCase {
  const char* name;
  uint32_t trajectories;
  uint32_t collisions;
  uint32_t collisionTypes;
  int32_t keepMode;
  Lines expected;  // from the first '#' line
};

TEST(ResultsTextExport, TrajectoryRules) {
  FixtureSimulation fixture;
  scan_point& point = fixture.addPoint(0, 0);
  fixture.addTrajectory(point, TrajectoryBackscattered, {{0, 0, 0, 20, 3}});  // only a Recalc point
  fixture.addTrajectory(point, TrajectoryTransmitted, {{0, 0, 0, 18, 0}});    // written as number 1
  fixture.addTrajectory(point, TrajectoryInsideBox, {{0, 0, 1, 17, 1}});      // neither exit flag

  const Lines title = {kHashes, quoted("Scan Point") + "\t0\t" + quoted(" Trajectories : "), kHashes};
  // Each written trajectory opens with a dashes rule, its number and a blank line, followed by its
  // body.
  auto entry = [](int t, Lines body) {
    return concat({{kDashes, quoted("Trajectory") + "\t" + std::to_string(t), ""}, body});
  };
  // Trajectory 0 never appears in any case. With types 0x1 only trajectory 1, whose hit has type
  // 0, is written. With 0x3, trajectory 2 (hit type 1) joins it. KeepNone drops even the title.
  const std::vector<TrajectoryCase> cases = {
      {"filtered trajectories keep their numbers", 0, 0x8, 0x1, KeepAll,
       concat({title, entry(1, {quoted("Collisions"), "", "\"Energy\"\t", "18\t"}), {kHashes}})},
      {"'Non specific' writes the inside-box one as Simple", 0x200, 0x8, 0x3, KeepAll,
       concat({title,
               entry(1, {quoted("Type : "), "\tTransmitted", "", quoted("Collisions"), "", "\"Energy\"\t", "18\t"}),
               entry(2, {quoted("Type : "), "\tSimple", "", quoted("Collisions"), "", "\"Energy\"\t", "17\t"}),
               {kHashes}})},
      {"without collision columns 'Non specific' gives bare lines", 0x200, 0, 0x3, KeepAll,
       concat({title, entry(2, {quoted("Type : "), "\tSimple", "", ""}), {kHashes}})},
      {"no collision type selected", 0x38, 0x1DF, 0, KeepAll, concat({title, {kHashes}})},
      {"trajectories not kept", 0x38, 0x1DF, 0x3, KeepNone, {}},
  };
  // Each case sets only its own three masks on a cleared option set.
  for (const TrajectoryCase& c : cases) {
    TextExportOptions options = noMasks();
    options.trajectories = c.trajectories;
    options.collisions = c.collisions;
    options.collisionTypes = c.collisionTypes;
    EXPECT_EQ(trajectoryBlock(splitLines(fixture.exportText(options, c.keepMode))), c.expected) << c.name;
  }

  // A point without kept trajectories still gets its (empty) block.
  FixtureSimulation bare;
  bare.addPoint(0, 0);
  TextExportOptions options = noMasks();
  options.collisions = 0x1;
  // A point with no trajectories still gets its title and closing rule when a collision bit is
  // set.
  EXPECT_EQ(trajectoryBlock(splitLines(bare.exportText(options))), concat({title, {kHashes}}));
}

// The four flag bits produce six type lines, and the order line follows them.
TEST(ResultsTextExport, TrajectoryTypeLines) {
  electron_trajectory trajectory;
  trajectory.flags = TrajectoryBackscattered | TrajectorySecondary | TrajectoryTransmitted | TrajectoryDetected;
  trajectory.order = 3;
  addCollision(trajectory, {0, 0, 0, 1, 0});
  // The expected table shows that the first mask picks the X column and the last admits type-0
  // hits.
  const TextExportOptions options = masks({0x1, 0x3C7, 0, 0, 0, 0, 0, 0, 0x1});
  std::ostringstream out;
  writeTrajectoryText(out, options, trajectory);
  EXPECT_EQ(splitLines(out.str()), (Lines{quoted("Type : "), "\tBackscattered", "\tSecondary Electron", "\tTransmitted",
                                          "\tDetected", "\tBackscattered Secondary Electron", "\tBackscattered",
                                          quoted("order") + "\t3", "", quoted("Collisions"), "", "\"X\"\t", "0\t"}));
}

// X keeps the default six significant digits (1.23456789 is written as 1.23457). Energy is written
// with twelve (19.98765432109 becomes 19.9876543211).
TEST(ResultsTextExport, CollisionEnergyKeepsTwelveDigitsAndOnlyIt) {
  electron_trajectory trajectory;
  for (double x : {1.23456789, 2.5}) addCollision(trajectory, {x, 0, 0, 19.98765432109, 0});
  const TextExportOptions options = masks({0x9, 0, 0, 0, 0, 0, 0, 0, 0x1});
  std::ostringstream out;
  writeCollisionsText(out, options, trajectory);
  EXPECT_EQ(splitLines(out.str()), (Lines{quoted("Collisions"), "", "\"X\"\t\"Energy\"\t", "1.23457\t19.9876543211\t",
                                          "2.5\t19.9876543211\t"}));
  // After the export the precision is back at 6, so the twelve-digit setting does not spill into
  // later output.
  EXPECT_EQ(out.precision(), 6);
}

// Each row's direction is the unit vector to the next point at another position. A point with no
// later different position keeps the direction before it, and a lone point gets zeros. In case 3
// the unwritten type-2 hit computes (0,1,0), and the last row inherits it.
TEST(ResultsTextExport, DirectionsPointToTheNextPointElsewhere) {
  struct Case {
    std::vector<Hit> hits;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {{{0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}, {3, 4, 0, 1, 0}, {3, 4, 0, 1, 0}},
       {"0\t0\t0\t", "0.6\t0.8\t0\t", "0.6\t0.8\t0\t", "0.6\t0.8\t0\t"}},
      {{{5, 5, 5, 1, 0}}, {"0\t0\t0\t"}},
      // A point that is not written still turns the direction.
      {{{0, 0, 0, 1, 0}, {0, 0, 2, 1, 2}, {0, 3, 2, 1, 0}}, {"0\t0\t1\t", "0\t1\t0\t"}},
  };
  // This mask combination writes only the three direction columns.
  const TextExportOptions options = masks({0x1C0, 0, 0, 0, 0, 0, 0, 0, 0x1});
  for (const Case& c : cases) {
    electron_trajectory trajectory;
    for (const Hit& hit : c.hits) addCollision(trajectory, hit);
    std::ostringstream out;
    writeCollisionsText(out, options, trajectory);
    const Lines lines = splitLines(out.str());
    // Skip the title, the blank line and the column-label line.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Lines(lines.begin() + 3, lines.end()), c.lines);
  }
}

// The header has four labels, but only two values follow (X = 7 and 1), so from the second column
// on the labels do not sit over their values.
TEST(ResultsTextExport, LabelOnlyColumnsShiftTheLabelsAgainstTheValues) {
  FixtureSimulation fixture;
  electron_trajectory trajectory;
  addCollision(trajectory, {7, 0, 0, 1, 1}, fixture.copper());
  const TextExportOptions options = masks({0x1 | 0x20 | 0x4000 | 0x200, 0, 0, 0, 0, 0, 0, 0, 0x2});
  std::ostringstream out;
  writeCollisionsText(out, options, trajectory);
  EXPECT_EQ(splitLines(out.str()),
            (Lines{quoted("Collisions"), "", "\"X\"\t\"triangle\"\t\"Region_ID\"\t\"mfp_total\"\t", "7\t1\t"}));
}

// tableRows returns the rows after the named title: each row is a label, then one tab-separated
// value per item.
TEST(ResultsTextExport, SampleTablesHaveOneColumnPerItemInRowOrder) {
  FixtureSimulation fixture;
  const Lines lines = splitLines(fixture.exportText(masks({0, 0, 0, 0x67, 0x8001, 0xFFFF, 0x7F, 0, 0})));

  EXPECT_EQ(tableRows(lines, "Sample Info : "),
            (Lines{"\"Name\"\t\tBlock", "\"Type\"\t\t0", "\"Region Name\"\t\tUndefined",
                   "\"Translation (x, y, z)\"\t\t(1, 2, 3)", "\"Rotation (x, y, z)\"\t\t(0, 0, 0)",
                   "\"Scale (x, y, z)\"\t\t(1, 1, 1)", "\"Color (x, y, z)\"\t\t(0, 0, 1)"}));

  const Lines regions = tableRows(lines, "Regions Info : ");
  // Some rows, such as Nb Elements, carry a label and a tab but no values.
  ASSERT_EQ(regions.size(), 15u);
  EXPECT_EQ(regions[0], "\"Name\"\t\tInner\tOuter");
  EXPECT_EQ(regions[1], "\"Region ID\"\t\t1\t2");
  EXPECT_EQ(regions[2], "\"Nb Elements\"\t");
  // rfind(..., 0) == 0 checks that the row starts with the label, since the values come from the
  // material data.
  EXPECT_EQ(regions[3].rfind("\"substrate\"\t\t", 0), 0u);
  EXPECT_EQ(regions[5], "\"Energy Intensity\"\t");
  EXPECT_EQ(regions[7], "\"Avg Atomic Nb\"\t");
  EXPECT_EQ(regions[12].rfind("\"Moller init\"\t\t", 0), 0u);
  EXPECT_EQ(regions[14], "\"Composition\"\t\tCu\tCu");

  // The same element in two regions is two records: two columns.
  EXPECT_EQ(tableRows(lines, "Element Info : "),
            (Lines{"\"Name\"\t\tCu\tCu", "\"Region\"\t\tInner\tOuter", "\"Region ID\"\t\t1\t2",
                   "\"Secondary Minimum Energy\"\t", "\"Plasmon Energy\"\t", "\"Work Function\"\t", "\"NVE\"\t"}));
}

TEST(ResultsTextExport, TablesAppearOnlyWithTheirLowBits) {
  FixtureSimulation fixture;
  const TextExportOptions highBitsOnly = masks({0, 0, 0, 0x10000, 0x10000, 0x10000, 0x100, 0, 0});
  // With only bits above each table's low ones set, the output matches the all-clear export.
  EXPECT_EQ(splitLines(fixture.exportText(highBitsOnly)), concat({kHeader, energyLines("20")}));
}

}  // namespace
