#include "Simulation/scan_point_swap_wrapper.h"

#include "Simulation/ScanPointCalculator.h"
#include "Simulation/process_simulation_param.h"
#include "Simulation/simulation_.h"

int scan_point_swap_wrapper::execute(boost::any param) {
  // Checked before anything is swapped in.
  boost::any_cast<process_simulation_param>(param);
  scan_point* point = work_->acquire();
  try {
    ScanPointCalculator calculator(point);
    const int result = calculator.execute(param);
    work_->release();
    return result;
  } catch (...) {
    // The point must become swappable again whatever happened to its calculation.
    work_->release();
    throw;
  }
}
