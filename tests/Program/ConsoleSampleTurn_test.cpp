// A sample turned by the angles its simulation file holds, run by the console: an angle
// of any size turns the sample as its part within one turn does.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ConsoleBackscatter.h"
#include "ConsoleRun.h"
#include "SimulationFiles.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

using namespace console_test;

namespace {

constexpr int kElectrons = 2000;

// Bulk copper (a 100 um block) under a 20 keV beam, turned by tilt about the y axis.
void writeBulkCopper(const std::string& path, double tilt) {
  Simulations simulations;
  simulation_& simulation = simulations.add(false);
  OptionsMicroscope& microscope = simulation.data().definedOptions().microscope;
  microscope.beamEnergy = 20.0;
  microscope.electronCount = kElectrons;
  quivex_sample& sample = simulation.data().definedSample();
  sample.hasSubstrate = 1;
  sample.substrate.scale = Vector3(1e5, 1e5, 1e5);
  sample.tilt = tilt;
  ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  sample.findRegion(1)->setComposition("Cu");
  simulation.applyDefinedSettings();
  simulations.save(path);
}

// The fraction of electrons backscattered by the turned block, from the console's run.
double backscatteredFraction(double tilt) {
  ConsoleRun console;
  writeBulkCopper(console.file("bulk.sim"), tilt);
  return runBackscatteredFraction(console, "bulk.sim", kElectrons);
}

}  // namespace

// Tilted by 1e18 degrees the block backscatters as tilted by 280, where it used to
// fold flat along the beam and backscatter nothing.
TEST(ConsoleSampleTurn, ATiltOf1e18BackscattersAsATiltOf280) {
  const double huge = backscatteredFraction(1e18);
  const double within = backscatteredFraction(280.0);
  std::printf("backscattered: tilt 1e18 %.4f, tilt 280 %.4f (%d electrons each)\n", huge, within, kElectrons);
  // The standard error of the difference of two independent fractions near p.
  const double p = (huge + within) / 2;
  EXPECT_NEAR(huge, within, 4 * std::sqrt(2 * p * (1 - p) / kElectrons));
  // Far enough from nothing for the comparison to tell a fold.
  EXPECT_GT(within, 8 * std::sqrt(within * (1 - within) / kElectrons));
}
