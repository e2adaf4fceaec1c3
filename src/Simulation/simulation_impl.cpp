/*
 * Keeps a simulation's scan points in a Policy container, either a swappable group or a plain
 * vector, and builds both variants here. Iteration comes in three forms: through lockedBegin,
 * through begin with a separate lock per point for saving, and through begin with no lock. Workers
 * get one ScanPointWork per point, which takes the policy's lock on first acquire and drops it on
 * release or destruction. Locks from holdForWriting live in heldForWriting_ under heldMutex_ until
 * postRelease. That list is emptied before points_ is cleared or deleted.
 */
#include "Simulation/simulation_impl.h"

#include <algorithm>
#include <mutex>
#include <sstream>
#include <string>

#include "Simulation/ScanPointCopy.h"
#include "Simulation/SwapHolder.h"
#include "Base/quivex_error.h"

namespace {

template <class Policy>
class PolicyScanPointWork final : public ScanPointWork {
 public:
  // Keeps a pointer to the container, so the container must outlive this work item.
  PolicyScanPointWork(const Policy& points, typename Policy::Item item) : points_(&points), item_(item) {}
  ~PolicyScanPointWork() override { release(); }

  scan_point* acquire() override {
    // The lock is taken once; later acquire calls reuse it until release empties it.
    if (lock_.empty()) lock_ = points_->lock(item_);
    return lock_.get();
  }
  void release() override { lock_.reset(); }
  scan_point* point() const override { return Policy::object(item_); }

 private:
  const Policy* points_;
  typename Policy::Item item_;
  typename Policy::Lock lock_;
};

}  // namespace

template <class Policy>
simulation_impl<Policy>::simulation_impl(SwapHolder* holder, ThreadableItemInterfaceCreator* creator)
    : simulation_(creator), holder_(holder) {
  // Checked at compile time, so only the swapping variant needs a holder; the in-memory one never
  // reads it.
  if constexpr (Policy::kSwapsItems) {
    if (!holder) throw quivex_error(ErrorGeneric, "A swapping simulation needs the simulator's swap manager");
    points_.reset(new Policy(*holder));
  } else {
    points_.reset(new Policy());
  }
}

template <class Policy>
simulation_impl<Policy>::~simulation_impl() {
  {
    // Held locks are dropped first, under their mutex, because they belong to items of points_,
    // which is deleted next.
    std::lock_guard<std::mutex> lock(heldMutex_);
    heldForWriting_.clear();
  }
  points_.reset();
}

template <class Policy>
void simulation_impl<Policy>::forEachScanPoint(const ScanPointFunction& fn) {
  for (auto it = points_->lockedBegin(); !it.atEnd(); ++it) fn(*Policy::object(it.item()));
}

namespace {

std::string positionText(const scan_point& point) {
  std::ostringstream text;
  text << '(' << point.position[0] << ", " << point.position[1] << ", " << point.position[2] << ')';
  return text.str();
}

}  // namespace

template <class Policy>
void simulation_impl<Policy>::forEachScanPointToSave(const ScanPointFunction& fn) {
  // Each point is locked on its own, so one unreadable point does not stop the others from being
  // saved.
  for (auto it = points_->begin(); !it.atEnd(); ++it) {
    scan_point& point = *Policy::object(it.item());
    typename Policy::Lock lock;
    try {
      // Only quivex_error is caught here; any other exception leaves the loop and the save.
      lock = points_->lock(it.item());
    } catch (const quivex_error& error) {
      simulation_data& record = data();
      // The error names the swap file and what was wrong with it.
      const std::string reason = "the results of the scan point at " + positionText(point) +
                                 " could not be read back: " +
                                 (error.detail.empty() ? getErrorMessage(error) : error.detail);
      {
        std::lock_guard<std::recursive_mutex> recordLock(record.recordMutex());
        int32_t done = ScanPointDone;
        // Only a point still marked done goes back to new and is counted as failed, so a second
        // save does not count it again; for example done 10 and failed 0 become 9 and 1.
        if (point.state.compare_exchange_strong(done, ScanPointNew)) {
          record.setScanPointsDone(record.getScanPointsDone() - 1);
          record.addScanPointsFailed(1, reason);
        }
      }
      // The callback gets an empty point at the same position instead of the unreadable one, so
      // every position is still passed on.
      scan_point uncalculated(point.position[0], point.position[1], point.position[2], &record);
      fn(uncalculated);
      continue;
    }
    fn(point);
  }
}

template <class Policy>
void simulation_impl<Policy>::forEachScanPointUnlocked(const ScanPointFunction& fn) const {
  for (auto it = points_->begin(); !it.atEnd(); ++it) fn(*Policy::object(it.item()));
}

template <class Policy>
void simulation_impl<Policy>::addScanPoint(scan_point* point) {
  // The count rises only after add returns, so an add that throws leaves it unchanged.
  points_->add(point);
  data().setScanPointCount(data().getScanPointCount() + 1);
}

