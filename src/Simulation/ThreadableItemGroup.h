#pragma once
// A share of a simulation's scan points, calculated one after the other on one thread
// item. The group stops between points when its item is asked to stop.
//
// Wrapper is a small value with
//   int execute(const boost::any& param)  calculates its point (keeping it in memory
//                                         meanwhile and letting it go even when it throws)
//   void abandon()                        puts a point whose calculation failed back to new
// A calculation that throws ends the group: it is logged at level 1, and the failed
// point and those not yet started are reported as failed, so that the launcher can
// still see the simulation end.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>

#include "Platform/Log.h"
#include "Simulation/IExecutable.h"
#include "Simulation/ThreadableItemInterface.h"
#include "Simulation/ThreadableItemInterfaceCreator.h"
#include "quivex_error.h"

template <class Wrapper>
class ThreadableItemGroup : public IExecutable {
 public:
  // The group is the executable of an item made by creator. addFailed receives, on the
  // group's thread, the number of points a failure left uncalculated.
  ThreadableItemGroup(std::vector<Wrapper> wrappers, ThreadableItemInterfaceCreator& creator,
                      std::function<void(int32_t)> addFailed)
      : wrappers_(std::move(wrappers)), addFailed_(std::move(addFailed)) {
    item_ = creator.create(this);
  }
  // The item goes first: it leaves the manager's queue, or is stopped and waited for.
  ~ThreadableItemGroup() override { delete item_; }
  ThreadableItemGroup(const ThreadableItemGroup&) = delete;
  ThreadableItemGroup& operator=(const ThreadableItemGroup&) = delete;

  ThreadableItemInterface& item() { return *item_; }
  const std::vector<Wrapper>& wrappers() const { return wrappers_; }

  int execute(boost::any param) override {
    for (std::size_t i = 0; i < wrappers_.size(); ++i) {
      if (item_->isStopRequested()) break;
      std::string failure;
      try {
        wrappers_[i].execute(param);
        continue;
      } catch (const quivex_error& e) {
        failure = getErrorMessage(e);
        // Some messages leave the detail out; the log needs it.
        if (!e.detail.empty() && failure.find(e.detail) == std::string::npos) failure += " (" + e.detail + ")";
      } catch (const std::exception& e) {
        failure = e.what();
      } catch (...) {
        failure = "unknown exception";
      }
      QUIVEX_LOG(1, "Scan point calculation failed, " + std::to_string(wrappers_.size() - i) +
                        " scan point(s) of its group left uncalculated: " + failure);
      wrappers_[i].abandon();
      if (addFailed_) addFailed_(static_cast<int32_t>(wrappers_.size() - i));
      break;
    }
    return 0;
  }

 private:
  std::vector<Wrapper> wrappers_;
  ThreadableItemInterface* item_ = nullptr;
  std::function<void(int32_t)> addFailed_;
};
