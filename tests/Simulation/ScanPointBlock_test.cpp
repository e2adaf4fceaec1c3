/*
 * Round-trip tests for the scan point block. writeScanPointBlock turns a point into bytes.
 * readBack then checks the tag, reads the version and hands the rest to readScanPointBlock with
 * the fixture's options, sample and vacuum region. A point is written, read into a fresh point and
 * written again, so equal bytes show that every field survived. Hand-built BlockBuilder blocks
 * cover an older version and deposit records, and damaged copies of a populated block check which
 * error code each kind of damage raises.
 */
#include "Simulation/ScanPointBlock.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Simulation/scan_point.h"
#include "Base/StreamUtils.h"
#include "support/BlockBuilder.h"
#include "support/ErrorCode.h"
#include "support/ScanPointTestSupport.h"
#include "support/TestProgramDir.h"

namespace {

// Bound during static initialisation, so the test program directory is in place before any test
// runs; the reference is not read afterwards.
static const std::string& kProgramDir = useTestProgramDirectory();

using sptest::Box;

// Supplies the options and sample that every test writes and reads with; the older-block test
// expects the matrices built from these options to hold four voxels.
struct Fixture {
  Fixture()
      : owner(sptest::cartesianGrid(2, 1, 2, 1.0, {0, 0, 1}),
              sptest::boxSample({Box{{-100, -100, 0}, {100, 100, 100}, 1, 2}})) {}
  sptest::TestOwner owner;
};

// Serialises a point into a string, so tests can compare whole blocks or index single bytes in
// them.
std::string blockOf(const scan_point& point) {
  std::ostringstream out;
  writeScanPointBlock(out, point);
  return out.str();
}

// Reads a block written by writeScanPointBlock into a fresh point.
void readBack(const std::string& bytes, scan_point& point, const sptest::TestOwner& owner) {
  std::istringstream in(bytes);
  // The block opens with the fixed-width tag and then the version, and readScanPointBlock expects
  // the stream to be positioned after both.
  expectTag(in, kTagWidth, "*SCANPTRUNTIME%");
  const int32_t version = readInt32(in);
  // Collisions written with the vacuum region come back pointing at this vacuumRegion(), which the
  // populated round trip checks.
  readScanPointBlock(in, version, point, owner.options, *owner.sample, vacuumRegion());
}

// Returns a caller-owned graph of n bins over 0 to 10 that adds 1 + i at x = i + 0.5 for each i (n
// = 3 adds 1, 2, 3 at 0.5, 1.5, 2.5); the results take ownership through reset.
GraphData* graph(const char* title, unsigned n) {
  auto* g = new GraphData(n, 0, 0, title, "x (nm)", "Hits (Normalized) / nm\xC2\xB2", 0.0, 10.0);
  for (unsigned i = 0; i < n; ++i) g->add(i + 0.5, 1.0 + i);
  return g;
}

// Builds a backscattered trajectory with a vacuum collision at z = -1 (energy 20 + 1 = 21) and a
// collision in the given region at z = 12.5 (energy 7.5), so reading must map both region pointers
// back.
electron_trajectory* trajectory(const Region_Info* region) {
  auto* t = new electron_trajectory();
  t->flags = TrajectoryBackscattered;
  t->u = 0.25;
  for (double z : {-1.0, 12.5}) {
    auto* c = new trajectory_collision();
    c->z = z;
    c->energy = 20 - z;
    c->region = z < 0 ? vacuumRegion() : region;
    t->collisions.push_back(c);
  }
  return t;
}

// Gives each scalar result its own value and fills every graph, both matrices, two region deposits
// and two kept trajectories, so a byte-for-byte round trip exercises the whole block.
void populate(scan_point& point, sptest::TestOwner& owner) {
  point.energy = 20;
  point.depthExtent = 1500;
  point.radialExtent = 750;
  point.electronsDone = 1000;
  point.state = ScanPointDone;
  scan_point_results& r = point.results;
  r.backscatteredCoefficient = 0.1;
  r.backscatteredCoefficientWithSensor = 0.2;
  r.secondaryYield = 0.3;
  r.transmittedCoefficient = 0.4;
  r.detectedTransmittedCoefficient = 0.5;
  r.backscatteredCount = 100;
  r.sensorSignal = 12.25;
  r.secondaryCount = 300;
  r.maxEnergyDensity = 6.5;
  r.adfDetector.transmittedCount = 400;
  r.adfDetector.detectedCount = 7;
  r.adfDetector.keptAngles = {0.1, 0.2};
  r.regionDeposits[2] = RegionDeposit{2, 3.0, 0.003};
  r.regionDeposits[1] = RegionDeposit{1, 5.0, 0.005};
  r.zMax.reset(graph("Z Max", 3));
  r.zMaxBackscattered.reset(graph("Z Max Backscattered", 2));
  r.backscatteredEnergy.reset(graph("Backscattered Energy", 4));
  r.transmittedEnergy.reset(graph("Transmitted Energy", 1));
  r.surfaceRadius.reset(graph("Surface Radius of BE", 2));
  r.surfaceRadiusEnergy.reset(graph("Energy of Surface Radius of BE", 2));
  r.backscatteredAngle.reset(graph("Backscattered Angle", 5));
  r.detectedBackscatteredAngle.reset(graph("Detected Backscattered Angle", 5));
  // The energy matrix is centred on the point's position and the diffused one on the origin; the
  // loop below indexes both by the same voxel count.
  r.energyMatrix.reset(new EnergyMatrix(owner.options, point.position[0], point.position[1], point.position[2]));
  r.diffusedEnergyMatrix.reset(new DiffusedEnergyMatrix(owner.options, 0, 0, 0));
  for (size_t c = 0; c < r.energyMatrix->voxels.values.size(); ++c) {
    r.energyMatrix->voxels.values[c] = 1.5 * c;
    r.diffusedEnergyMatrix->voxels.values[c] = 0.75 * c;
  }
  r.diffusedEnergyMatrix->recordedLengths = {{1, 50.0}, {2, 50.0}};
  r.diffusedEnergyMatrix->regionTotals = {{1, 2.0, 0.0}};
  point.keptTrajectories.push_back(trajectory(owner.sample->findRegion(1)));
  point.keptTrajectories.push_back(trajectory(owner.sample->findRegion(1)));
}

TEST(ScanPointBlock, AFreshPointHasTheDerivedSize) {
  Fixture f;
  scan_point point(1, 2, 3, &f.owner);
  // 20 tag, 134 fields and flags, 16 detector block.
  EXPECT_EQ(blockOf(point).size(), 170u);
  scan_point back(0, 0, 0, &f.owner);
  readBack(blockOf(point), back, f.owner);
  EXPECT_EQ(back.position[2], 3.0);
  // A fresh point carries no matrices, and reading its block must not create them.
  EXPECT_FALSE(back.results.energyMatrix);
  EXPECT_FALSE(back.results.diffusedEnergyMatrix);
  // Rewriting the read-back point must reproduce the original bytes.
  EXPECT_EQ(blockOf(back), blockOf(point));
}

TEST(ScanPointBlock, APopulatedPointRoundTripsByteForByte) {
  Fixture f;
  scan_point point(4, 5, 6, &f.owner);
  populate(point, f.owner);
  const std::string first = blockOf(point);
  scan_point back(0, 0, 0, &f.owner);
  readBack(first, back, f.owner);
  // Equal bytes after a rewrite show that every written field was read back, not only the ones
  // asserted below.
  EXPECT_EQ(blockOf(back), first);

  const scan_point_results& r = back.results;
  EXPECT_EQ(back.position[0], 4.0);
  EXPECT_EQ(back.state, ScanPointDone);
  EXPECT_EQ(r.backscatteredCount, 100);
  EXPECT_EQ(r.sensorSignal, 12.25);
  EXPECT_EQ(r.secondaryCount, 300);
  EXPECT_EQ(r.maxEnergyDensity, 6.5);
  EXPECT_EQ(r.zMax->title(), "Z Max");
  EXPECT_EQ(r.zMaxBackscattered->title(), "Z Max Backscattered");
  EXPECT_EQ(r.detectedBackscatteredAngle->yLabel(), "Hits (Normalized) / nm\xC2\xB2");
  EXPECT_EQ(r.regionDeposits.at(1).energyPerElectron, 0.005);
  ASSERT_EQ(back.keptTrajectories.size(), 2u);
  // Region pointers are resolved against the fixture's sample, so the same Region_Info object
  // comes back.
  EXPECT_EQ(back.keptTrajectories[0]->collisions[1]->region, f.owner.sample->findRegion(1));
  EXPECT_EQ(back.keptTrajectories[0]->collisions[0]->region, vacuumRegion());
  // The matrix is rebuilt around the point's position from the options.
  EXPECT_EQ(r.energyMatrix->nx, 2);
  EXPECT_EQ(r.diffusedEnergyMatrix->regionTotals.size(), 1u);
}

TEST(ScanPointBlock, AReleasedGraphIsWrittenAsPresentWithoutBins) {
  Fixture f;
  scan_point point(0, 0, 0, &f.owner);
  point.results.zMax.reset(graph("Z Max", 3));
  point.results.zMax->release();
  const std::string bytes = blockOf(point);
  // The flag of "Z Max" follows the detector block and the deposit count.
  const size_t flag = 20 + 116 + 16 + 4;
  // A released graph still has its presence flag set; its block follows with the current version
  // and a bin count of zero.
  EXPECT_EQ(bytes[flag], 1);
  std::istringstream in(bytes.substr(flag + 1));
  EXPECT_EQ(readInt32(in), kCurrentFileVersion);
  EXPECT_EQ(readInt32(in), 0);
  scan_point back(0, 0, 0, &f.owner);
  readBack(bytes, back, f.owner);
  ASSERT_TRUE(back.results.zMax);
  // Reading gives a present graph with no bins, not an absent one.
  EXPECT_EQ(back.results.zMax->size(), 0u);
}

// The block of a fresh point up to the deposits, then the given tail.
std::string blockWith(int32_t version, const std::string& deposits, const std::string& tail) {
  BlockBuilder b;
  b.i32(version);
  // Six doubles, then electronsDone 10 and the state, five coefficient doubles, and the trio that
  // the deposit test reads back as backscatteredCount 1, sensorSignal 2.0 and secondaryCount 3.
  for (int i = 0; i < 6; ++i) b.f64(i);
  b.i32(10).i32(ScanPointDone);
  for (int i = 0; i < 5; ++i) b.f64(0.1 * i);
  b.i32(1).f64(2.0).i32(3);
  b.i32(0).i32(0).i32(0).i32(0);  // detector
  return b.bytes() + deposits + tail;
}

TEST(ScanPointBlock, DepositRecordsByVersionAndDuplicates) {
  Fixture f;
  BlockBuilder deposits;
  // Each record begins with its own version, and that version decides whether an
  // energy-per-electron double follows the region id.
  deposits.i32(3);
  deposits.i32(30105021).f64(4.0).i32(1);            // no energy per electron
  deposits.i32(30105022).f64(5.0).i32(2).f64(0.25);  // with it
  deposits.i32(30300004).f64(9.0).i32(1).f64(0.75);  // same id again: dropped
  BlockBuilder tail;
  // Ten absent flags and a zero trajectory count: the 14 bytes that close a fresh current block
  // (170 − 156).
  for (int i = 0; i < 10; ++i) tail.byte(0);
  tail.i32(0);
  scan_point point(0, 0, 0, &f.owner);
  std::istringstream in(blockWith(kCurrentFileVersion, deposits.bytes(), tail.bytes()));
  const int32_t version = readInt32(in);
  readScanPointBlock(in, version, point, f.owner.options, *f.owner.sample, vacuumRegion());
  ASSERT_EQ(point.results.regionDeposits.size(), 2u);
  // The first record for id 1 wins, with energy 4.0 and no energy per electron, not the later 9.0
  // and 0.75.
  EXPECT_EQ(point.results.regionDeposits.at(1).energy, 4.0);
  EXPECT_EQ(point.results.regionDeposits.at(1).energyPerElectron, 0.0);
  EXPECT_EQ(point.results.regionDeposits.at(2).energyPerElectron, 0.25);
  EXPECT_EQ(point.results.secondaryCount, 3);
  EXPECT_EQ(point.results.sensorSignal, 2.0);
}

TEST(ScanPointBlock, OlderBlocksHaveNoDiffusedFlag) {
  Fixture f;
  // Energy matrix present, then straight to the two angle graphs.
  BlockBuilder tail;
  for (int i = 0; i < 6; ++i) tail.byte(0);
  // The 3.5 is read into maxEnergyDensity and the four doubles become the voxels, so values[3] is
  // 4.0.
  tail.byte(1).f64(3.5);
  for (int c = 0; c < 4; ++c) tail.f64(c + 1.0);
  tail.byte(1).raw([] {
    std::ostringstream g;
    GraphData(2, 0, 0, "Backscattered Angle", "a", "b", 0, 90).writeBlock(g);
    return g.str();
  }());
  // The detected angle graph is absent, and no trajectories follow.
  tail.byte(0).i32(0);
  scan_point point(0, 0, 0, &f.owner);
  // The block has an older version and a zero deposit count.
  std::istringstream in(blockWith(30104072, BlockBuilder().i32(0).bytes(), tail.bytes()));
  const int32_t version = readInt32(in);
  readScanPointBlock(in, version, point, f.owner.options, *f.owner.sample, vacuumRegion());
  const scan_point_results& r = point.results;
  ASSERT_TRUE(r.energyMatrix);
  EXPECT_EQ(r.energyMatrix->voxels.values[3], 4.0);
  EXPECT_EQ(r.maxEnergyDensity, 3.5);
  ASSERT_TRUE(r.diffusedEnergyMatrix) << "an empty diffused matrix of the same geometry";
  EXPECT_EQ(r.diffusedEnergyMatrix->voxels.values.size(), 4u);
  ASSERT_TRUE(r.backscatteredAngle);
  EXPECT_EQ(r.backscatteredAngle->title(), "Backscattered Angle");
  EXPECT_FALSE(r.detectedBackscatteredAngle);
  // The whole stream is consumed, showing that no diffused flag was read between the energy matrix
  // and the angles.
  EXPECT_EQ(in.peek(), EOF);
}

TEST(ScanPointBlock, DamagedBlocks) {
  Fixture f;
  scan_point full(0, 0, 0, &f.owner);
  populate(full, f.owner);
  const std::string good = blockOf(full);
  const size_t depositCount = 20 + 116 + 16 + 16;  // after a detector holding two angles
  std::string hugeDeposits = good;
  // Overwriting the four count bytes makes the deposit count huge in one copy and negative in the
  // other; both must fail with ErrorInvalidStream.
  hugeDeposits.replace(depositCount, 4, std::string("\x00\x00\x00\x10", 4));
  std::string negativeDeposits = good;
  negativeDeposits.replace(depositCount, 4, std::string("\xfe\xff\xff\xff", 4));
  // The last trajectory record's version made too old: its reader's code comes out.
  std::ostringstream lastRecord;
  // The last kept trajectory ends the block, so the size of its record locates that record's
  // leading version field from the end of the block.
  full.keptTrajectories.back()->write(lastRecord);
  std::string oldTrajectory = good;
  oldTrajectory.replace(good.size() - lastRecord.str().size(), 4, std::string("\x01\x00\x00\x00", 4));
  struct Case {
    const char* what;
    std::string bytes;
    int32_t code;
  };
  const Case cases[] = {
      {"huge deposit count", hugeDeposits, ErrorInvalidStream},
      {"negative deposit count", negativeDeposits, ErrorInvalidStream},
      {"cut in the fields", good.substr(0, 60), ErrorInvalidStream},
      {"cut in the deposits", good.substr(0, depositCount + 30), ErrorInvalidStream},
      {"cut in the matrices", good.substr(0, good.size() * 3 / 4), ErrorInvalidStream},
      {"trajectory record too old", oldTrajectory, ErrorFileVersion},
  };
  for (const Case& c : cases) {
    // A fresh point for each case, so no case reads into a point that another case has touched.
    scan_point back(0, 0, 0, &f.owner);
    // The code that errorCode reports for the failed read must match the case; the case's name
    // labels any failure.
    EXPECT_EQ(errorCode([&] { readBack(c.bytes, back, f.owner); }), c.code) << c.what;
  }
}

}  // namespace