template <class Policy>
void simulation_impl<Policy>::addScanPoints(std::vector<std::unique_ptr<scan_point>> points) {
  std::vector<scan_point*> objects;
  objects.reserve(points.size());
  // From here the policy owns the raw pointers, also when addAll fails.
  for (std::unique_ptr<scan_point>& point : points) objects.push_back(point.release());
  // The policy deletes what it could not add when it throws: the count follows what it holds.
  const std::size_t before = points_->size();
  const auto count = [&] {
    data().setScanPointCount(data().getScanPointCount() + static_cast<int32_t>(points_->size() - before));
  };
  try {
    points_->addAll(objects);
  } catch (...) {
    count();
    throw;
  }
  count();
}

template <class Policy>
void simulation_impl<Policy>::removeAllScanPoints() {
  {
    std::lock_guard<std::mutex> lock(heldMutex_);
    // Locks are dropped before the points they lock are cleared.
    heldForWriting_.clear();
  }
  points_->clear();
}

template <class Policy>
std::vector<std::unique_ptr<ScanPointWork>> simulation_impl<Policy>::scanPointWork() {
  std::vector<std::unique_ptr<ScanPointWork>> work;
  work.reserve(points_->size());
  // Each work item points at *points_, so the list must not be used after this simulation is
  // destroyed.
  for (auto it = points_->begin(); !it.atEnd(); ++it)
    work.push_back(std::make_unique<PolicyScanPointWork<Policy>>(*points_, it.item()));
  return work;
}

template <class Policy>
simulation_* simulation_impl<Policy>::clone() const {
  // The copy shares holder_ and creator; a swapping copy gets its own group of the same swap
  // manager.
  std::unique_ptr<simulation_impl> copy(new simulation_impl(holder_, data().creator()));
  copy->data().copyRecordFrom(data());
  for (auto it = points_->lockedBegin(); !it.atEnd(); ++it) {
    // addScanPoint raises the copy's count once per point; the lines below then replace it with
    // the source's count.
    copy->addScanPoint(copyScanPoint(*Policy::object(it.item()), copy->data(), copy->data().inForceSample()));
  }
  // A copy of a finished run is a finished run: its counters, coefficients and
  // state come with its results.
  simulation_data& target = copy->data();
  const simulation_data& source = data();
  target.setScanPointCount(source.getScanPointCount());
  target.setScanPointsDone(source.getScanPointsDone());
  // addScanPointsFailed only adds, so it gets the difference: source 4 and target 1 add 3.
  target.addScanPointsFailed(source.getScanPointsFailed() - target.getScanPointsFailed());
  target.setNbTrajectoriesKept(source.getNbTrajectoriesKept());
  {
    std::lock_guard<std::recursive_mutex> lock(target.recordMutex());
    target.setCoefficients(source.getBackscatteredCoefficient(), source.getSecondaryYield());
  }
  target.setState(source.getState());
  return copy.release();
}

template <class Policy>
bool simulation_impl<Policy>::findItem(const scan_point& point, Item& found) const {
  for (auto it = points_->begin(); !it.atEnd(); ++it) {
    // Matches by address with a linear scan over all points.
    if (Policy::object(it.item()) == &point) {
      found = it.item();
      return true;
    }
  }
  return false;
}

template <class Policy>
void simulation_impl<Policy>::holdForWriting(scan_point& point) {
  Item item{};
  // A point that is not in this container is ignored, and nothing is held.
  if (!findItem(point, item)) return;
  // The lock is taken before heldMutex_, so a lock that waits does not block postRelease.
  typename Policy::Lock lock = points_->lock(item);
  std::lock_guard<std::mutex> guard(heldMutex_);
  heldForWriting_.push_back(std::move(lock));
}

template <class Policy>
void simulation_impl<Policy>::postRelease(scan_point& point) {
  // Declared before the guard, so it is destroyed after heldMutex_ is unlocked: the policy lock is
  // released outside that mutex.
  typename Policy::Lock released;
  std::lock_guard<std::mutex> guard(heldMutex_);
  auto it = std::find_if(heldForWriting_.begin(), heldForWriting_.end(),
                         [&point](const typename Policy::Lock& lock) { return lock.get() == &point; });
  // A point with no held lock is ignored. When it is held twice, each call releases one lock.
  if (it == heldForWriting_.end()) return;
  released = std::move(*it);
  heldForWriting_.erase(it);
}

template class simulation_impl<SwapContainerPolicy<scan_point>>;
template class simulation_impl<DefaultContainerPolicy<scan_point>>;

// A non-null holder selects the swapping variant; otherwise the in-memory one, which never reads
// holder.
simulation_* newSimulationHandle(SwapHolder* holder, ThreadableItemInterfaceCreator* creator) {
  if (holder) return new SwappingSimulation(holder, creator);
  return new InMemorySimulation(nullptr, creator);
}
