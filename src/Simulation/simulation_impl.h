#pragma once
// A simulation whose scan points are kept by Policy: SwapContainerPolicy<scan_point>
// (a swappable group of the simulator's swap manager) or
// DefaultContainerPolicy<scan_point> (a plain vector, never swapped). Both are
// instantiated once, in simulation_impl.cpp.

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Simulation/DefaultContainerPolicy.h"
#include "Simulation/SwapContainerPolicy.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"

template <class Policy>
class simulation_impl final : public simulation_ {
 public:
  // Swapping: the points go into a new group of holder's swap manager (holder must
  // not be null). Plain vector: holder is ignored and may be null.
  simulation_impl(SwapHolder* holder, ThreadableItemInterfaceCreator* creator);
  // Deletes the points (waiting for their diffused calculations) before the record.
  ~simulation_impl() override;

  bool swapsScanPoints() const override { return Policy::kSwapsItems; }
  std::size_t scanPointCount() const override { return points_->size(); }
  void forEachScanPoint(const ScanPointFunction& fn) override;
  void forEachScanPointToSave(const ScanPointFunction& fn) override;
  void forEachScanPointUnlocked(const ScanPointFunction& fn) const override;
  void addScanPoint(scan_point* point) override;
  void addScanPoints(std::vector<std::unique_ptr<scan_point>> points) override;
  void removeAllScanPoints() override;
  std::vector<std::unique_ptr<ScanPointWork>> scanPointWork() override;
  SwapManager** swapManagerReference() const override { return points_->swapManagerReference(); }
  simulation_* clone() const override;

  void holdForWriting(scan_point& point) override;
  void postRelease(scan_point& point) override;

  Policy& container() { return *points_; }
  const Policy& container() const { return *points_; }

 private:
  using Item = typename Policy::Item;
  // The item holding point, or a null-like value when it is not one of ours.
  bool findItem(const scan_point& point, Item& found) const;

  SwapHolder* holder_ = nullptr;
  std::unique_ptr<Policy> points_;
  // Locks taken by holdForWriting, released by postRelease.
  std::mutex heldMutex_;
  std::vector<typename Policy::Lock> heldForWriting_;
};

using SwappingSimulation = simulation_impl<SwapContainerPolicy<scan_point>>;
using InMemorySimulation = simulation_impl<DefaultContainerPolicy<scan_point>>;

extern template class simulation_impl<SwapContainerPolicy<scan_point>>;
extern template class simulation_impl<DefaultContainerPolicy<scan_point>>;
