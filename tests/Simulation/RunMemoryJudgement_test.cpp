// Judging runs against the room the process has: what a run needs at the least, how
// the runs of a list add up, what the address space and the runs already going take
// from the room, and the room a run's kept trajectories then get.

#include "Simulation/RunMemoryJudgement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kMB = 1024.0 * 1024.0;

// A run of one point whose results besides its trajectories take `other`, its
// calculations `working`, and whose kept trajectories take `least` at the fewest points
// and a hundred times that as a bulk sample makes them.
JudgedRun run(const std::string& name, double other, double working, double least, double trajectories = 1000000) {
  JudgedRun judged;
  judged.name = name;
  RunMemoryEstimate& e = judged.estimate;
  e.points = 1;
  e.electrons = trajectories;
  e.beamEnergy = 20;
  e.trajectories = least > 0 ? trajectories : 0;
  e.leastTrajectoryBytes = least;
  e.trajectoryBytes = 100 * least;
  e.kept = other + e.trajectoryBytes;
  e.working = working;
  return judged;
}

Platform::MemoryRoom memory(double bytes) { return {static_cast<std::uint64_t>(bytes), std::nullopt}; }

TEST(RunMemoryJudgement, TheRefusalGivesTheCountsTheLeastMemoryAndWhatIsAvailable) {
  EXPECT_EQ(runMemoryRefusal({run("", 10 * kMB, 2 * kMB, 500 * kMB)}, RunOrder::Alone, memory(256 * kMB)),
            "The run would need at least 512 MB of memory: 1 scan point(s) of 1000000 electron(s), keeping 1000000 "
            "trajectories of at least 2 points each (500 MB; about 48.8 GB at the 366 points a 20 keV electron "
            "makes in a bulk sample), with 12 MB for the other results and the calculations; 256 MB are available. "
            "Keep fewer trajectories or run fewer electrons.");
  EXPECT_EQ(runMemoryRefusal({run("", 400 * kMB, 100 * kMB, 0)}, RunOrder::Alone, memory(256 * kMB)),
            "The run would need about 500 MB of memory: 1 scan point(s) of 1000000 electron(s), with 500 MB for the "
            "results and the calculations; 256 MB are available. Use fewer scan points or energy-grid divisions, or "
            "keep fewer distributions per point.");
}

