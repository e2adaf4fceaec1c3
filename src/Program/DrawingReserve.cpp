#include "Program/DrawingReserve.h"

#include <algorithm>
#include <atomic>

#include "Platform/AvailableMemory.h"
#include "Platform/Platform.h"

// Measured under Xvfb with the software renderer (Mesa's llvmpipe), the allocator at
// its main arena (a 950 MB address-space limit), the renderer given 1 and 8 threads
// (LP_NUM_THREADS): the idle program mapped 305 MB; the first view of a simulation took
// 103 and 215 MB more, 87 MB and two stacks of 8 MB a renderer thread; its other
// displays, a sample dialog's preview over it, the window maximized and a run's display
// took 92 MB more whatever the threads (MB of 2^20 bytes). With 8 threads the program
// died drawing its first view under --as=550000000 and ran all of it under
// --as=800000000 (601 MB mapped at the most). Kept:
// the stacks as they are, the rest with two fifths more for what those steps did not
// meet (a real file dialog, a larger screen).

namespace {

constexpr std::uint64_t kMB = std::uint64_t{1} << 20;
constexpr std::uint64_t kFirstViewBytes = 128 * kMB;
constexpr std::uint64_t kLaterViewsBytes = 128 * kMB;

std::atomic<bool> firstDrawn{false};

// The software renderer starts a thread a processor (at most 32), and two stacks each
// come with the first view.
std::uint64_t rendererStacks() {
  const std::size_t threads = std::min(Platform::processorCount(), 32u);
  return Platform::threadsAddressSpace(2 * threads, 0);
}

}  // namespace

std::uint64_t drawingReserveBeforeFirstView() {
  return kFirstViewBytes + rendererStacks() + drawingReserveAfterFirstView();
}

std::uint64_t drawingReserveAfterFirstView() { return kLaterViewsBytes; }

void keepDrawingReserve() {
  Platform::setMemoryReserve(firstDrawn.load() ? drawingReserveAfterFirstView() : drawingReserveBeforeFirstView());
}

void firstViewDrawn() {
  if (!firstDrawn.exchange(true)) Platform::setMemoryReserve(drawingReserveAfterFirstView());
}
