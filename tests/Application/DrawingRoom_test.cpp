// Whether the memory kept for drawing is still there before a simulation is opened or
// made, and how a refusal gives its figures.

#include "Application/DrawingRoom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

constexpr std::uint64_t kMB = 1024 * 1024;

// Each case: the room (memory, address space), the limit, the bytes the other open
// simulations hold, and the refusal ("" when the reserve of 384 MB is there). Closing
// them is advised only when what they hold makes up what is missing.
TEST(DrawingRoom, ASimulationIsOpenedOnlyWhileTheReserveForDrawingIsLeft) {
  const std::string lead = "The file \"a.sim\" cannot be opened:";
  const struct {
    const char* name;
    Platform::MemoryRoom room;
    std::optional<std::uint64_t> limit;
    double othersHold;
    std::string refused;
  } cases[] = {
      {"room unknown", {std::nullopt, std::nullopt}, std::nullopt, 500.0 * kMB, ""},
      {"enough memory, no limit", {2048 * kMB, std::nullopt}, std::nullopt, 500.0 * kMB, ""},
      {"just the reserve", {2048 * kMB, 384 * kMB}, 700 * kMB, 500.0 * kMB, ""},
      {"the limit leaves too little, the others hold just what is missing",
       {2048 * kMB, 300 * kMB},
       600 * kMB,
       84.0 * kMB,
       lead + " the program may take only 300 MB more memory, less than the 384 MB it keeps for drawing its "
              "windows (its address-space limit, ulimit -v, is 600 MB). Raise the limit, or close other "
              "simulations."},
      {"the limit leaves too little and nothing is open",
       {2048 * kMB, 300 * kMB},
       600 * kMB,
       0.0,
       lead + " the program may take only 300 MB more memory, less than the 384 MB it keeps for drawing its "
              "windows (its address-space limit, ulimit -v, is 600 MB). Raise the limit."},
      {"the limit leaves too little, the others hold less than is missing",
       {2048 * kMB, 300 * kMB},
       600 * kMB,
       10.0 * kMB,
       lead + " the program may take only 300 MB more memory, less than the 384 MB it keeps for drawing its "
              "windows (its address-space limit, ulimit -v, is 600 MB). Raise the limit."},
      {"the system has too little memory, the others hold enough",
       {100 * kMB, 6000 * kMB},
       6144 * kMB,
       300.0 * kMB,
       lead + " the program may take only 100 MB more memory, less than the 384 MB it keeps for drawing its "
              "windows. Close other simulations or programs."},
      {"too little memory, no limit, the others hold too little",
       {100 * kMB, std::nullopt},
       std::nullopt,
       10.0 * kMB,
       lead + " the program may take only 100 MB more memory, less than the 384 MB it keeps for drawing its "
              "windows. Close other programs."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drawingRoomRefusal(lead, c.room, 384 * kMB, c.limit, c.othersHold), c.refused);
  }
  EXPECT_EQ(drawingRoomRefusal(lead, {0, 0}, 0, 0, 1.0), "") << "without a reserve nothing is refused";
}

}  // namespace
