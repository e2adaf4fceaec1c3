#include "Simulation/scan_point_swap_wrapper.h"

#include <stdexcept>
#include <string>

#include "Simulation/ScanPointCalculator.h"
#include "Simulation/process_simulation_param.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/simulation_.h"

int scan_point_swap_wrapper::execute(boost::any param) {
  // Checked before anything is swapped in.
  const process_simulation_param& parameters = boost::any_cast<const process_simulation_param&>(param);
  scan_point* point = work_->acquire();
  try {
    // Once swapping has stopped, every point calculated stays in memory beyond the
    // budget: none starts. Asked with the point held, the swap manager has served the
    // releases posted before, so a write they caused that failed is seen here whatever
    // the launcher saw. A run that was stopped counts nothing more as failed.
    if (parameters.simulator && parameters.simulation &&
        parameters.simulation->getState() == SimulationRunning) {
      const std::string failure = parameters.simulator->swapFailure();
      if (!failure.empty()) throw std::runtime_error(failure);
    }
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
