#pragma once
// The backscatter of a console run of one simulation file with one scan point, as
// the tests that compare two samples read it from the results file.

#include <gtest/gtest.h>

#include <string>

#include "ConsoleRun.h"
#include "Simulation/scan_point.h"
#include "SimulationFiles.h"

namespace console_test {

// Runs the file (in the console's work folder) at the scan point (0, 0, -100) and
// returns the fraction of its electrons backscattered; -1 when no results were read.
inline double runBackscatteredFraction(const ConsoleRun& console, const std::string& file, int electrons) {
  const ConsoleResult result = console.runScript("LOAD ./" + file + "; ADD_SCANPOINT 0 0 -100; SIM out.qvx;");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  Simulations back;
  back.read(console.file("out.qvx"));
  double fraction = -1.0;
  if (back.list.size() == 1)
    back.list[0]->forEachScanPoint([&fraction, electrons](scan_point& point) {
      EXPECT_EQ(point.electronsDone, electrons);
      fraction = static_cast<double>(point.results.backscatteredCount) / electrons;
    });
  return fraction;
}

}  // namespace console_test
