#include "Results/electron_trajectory.h"

#include <gtest/gtest.h>

#include <sstream>
#include <set>
#include <thread>
#include <vector>

#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"

namespace {

// A sample holding region 5, of silicon.
struct SiliconSample {
  SiliconSample() {
    auto* region = new Region_Info;
    region->regionId = 5;
    region->name = "Si";
    region->setComposition("Si");
    sample.regions[5].reset(region);
  }
  quivex_sample sample;
};

electron_trajectory twoPointTrajectory(const Region_Info* region) {
  electron_trajectory t;
  t.flags = TrajectoryBackscattered | TrajectorySecondary | TrajectoryDisplayed | 0x20;
  t.order = 2;
  t.u = 0.5;
  t.v = -0.5;
  t.w = -0.7;
  auto* entry = new trajectory_collision;
  entry->z = -1;
  entry->energy = 20;
  entry->segmentLength = 10000;
  entry->region = vacuumRegion();
  auto* inside = new trajectory_collision;
  inside->x = 1;
  inside->y = 2;
  inside->z = 30;
  inside->energy = 19.5;
  inside->type = CollisionKind::RegionBoundary;
  inside->segmentLength = 4.5;
  inside->region = region;
  t.collisions = {entry, inside};
  return t;
}

}  // namespace

// Records hold the kind's number (bytes 40 to 43, little-endian); a number no kind
// has is kept as read.
TEST(ElectronTrajectory, CollisionKindsKeepTheirNumbersInRecords) {
  const struct {
    CollisionKind kind;
    int32_t number;
  } cases[] = {{CollisionKind::Atom, 0},           {CollisionKind::RegionBoundary, 1},
               {CollisionKind::NodeBoundary, 2},   {CollisionKind::Recalc, 3},
               {static_cast<CollisionKind>(7), 7}, {static_cast<CollisionKind>(-1), -1}};
  for (const auto& c : cases) {
    trajectory_collision point;
    point.type = c.kind;
    char record[trajectory_collision::kRecordSize];
    point.store(record);
    uint32_t stored = 0;
    for (int k = 3; k >= 0; --k) stored = stored << 8 | static_cast<unsigned char>(record[40 + k]);
    EXPECT_EQ(static_cast<int32_t>(stored), c.number);
    std::istringstream in(std::string(record, sizeof record));
    trajectory_collision back;
    back.read(in, nullptr, vacuumRegion());
    EXPECT_EQ(back.type, c.kind) << c.number;
  }
}

TEST(ElectronTrajectory, RecordRoundTripsWithItsFlagBitsAndRegions) {
  SiliconSample si;
  const Region_Info* region = si.sample.findRegion(5);
  const electron_trajectory original = twoPointTrajectory(region);
  std::stringstream stream;
  original.write(stream);
  EXPECT_EQ(stream.str().size(), 80u + 2 * 48u);

  electron_trajectory back;
  ASSERT_EQ(back.read(stream, &si.sample, vacuumRegion()).code, ErrorNone);
  EXPECT_EQ(back.flags, TrajectoryBackscattered | TrajectorySecondary | TrajectoryDisplayed);
  EXPECT_EQ(back.order, 2);
  EXPECT_EQ(back.w, -0.7);
  ASSERT_EQ(back.collisions.size(), 2u);
  EXPECT_EQ(back.collisions[0]->region, vacuumRegion());
  EXPECT_EQ(back.collisions[1]->region, region);
  EXPECT_EQ(back.collisions[1]->type, CollisionKind::RegionBoundary);
  EXPECT_EQ(back.collisions[1]->segmentLength, 4.5);
  EXPECT_EQ(maxOverNonEmptyEntries(back), 30);

  // Without the sample (or with an id it lacks) every point falls back to vacuum.
  stream.clear();
  stream.seekg(0);
  ASSERT_EQ(back.read(stream, nullptr, vacuumRegion()).code, ErrorNone);
  EXPECT_EQ(back.collisions[1]->region, vacuumRegion());
  EXPECT_EQ(maxOverNonEmptyEntries(back), 0);
}

