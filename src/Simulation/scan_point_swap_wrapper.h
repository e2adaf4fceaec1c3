#pragma once
// One scan point of a worker's group: brings the point into memory, calculates it and
// lets it go again, also when the calculation throws.

#include <boost/any.hpp>

#include "Threads/IExecutable.h"

class ScanPointWork;

class scan_point_swap_wrapper : public IExecutable {
 public:
  // work is not owned and must outlive the wrapper.
  explicit scan_point_swap_wrapper(ScanPointWork& work) : work_(&work) {}

  // param holds a process_simulation_param (else boost::bad_any_cast, before anything
  // is swapped in). Returns the calculator's result; a point that cannot be read back
  // throws quivex_error.
  int execute(boost::any param) override;

 private:
  ScanPointWork* work_;
};