// Where the memory went, said beside what is available: what the other open simulations
// hold (closing them is offered only when that would make the 244 MB missing) and the
// reserve kept for drawing. Each case: what is held, and how the refusal of a run of
// 500 MB in 256 MB ends.
TEST(RunMemoryJudgement, TheRefusalSaysWhatTheOtherSimulationsAndTheDrawingReserveHold) {
  const std::string need =
      "The run would need about 500 MB of memory: 1 scan point(s) of 1000000 electron(s), with 500 MB for the "
      "results and the calculations; 256 MB are available";
  const std::string advice = ". Use fewer scan points or energy-grid divisions, or keep fewer distributions per point";
  const struct {
    double others;
    double reserve;
    std::string end;
  } cases[] = {
      {0, 0, advice + "."},
      {2.6 * 1024 * kMB, 0, " (the other open simulations hold 2.6 GB)" + advice + ", or close other simulations."},
      {244 * kMB, 0, " (the other open simulations hold 244 MB)" + advice + ", or close other simulations."},
      {10 * kMB, 0, " (the other open simulations hold 10 MB)" + advice + "."},
      {243 * kMB, 384 * kMB,
       " (the other open simulations hold 243 MB, and 384 MB are kept for drawing the windows)" + advice + "."},
      {0, 384 * kMB, " (384 MB are kept for drawing the windows)" + advice + "."},
      {700 * kMB, 128 * kMB,
       " (the other open simulations hold 700 MB, and 128 MB are kept for drawing the windows)" + advice +
           ", or close other simulations."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    EXPECT_EQ(runMemoryRefusal({run("", 400 * kMB, 100 * kMB, 0)}, RunOrder::Alone, memory(256 * kMB), 0,
                               RoomHeld{c.others, c.reserve}),
              need + c.end);
  }
}

// Each case: the runs, how they follow each other, the room, and the run the refusal
// names ("" when they fit).
TEST(RunMemoryJudgement, RunsAreJudgedAsTheyFollowEachOther) {
  const std::vector<JudgedRun> two = {run("a.qvx", 150 * kMB, 80 * kMB, 0), run("b.qvx", 150 * kMB, 80 * kMB, 0)};
  JudgedRun holding = run("", 150 * kMB, 80 * kMB, 0);
  holding.freed = 200 * kMB;
  JudgedRun threaded = run("", 150 * kMB, 80 * kMB, 0);
  threaded.threadsAddressSpace = 100 * kMB;
  const Platform::MemoryRoom spaceLeft{static_cast<std::uint64_t>(1000 * kMB), static_cast<std::uint64_t>(300 * kMB)};
  const struct {
    const char* name;
    std::vector<JudgedRun> runs;
    RunOrder order;
    Platform::MemoryRoom room;
    double promised;
    std::string refused;
  } cases[] = {
      {"each alone fits", two, RunOrder::Alone, memory(300 * kMB), 0, ""},
      {"the second counts the results the first keeps", two, RunOrder::OneAfterAnother, memory(300 * kMB), 0,
       "The run of \"b.qvx\" would need about 380 MB of memory: 1 scan point(s) of 1000000 electron(s), with 230 MB "
       "for the results and the calculations, besides 150 MB for the results of the runs before it; 300 MB are "
       "available. Use fewer scan points or energy-grid divisions, or keep fewer distributions per point."},
      {"side by side they take their calculations too", two, RunOrder::AtOnce, memory(400 * kMB), 0,
       "The run of \"a.qvx\" would need about 460 MB of memory: 1 scan point(s) of 1000000 electron(s), with 230 MB "
       "for the results and the calculations, besides 230 MB for the runs beside it; 400 MB are available. Use "
       "fewer scan points or energy-grid divisions, or keep fewer distributions per point."},
      {"what the runs going may still keep is taken", {two[0]}, RunOrder::Alone, memory(300 * kMB), 100 * kMB,
       "The run would need about 230 MB of memory: 1 scan point(s) of 1000000 electron(s), with 230 MB for the "
       "results and the calculations; 200 MB are available. Use fewer scan points or energy-grid divisions, or keep "
       "fewer distributions per point."},
      {"what the simulation holds is freed first", {holding}, RunOrder::Alone, memory(100 * kMB), 0, ""},
      {"under ulimit -v the threads' stacks and arenas count", {threaded}, RunOrder::Alone, spaceLeft, 0,
       "The run would need about 230 MB of memory: 1 scan point(s) of 1000000 electron(s), with 230 MB for the "
       "results and the calculations; 196 MB are available. Use fewer scan points or energy-grid divisions, or keep "
       "fewer distributions per point."},
      {"a room that cannot be read refuses nothing", two, RunOrder::AtOnce, Platform::MemoryRoom{}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runMemoryRefusal(c.runs, c.order, c.room, c.promised), c.refused);
  }
}

// The swap files of runs whose points are swapped, against the room of the swap disk
// and what the swap manager keeps in memory: each case the runs, how they follow each
// other, the bytes free, and the refusal ("" when they fit).
TEST(RunMemoryJudgement, SwapFilesAreJudgedAgainstTheRoomOfTheSwapDisk) {
  const auto swapping = [](const std::string& name, double swapped, double freed = 0.0) {
    JudgedRun judged = run(name, 10 * kMB, kMB, 0, 10);
    judged.estimate.swapped = swapped;
    judged.freedSwap = freed;
    return judged;
  };
  const std::vector<JudgedRun> two = {swapping("a.qvx", 300 * kMB), swapping("b.qvx", 200 * kMB)};
  const std::string advice =
      " Use fewer scan points or energy-grid divisions, keep fewer distributions per point, or make room on that "
      "disk.";
  const struct {
    const char* name;
    std::vector<JudgedRun> runs;
    RunOrder order;
    std::optional<double> free;
    std::string refused;
  } cases[] = {
      {"each alone fits", two, RunOrder::Alone, 200 * kMB, ""},
      {"too large alone", {two[0]}, RunOrder::Alone, 100 * kMB,
       "The run would need at least 200 MB of room for its swap files in /swap/temp_0: 1 scan point(s) of 10 "
       "electron(s) keeping 300 MB of energy matrices and detector angles; at most 100 MB of them stay in memory, "
       "and 100 MB are free on that disk." + advice},
      {"the second counts the swap files the first keeps", two, RunOrder::OneAfterAnother, 300 * kMB,
       "The run of \"b.qvx\" would need at least 400 MB of room for its swap files in /swap/temp_0: 1 scan point(s) "
       "of 10 electron(s) keeping 200 MB of energy matrices and detector angles, besides 300 MB for the runs before "
       "it; at most 100 MB of them stay in memory, and 300 MB are free on that disk." + advice},
      {"side by side the largest is named", two, RunOrder::AtOnce, 300 * kMB,
       "The run of \"a.qvx\" would need at least 400 MB of room for its swap files in /swap/temp_0: 1 scan point(s) "
       "of 10 electron(s) keeping 300 MB of energy matrices and detector angles, besides 200 MB for the runs beside "
       "it; at most 100 MB of them stay in memory, and 300 MB are free on that disk." + advice},
      {"the swap files a run's start deletes are room", {swapping("", 300 * kMB, 150 * kMB)}, RunOrder::Alone,
       100 * kMB, ""},
      {"a run that writes nothing", {swapping("", 0)}, RunOrder::Alone, 0.0, ""},
      {"a room that cannot be read refuses nothing", two, RunOrder::AtOnce, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(swapDiskRefusal(c.runs, c.order, SwapDiskRoom{"/swap/temp_0", c.free, 100 * kMB}), c.refused);
  }
}

// Three quarters of what the rest of the run leaves; nothing when it leaves nothing, no
// limit when the room cannot be read.
TEST(RunMemoryJudgement, KeptTrajectoriesGetThreeQuartersOfTheRoomTheRestOfTheRunLeaves) {
  const JudgedRun judged = run("", 100 * kMB, 20 * kMB, 5 * kMB);
  EXPECT_DOUBLE_EQ(trajectoryRoom(judged, memory(520 * kMB), 0), 300 * kMB);
  EXPECT_DOUBLE_EQ(trajectoryRoom(judged, memory(520 * kMB), 120 * kMB), 210 * kMB);
  EXPECT_DOUBLE_EQ(trajectoryRoom(judged, memory(100 * kMB), 0), 0.0);
  EXPECT_TRUE(std::isinf(trajectoryRoom(judged, Platform::MemoryRoom{}, 0)));
}

}  // namespace
