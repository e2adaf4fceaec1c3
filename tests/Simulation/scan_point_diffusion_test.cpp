/*
 * Tests that a scan point's diffused energy matrix is calculated on another thread, and that the
 * point's diffusionGate is held only while that calculation can still run. It is freed when the
 * work ends, finds nothing to do, is dropped from the queue or fails to start. Each test builds a
 * point whose results are already filled, calls computeDiffusedEnergyMatrix, then polls the gate
 * with simtest::eventually. Redraws counted by a UI stub show how many calculations reached their
 * end. Readers during a calculation, deletion during a calculation, and the release of gate holds
 * by DelayedAutoPtrContainer copies are covered as well.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "Results/DiffusedEnergyMatrixCalculator.h"
#include "Threads/DelayedAutoPtr.h"
#include "Threads/QuivexUIMessageInterface.h"
#include "Threads/ThreadManager.h"
#include "Threads/ThreadableItemManaged.h"
#include "Simulation/scan_point.h"
#include "Threads/ThreadTestSupport.h"
#include "support/ScanPointTestSupport.h"
#include "support/TestProgramDir.h"

namespace {

// Calls useTestProgramDirectory during static initialisation, before any test body runs.
static const std::string& kProgramDir = useTestProgramDirectory();

using sptest::Box;

using simtest::GatedItemCreator;

// UI stub that says yes to every question, hands back the error's own code and counts only
// PassMsgRedraw messages. The tests read each redraw as one calculation that ran to its end.
class CountingUI : public QuivexUIMessageInterface {
 public:
  void updateStatusBar(const SimulationStatus&) override {}
  bool askUserYesNo(const std::string&, const std::string&) override { return true; }
  int report_error(const quivex_error& error) override { return error.code; }
  void tellUser(const std::string&, const std::string&) override {}
  void passMsg(int flags) override {
    if (flags == PassMsgRedraw) ++redraws;
  }
  // Atomic because passMsg is called on the calculation's thread while the test thread reads the
  // count.
  std::atomic<int> redraws{0};
};

// The point has results and a state of done, and both its matrices are allocated. Its raw energy
// cells hold 1.0 + 0.5 * c, so cells 0, 1 and 2 get 1.0, 1.5 and 2.0. None is zero, so the
// diffused energy must come out positive.
struct PointWithMatrices {
  explicit PointWithMatrices(int cells = 2)
      : owner(sptest::cartesianGrid(cells, cells, cells, 1.0, {0, 0, 1}),
              sptest::boxSample({Box{{-100, -100, 0}, {100, 100, 100}, 1, 2}})),
        point(0, 0, 0, &owner) {
    point.hasResults = true;
    point.state = ScanPointDone;
    point.results.energyMatrix.reset(new EnergyMatrix(owner.options, 0, 0, 0));
    point.results.diffusedEnergyMatrix.reset(new DiffusedEnergyMatrix(owner.options, 0, 0, 0));
    auto& cellsValues = point.results.energyMatrix->voxels.values;
    for (size_t c = 0; c < cellsValues.size(); ++c) cellsValues[c] = 1.0 + 0.5 * c;
  }
  DiffusedEnergyMatrix& diffused() { return *point.results.diffusedEnergyMatrix; }

  // Declared before point, so owner is built first and point's constructor can safely take &owner.
  sptest::TestOwner owner;
  scan_point point;
};

TEST(ScanPointDiffusion, RunsOnItsThreadAndReleasesEverythingAtTheEnd) {
  PointWithMatrices p;
  CountingUI ui;
  // The call returns the point's existing diffused matrix at once; the work itself finishes later
  // on another thread.
  EXPECT_EQ(p.point.computeDiffusedEnergyMatrix(&ui), &p.diffused());
  ASSERT_TRUE(simtest::eventually([&] { return !p.point.diffusionGate.isBusy(); }));
  EXPECT_EQ(ui.redraws.load(), 1);
  // After the single calculation, the recorded state matches the sample, so no further update is
  // needed.
  EXPECT_FALSE(DiffusedEnergyMatrixCalculator::needsUpdate(p.owner.inForceSample(), p.diffused(),
                                                           p.owner.options.energyByPosition));
  EXPECT_GT(p.point.results.absorbedEnergyWithDiffusionStrict(p.owner), 0.0);
  // Up to date: nothing starts, the gate stays free.
  p.point.computeDiffusedEnergyMatrix(&ui);
  EXPECT_FALSE(p.point.diffusionGate.isBusy());
  EXPECT_EQ(ui.redraws.load(), 1);
}

TEST(ScanPointDiffusion, AWaitingRequestThatFindsNothingToDoFreesTheGate) {
  PointWithMatrices p;
  // owner.creator takes ownership; the raw pointer stays valid for as long as p lives.
  auto* creator = new GatedItemCreator();
  p.owner.creator.reset(creator);
  CountingUI ui;

  // The first calculation is started and held before its work.
  p.point.computeDiffusedEnergyMatrix(&ui);
  ASSERT_TRUE(p.point.diffusionGate.isBusy());
  // While it runs, the point is not swapped out.
  EXPECT_FALSE(p.point.canSwapOutResults());

  // A second request needs an update too (nothing is recorded yet): it waits.
  std::atomic<bool> secondReturned{false};
  std::thread second([&] {
    p.point.computeDiffusedEnergyMatrix(&ui);
    secondReturned = true;
  });
  // Two created items show that the second request got as far as making its own item, yet it must
  // not have returned.
  ASSERT_TRUE(simtest::eventually([&] { return creator->created.load() == 2; }));
  EXPECT_FALSE(secondReturned.load()) << "returned while the first calculation held the gate";

  // The first calculation ends; the second then finds the matrix current.
  creator->gate.open();
  second.join();
  const bool freed = simtest::eventually([&] { return !p.point.diffusionGate.isBusy(); });
  // The point's destructor waits for the gate (see DeletingAPointWaitsForItsCalculation), so a
  // leaked hold would hang the test.
  if (!freed) p.point.diffusionGate.release();  // so that the point can be destroyed
  ASSERT_TRUE(freed) << "the request that started nothing kept the gate";
  // Still one redraw: the second request found the matrix current and ran no calculation.
  EXPECT_EQ(ui.redraws.load(), 1);
  EXPECT_TRUE(p.point.canSwapOutResults());

  // A third request after a change of diffusion length calculates again and ends.
  sptest::setDiffusionLength(*p.owner.sample, 1, 20.0);
  p.point.computeDiffusedEnergyMatrix(&ui);
  ASSERT_TRUE(simtest::eventually([&] { return !p.point.diffusionGate.isBusy(); }));
  EXPECT_EQ(ui.redraws.load(), 2);
  EXPECT_EQ(p.diffused().recordedLengths.at(1), 20.0);
}

TEST(ScanPointDiffusion, ManagedItemsEndAndDeleteThemselvesThroughTheManager) {
  ThreadManager manager(1);
  PointWithMatrices p;
  // The cast makes the boost::any hold exactly a ThreadManager*, since any_cast only matches the
  // exact stored type.
  p.owner.creator = std::make_unique<ThreadableItemInterfaceCreator_impl<ThreadableItemManaged>>(
      boost::any(static_cast<ThreadManager*>(&manager)));
  CountingUI ui;
  p.point.computeDiffusedEnergyMatrix(&ui);
  ASSERT_TRUE(simtest::eventually([&] { return !p.point.diffusionGate.isBusy(); }));
  EXPECT_EQ(ui.redraws.load(), 1);
  sptest::setDiffusionLength(*p.owner.sample, 1, 30.0);
  p.point.computeDiffusedEnergyMatrix(&ui);
  ASSERT_TRUE(simtest::eventually([&] { return !p.point.diffusionGate.isBusy(); }));
  EXPECT_EQ(ui.redraws.load(), 2);
  // Both managed items must leave the manager's running count once they end.
  EXPECT_TRUE(simtest::eventually([&] { return manager.getRunningCount() == 0; }));
}

TEST(ScanPointDiffusion, ACalculationDroppedFromTheQueueDoesNotHoldTheGate) {
  // A maximum of 0 lets the manager start no thread, so the item stays queued until stopAll drops
  // it. threadsFail instead makes the deferred thread creation fail.
  struct Case {
    const char* what;
    int maximum;
    bool threadsFail;
  };
  // Dropped by stopAll before it could start; or its deferred start failed.
  for (const Case& c : {Case{"dropped", 0, false}, Case{"start failed", 1, true}}) {
    ThreadManager manager(c.maximum);
    PointWithMatrices p;
    p.owner.creator = std::make_unique<ThreadableItemInterfaceCreator_impl<ThreadableItemManaged>>(
        boost::any(static_cast<ThreadManager*>(&manager)));
    if (c.threadsFail) ThreadableItem::setThreadCreationFailsForTesting(true);
    p.point.computeDiffusedEnergyMatrix(nullptr);
    if (!c.threadsFail) {
      EXPECT_TRUE(p.point.diffusionGate.isBusy()) << c.what;
      manager.stopAll();
    }
    // A waiter finds the calculation can no longer run and ends its hold.
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
      // The waiter must notice that the calculation can no longer run and end its hold, rather
      // than block forever.
      p.point.diffusionGate.waitUntilFree();
      waited = true;
    });
    const bool ended = simtest::eventually([&] { return waited.load(); });
    if (!ended) p.point.diffusionGate.release();  // unblock the waiter and the point's destruction
    waiter.join();
    // Cleared before the ASSERT, which returns early on failure and would otherwise leave thread
    // creation failing for later tests.
    ThreadableItem::setThreadCreationFailsForTesting(false);
    ASSERT_TRUE(ended) << c.what;
    EXPECT_FALSE(p.point.diffusionGate.isBusy()) << c.what;
    // Later requests run normally.
    manager.setMaxNbThreads(1);
    p.point.computeDiffusedEnergyMatrix(nullptr);
    ASSERT_TRUE(simtest::eventually([&] { return !p.point.diffusionGate.isBusy(); })) << c.what;
    EXPECT_FALSE(DiffusedEnergyMatrixCalculator::needsUpdate(p.owner.inForceSample(), p.diffused(),
                                                             p.owner.options.energyByPosition))
        << c.what;
  }
}

// When no thread can be created, computeDiffusedEnergyMatrix must leave the gate free before it
// returns.
TEST(ScanPointDiffusion, AFailedStartReleasesAtOnce) {
  PointWithMatrices p;
  ThreadableItem::setThreadCreationFailsForTesting(true);
  p.point.computeDiffusedEnergyMatrix(nullptr);
  ThreadableItem::setThreadCreationFailsForTesting(false);
  const bool busy = p.point.diffusionGate.isBusy();
  if (busy) p.point.diffusionGate.release();  // so that the point can be destroyed
  EXPECT_FALSE(busy);
}

TEST(ScanPointDiffusion, ReadersRunAlongsideTheCalculation) {
  // A 5-cell grid makes the calculation longer, giving the reader loop time to overlap it.
  PointWithMatrices p(5);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    // Calls only reading methods in a tight loop while the calculation writes; each must complete,
    // and the calculation must still end.
    while (!done) {
      DiffusedEnergyMatrixCalculator::needsUpdate(p.owner.inForceSample(), p.diffused(),
                                                  p.owner.options.energyByPosition);
      p.diffused().absorbedEnergy(p.owner.inForceSample());
      p.point.canSwapOutResults();
      std::ostringstream out;
      p.diffused().writeBlock(out);
      p.diffused().memorySize();
    }
  });
  p.point.computeDiffusedEnergyMatrix(nullptr);
  const bool ended = simtest::eventually([&] { return !p.point.diffusionGate.isBusy(); });
  done = true;
  reader.join();
  ASSERT_TRUE(ended);
  EXPECT_GT(p.diffused().absorbedEnergy(p.owner.inForceSample()), 0.0);
}

TEST(ScanPointDiffusion, DeletingAPointWaitsForItsCalculation) {
  CountingUI ui;
  auto p = std::make_unique<PointWithMatrices>();
  auto* creator = new GatedItemCreator();
  p->owner.creator.reset(creator);
  p->point.computeDiffusedEnergyMatrix(&ui);
  std::atomic<bool> deleting{false};
  std::atomic<bool> opened{false};
  // The held calculation is let go only once the deletion has begun: a deletion that
  // does not wait for it returns before.
  std::thread opener([&] {
    simtest::eventually([&] { return deleting.load(); });
    opened = true;
    creator->gate.open();
  });
  deleting = true;
  p.reset();
  const bool openedBefore = opened.load();
  opener.join();
  EXPECT_TRUE(openedBefore) << "the point was deleted while its calculation was held";
  EXPECT_EQ(ui.redraws.load(), 1) << "the calculation did not run to its end";
}

// Copies of a container share their holders: calling any one copy releases each hold once and
// empties every copy.
TEST(DelayedAutoPtrContainer, TheFirstCopyCalledReleasesEachHolderOnce) {
  DiffusionGate gate;
  gate.acquire();
  DelayedAutoPtrContainer container;
  container.add(DelayedAutoPtr<DiffusionGateHold*>(new DiffusionGateHold{&gate, true}));
  DelayedAutoPtrContainer copy = container;
  // Wrapping in std::function copies the container again; calling the wrapper must still release
  // the shared hold.
  std::function<void()> wrapped = copy;
  EXPECT_TRUE(gate.isBusy());
  wrapped();
  EXPECT_FALSE(gate.isBusy());
  EXPECT_TRUE(container.empty());
  // Taken again by someone else: the other copies must not release it.
  gate.acquire();
  // Both calls find the shared list already empty, so the gate taken again stays busy.
  container();
  copy();
  EXPECT_TRUE(gate.isBusy());
  gate.release();
}

}  // namespace