TEST(ElectronTrajectory, OlderVersionsAndDamagedRecords) {
  {
    // 30105011 has no direction cosines: the tag follows the order.
    std::stringstream s;
    writeInt32(s, 30105011);
    for (int bit : {1, 0, 0, 0, 16, 0}) writeInt32(s, bit);
    writeInt32(s, 1);
    writeTag(s, "NbElec");
    writeInt32(s, 0);
    electron_trajectory t;
    ASSERT_EQ(t.read(s, nullptr, vacuumRegion()).code, ErrorNone);
    EXPECT_EQ(t.flags, TrajectoryBackscattered | TrajectoryInsideBox);
    EXPECT_EQ(t.u, 0);
    EXPECT_TRUE(t.collisions.empty());
  }
  {
    std::stringstream s;
    writeInt32(s, 3010204);
    writeInt32(s, 1);
    electron_trajectory t;
    EXPECT_EQ(t.read(s, nullptr, vacuumRegion()).code, ErrorFileVersion);
    EXPECT_EQ(s.tellg(), 4);
  }
  {
    std::stringstream s;
    electron_trajectory(twoPointTrajectory(vacuumRegion())).write(s);
    std::string bytes = s.str();
    // Collision count raised far beyond what follows.
    bytes[80 - 4 + 3] = 0x40;
    std::istringstream damaged(bytes);
    electron_trajectory t;
    try {
      t.read(damaged, nullptr, vacuumRegion());
      FAIL();
    } catch (const quivex_error& e) {
      EXPECT_EQ(e.code, ErrorInvalidStream);
    }
  }
  {
    // No "NbElec" tag after the header.
    std::stringstream s;
    writeInt32(s, kCurrentFileVersion);
    electron_trajectory t;
    s << std::string(60, 'x');
    EXPECT_THROW(t.read(s, nullptr, vacuumRegion()), quivex_error);
  }
}

TEST(ElectronTrajectory, CopiesOwnTheirCollisions) {
  electron_trajectory original = twoPointTrajectory(vacuumRegion());
  electron_trajectory copy = original;
  copy.collisions[0]->energy = 1;
  EXPECT_EQ(original.collisions[0]->energy, 20);
  electron_trajectory moved = std::move(copy);
  EXPECT_TRUE(copy.collisions.empty());
  EXPECT_EQ(moved.collisions.size(), 2u);
  original = moved;
  EXPECT_NE(original.collisions[0], moved.collisions[0]);
}

TEST(ElectronTrajectory, DepthCountsOnlyMaterialAndStartsAtZero) {
  SiliconSample si;
  electron_trajectory t;
  auto* above = new trajectory_collision;
  above->z = -5;
  above->region = si.sample.findRegion(5);
  t.collisions.push_back(above);
  EXPECT_EQ(maxOverNonEmptyEntries(t), 0);
  EXPECT_EQ(vacuumRegion()->name, "VAC");
  EXPECT_EQ(vacuumRegion()->regionId, -1);
  EXPECT_TRUE(vacuumRegion()->elements.empty());
}

// Points are recycled per thread: a recycled block must come back as a freshly
// constructed point, and blocks freed on another thread (kept trajectories are
// dropped wherever their owner goes) or after a thread has ended must stay usable.
TEST(TrajectoryCollision, RecycledPointsComeBackFreshFromAnyThread) {
  std::vector<trajectory_collision*> points;
  for (int i = 0; i < 1000; ++i) {
    auto* p = new trajectory_collision();
    p->x = i;
    p->energy = 2.0 * i;
    p->type = CollisionKind::Atom;
    p->segmentLength = 1.0;
    points.push_back(p);
  }
  std::thread([&points] {
    for (trajectory_collision* p : points) delete p;
    // This thread's kept blocks are handed back when it ends.
    for (int i = 0; i < 100; ++i) delete new trajectory_collision();
  }).join();
  points.clear();
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 1000; ++i) points.push_back(new trajectory_collision());
    for (const trajectory_collision* p : points) {
      EXPECT_EQ(p->x, 0.0);
      EXPECT_EQ(p->energy, 0.0);
      EXPECT_EQ(p->type, CollisionKind::Recalc);
      EXPECT_EQ(p->segmentLength, 0.0);
      EXPECT_EQ(p->region, nullptr);
    }
    for (trajectory_collision* p : points) delete p;
    points.clear();
  }
  electron_trajectory electron;
  for (int i = 0; i < 10; ++i) electron.collisions.push_back(new trajectory_collision());
  electron_trajectory copy(electron);
  electron.clearCollisions();
  EXPECT_EQ(copy.collisions.size(), 10u);
}

// A cleared trajectory hands its points back in one pass: nulls among them are
// skipped, points beyond what the thread keeps go back to the heap, and no block is
// handed out twice afterwards.
TEST(TrajectoryCollision, ClearedTrajectoryReturnsEveryPointOnce) {
  constexpr size_t kPoints = 70000;  // more than one thread keeps
  for (int round = 0; round < 2; ++round) {
    electron_trajectory electron;
    for (size_t i = 0; i < kPoints; ++i)
      electron.collisions.push_back(i % 1000 == 7 ? nullptr : new trajectory_collision());
    electron.clearCollisions();
    EXPECT_TRUE(electron.collisions.empty());
  }
  std::vector<trajectory_collision*> again;
  for (size_t i = 0; i < kPoints; ++i) again.push_back(new trajectory_collision());
  EXPECT_EQ(std::set<trajectory_collision*>(again.begin(), again.end()).size(), kPoints);
  size_t fresh = 0;
  for (trajectory_collision* p : again) {
    if (p->type == CollisionKind::Recalc && p->x == 0.0 && p->region == nullptr) ++fresh;
    delete p;
  }
  EXPECT_EQ(fresh, kPoints);
}
