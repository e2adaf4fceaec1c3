// Objects far apart, run by the console from a simulation file: any finite translation
// gives the result it gives close by, and the vacuum between objects costs a flight,
// not a number of steps that grows with the distance.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ConsoleBackscatter.h"
#include "ConsoleRun.h"
#include "Options/OptionsRuntime.h"
#include "Results/electron_trajectory.h"
#include "SampleObjects/Box.h"
#include "Simulation/scan_point.h"
#include "SimulationFiles.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

using namespace console_test;

namespace {

constexpr int kElectrons = 400;

// Bulk silicon (a 100 um block) under a 20 keV beam with one object lying on or above
// it, made of formula, saved to path.
void writeSiliconWith(const std::string& path, int electrons, SampleObject* object, const char* formula) {
  Simulations simulations;
  simulation_& simulation = simulations.add(false);
  OptionsMicroscope& microscope = simulation.data().definedOptions().microscope;
  microscope.beamEnergy = 20.0;
  microscope.electronCount = electrons;
  quivex_sample& sample = simulation.data().definedSample();
  sample.hasSubstrate = 1;
  sample.substrate.scale = Vector3(1e5, 1e5, 1e5);
  sample.addObject(object);
  ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  bool made = false;
  for (auto& entry : sample.regions) {
    Region_Info& region = *entry.second;
    if (region.name == "Substrate Inside") region.setComposition("Si");
    if (region.name != object->name + " Inside") continue;
    region.setComposition(formula);
    made = true;
  }
  ASSERT_TRUE(made) << object->name;
  simulation.applyDefinedSettings();
  simulations.save(path);
}

// The fraction of electrons the console's run backscatters with a gold sphere of
// radius 500 nm lying on the silicon aside nm away from the beam.
double backscatteredFraction(double aside) {
  ConsoleRun console;
  auto* sphere = new Sphere();
  sphere->radius = 500.0;
  sphere->translation = Vector3(aside, 0.0, -500.0);
  writeSiliconWith(console.file("far.sim"), kElectrons, sphere, "Au");
  return runBackscatteredFraction(console, "far.sim", kElectrons);
}

}  // namespace

// Beyond about 8.5e306 nm the tree around the origin was infinite and every electron
// came back; at 1e12 nm the beam started so far up that no electron reached the sample.
TEST(ConsoleFarObject, ASphereFarAsideLeavesTheBackscatterAsNearBy) {
  const double near = backscatteredFraction(1e6);
  // Not nothing and not everything: the comparison tells either fault.
  EXPECT_GT(near, 0.05);
  EXPECT_LT(near, 0.5);
  for (const double aside : {1e308, 1e300, 1e12}) {
    const double far = backscatteredFraction(aside);
    std::printf("backscattered: sphere %g nm aside %.4f, 1e6 nm aside %.4f (%d electrons each)\n", aside, far, near,
                kElectrons);
    // The standard error of the difference of two independent fractions near p.
    const double p = (far + near) / 2;
    EXPECT_NEAR(far, near, 4 * std::sqrt(2 * p * (1 - p) / kElectrons)) << aside << " nm aside";
  }
}

// A carbon film 1e12 nm above the silicon: the electrons it lets through cross the gap
// in a flight or two, where fixed steps of 10 000 nm stopped each of them at a million
// points. Every trajectory is kept to count its points.
TEST(ConsoleFarObject, AnElectronCrossesAWideGapInFewPoints) {
  const int crossing = 5;
  ConsoleRun console;
  OptionsRuntime runtime;
  runtime.keepTrajectoriesMode = KeepAll;
  ASSERT_EQ(runtime.writeFile(console.programFolder().file("Settings/Runtime_Settings_Defaults.dat")).code, ErrorNone);
  auto* film = new Box();
  film->scale = Vector3(1e4, 1e4, 20.0);
  film->translation = Vector3(0.0, 0.0, -1e12);
  writeSiliconWith(console.file("gap.sim"), crossing, film, "C");
  const ConsoleResult result = console.runScript("LOAD ./gap.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(console.log().find("Electron stopped after"), std::string::npos) << console.log();

  Simulations back;
  back.read(console.file("out.qvx"));
  ASSERT_EQ(back.list.size(), 1u);
  size_t kept = 0;
  size_t crossed = 0;
  back.list[0]->forEachScanPointUnlocked([&](scan_point& point) {
    EXPECT_EQ(point.electronsDone, crossing);
    for (const electron_trajectory* trajectory : point.keptTrajectories) {
      ++kept;
      std::printf("trajectory of %zu points ending at z = %g nm\n", trajectory->collisions.size(),
                  trajectory->collisions.back()->z);
      // A film 20 nm thick and, for those that reach it, the silicon: hundreds of
      // events at most, and a few dozen cell faces on the way.
      EXPECT_LT(trajectory->collisions.size(), 5000u);
      if (trajectory->collisions.back()->z > -1e11) ++crossed;
    }
  });
  EXPECT_EQ(kept, static_cast<size_t>(crossing));
  // Through a film of 20 nm nearly every electron goes on across the gap.
  EXPECT_GT(crossed, 0u);
}

// A file written when such a sample stored an infinite tree size: the file is whole,
// and loading it names the value that cannot be used instead of calling it damaged.
TEST(ConsoleFarObject, AStoredTreeSizeThatIsNoNumberIsNamedOnLoading) {
  struct Case {
    double size;
    std::string shown;
  };
  const Case cases[] = {{HUGE_VAL, "not a finite number"}, {std::nan(""), "not a finite number"}, {-1.0, "-1 nm"}};
  for (const Case& c : cases) {
    ConsoleRun console;
    double stored = 0.0;
    {
      Simulations simulations;
      stored = simulations.add().data().definedSample().tree->size();
      simulations.save(console.file("far.sim"));
    }
    // The tree's size is the one double of its value in the file.
    std::string bytes = readWholeFile(console.file("far.sim"));
    const std::string from(reinterpret_cast<const char*>(&stored), sizeof stored);
    const std::string to(reinterpret_cast<const char*>(&c.size), sizeof c.size);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(from, at + 1), std::string::npos);
    bytes.replace(at, from.size(), to);
    console.write("far.sim", bytes);
    const ConsoleResult result = console.runScript("LOAD ./far.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;");
    EXPECT_EQ(result.status, 1) << c.size;
    EXPECT_NE(result.out.find("Invalid size of the sample's oct-tree: " + c.shown), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("damaged"), std::string::npos) << result.out;
  }
}

// Two objects further apart than the largest double: no tree can hold both, and the run
// is refused saying so, where it used to build an infinite one and run on.
TEST(ConsoleFarObject, ObjectsFurtherApartThanTheLargestNumberAreRefused) {
  ConsoleRun console;
  {
    Simulations simulations;
    quivex_sample& sample = simulations.add().data().definedSample();
    sample.getObject(0)->translation = Vector3(-1.7e308, 0.0, 0.0);
    sample.getObject(1)->translation = Vector3(1.7e308, 0.0, 0.0);
    simulations.save(console.file("apart.sim"));
  }
  const ConsoleResult result = console.runScript("LOAD ./apart.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;");
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_EQ(result.out,
            "The sample cannot be built: the translations of its objects place them further apart than the largest "
            "length that can be represented (1.797693135e+308 nm).\n");
  EXPECT_FALSE(std::filesystem::exists(console.file("out.qvx")));
}
