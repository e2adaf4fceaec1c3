#pragma once
// A share of a simulation's scan points: one work item of the launcher's worker pool,
// calculated one point after the other on whichever worker takes it. The group stops
// between points when its worker is asked to stop.
//
// Wrapper is a small value with
//   int execute(const boost::any& param)  calculates its point (keeping it in memory
//                                         meanwhile and letting it go even when it throws)
//   void abandon()                        puts a point whose calculation failed back to new
// A calculation that throws ends the group: it is logged at level 1, and the failed
// point and those not yet started are reported as failed with the reason, so that the
// launcher can still see the simulation end and the run can say what failed.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>

#include "Platform/Log.h"
#include "Base/quivex_error.h"

template <class Wrapper>
class ThreadableItemGroup {
 public:
  // addFailed receives, on the calculating thread, the number of points a failure
  // left uncalculated and what the failure was.
  ThreadableItemGroup(std::vector<Wrapper> wrappers, std::function<void(int32_t, const std::string&)> addFailed)
      : wrappers_(std::move(wrappers)), addFailed_(std::move(addFailed)) {}

  const std::vector<Wrapper>& wrappers() const { return wrappers_; }

  void run(const boost::any& param, const std::function<bool()>& stopRequested) {
    for (std::size_t i = 0; i < wrappers_.size(); ++i) {
      if (stopRequested()) break;
      std::string failure;
      try {
        wrappers_[i].execute(param);
        continue;
      } catch (const quivex_error& e) {
        failure = getErrorMessage(e);
        // Some messages leave the detail out; the log needs it.
        if (!e.detail.empty() && failure.find(e.detail) == std::string::npos) failure += " (" + e.detail + ")";
      } catch (const std::exception& e) {
        failure = describeException(e);
      } catch (...) {
        failure = "unknown exception";
      }
      QUIVEX_LOG(1, "Scan point calculation failed, " + std::to_string(wrappers_.size() - i) +
                        " scan point(s) of its group left uncalculated: " + failure);
      wrappers_[i].abandon();
      if (addFailed_) addFailed_(static_cast<int32_t>(wrappers_.size() - i), failure);
      break;
    }
  }

 private:
  std::vector<Wrapper> wrappers_;
  std::function<void(int32_t, const std::string&)> addFailed_;
};
