// RANGE and RANGE_SAMPLE in the console program: copies named through their
// ranged values, lockstep and product, a sample object changed in the result
// file, simulations read with results ranged and run again, and the errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ConsoleRun.h"
#include "SampleObjects/SampleObjectSpheric.h"
#include "Simulation/scan_point.h"
#include "SimulationFiles.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

using namespace console_test;
namespace fs = std::filesystem;

namespace {

// The names of the files of the folder that end in extension, sorted.
std::vector<std::string> filesEndingIn(const ConsoleRun& console, const std::string& extension) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(console.work().path())) {
    const std::string name = entry.path().filename().string();
    if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

const char* const kPositions = "ADD_SCANPOINT 0 0 -100; ";

}  // namespace

TEST(ConsoleRange, OneCommandAdvancesInLockstepAndTwoCommandsMultiply) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ConsoleResult result = console.runScript(std::string("LOAD ./base.sim; ") + kPositions +
                                           "RANGE ENERGY 3 5 1 && RANGE Beam_Radius 1 2 1; "
                                           "SIM DELETE l_$(ranged_value1)_$(ranged_value2).qvx;");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(filesEndingIn(console, ".qvx"), (std::vector<std::string>{"l_3_1.qvx", "l_4_2.qvx"}));
  Simulations back;
  back.read(console.file("l_4_2.qvx"));
  ASSERT_EQ(back.list.size(), 1u);
  EXPECT_EQ(back.list[0]->data().inForceOptions().microscope.beamEnergy, 4.0);
  EXPECT_EQ(back.list[0]->data().inForceOptions().microscope.beamRadius, 2.0);
  for (const std::string& name : filesEndingIn(console, ".qvx")) fs::remove(console.file(name));

  result = console.runScript(std::string("LOAD ./base.sim; ") + kPositions +
                             "RANGE ENERGY 3 4 1; RANGE Beam_Radius 1 2 1; SIM p_$(ranged_value1)_$(ranged_value2).qvx;");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(filesEndingIn(console, ".qvx"),
            (std::vector<std::string>{"p_3_1.qvx", "p_3_2.qvx", "p_4_1.qvx", "p_4_2.qvx"}));
  Simulations ranged;
  ranged.read(console.file("p_4_1.qvx"));
  ASSERT_EQ(ranged.list.size(), 1u);
  EXPECT_EQ(ranged.list[0]->data().inForceOptions().microscope.beamEnergy, 4.0);
  EXPECT_EQ(ranged.list[0]->data().inForceOptions().microscope.beamRadius, 1.0);
}

TEST(ConsoleRange, ARangedSphereRadiusIsWhatTheResultFileHolds) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  const ConsoleResult result = console.runScript(std::string("LOAD ./base.sim; ") + kPositions +
                                                 "RANGE_SAMPLE RADIUS Sphere_0 10 20 10; SIM s_$(ranged_value1).qvx;");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  for (double radius : {10.0, 20.0}) {
    Simulations back;
    back.read(console.file("s_" + std::to_string(int(radius)) + ".qvx"));
    ASSERT_EQ(back.list.size(), 1u);
    const quivex_sample& sample = back.list[0]->data().inForceSample();
    const auto* sphere = dynamic_cast<const SampleObjectSpheric*>(sample.objects.begin()->second.get());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->name, "Sphere_0");
    EXPECT_EQ(sphere->radius, radius);
    EXPECT_EQ(back.list[0]->getState(), SimulationFinished);
  }
}

// The copies of a simulation read with results keep them until they run again;
// the copies, not the destroyed original, are what the run and the save use.
TEST(ConsoleRange, SimulationsReadWithResultsAreRangedAndRunAgain) {
  for (bool swapping : {false, true}) {
    SCOPED_TRACE(swapping ? "swapping" : "in memory");
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    ConsoleResult result = console.runScript(
        std::string("LOAD ./base.sim; ") + kPositions + "ADD_SCANPOINT 10 0 -100; SIM first.qvx;", swapping);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    result = console.runScript("LOAD ./first.qvx; RANGE ENERGY 3 4 1 && RANGE_SAMPLE TRANSLATION.z Box_0 (-30) (-20) 10; "
                               "SIM again_$(ranged_value1).qvx;",
                               swapping);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    for (int energy : {3, 4}) {
      Simulations back;
      back.read(console.file("again_" + std::to_string(energy) + ".qvx"));
      ASSERT_EQ(back.list.size(), 1u);
      simulation_& simulation = *back.list[0];
      EXPECT_EQ(simulation.data().inForceOptions().microscope.beamEnergy, energy);
      EXPECT_EQ(simulation.data().inForceSample().objects.rbegin()->second->translation.z, energy == 3 ? -30 : -20);
      ASSERT_EQ(simulation.scanPointCount(), 2u);
      simulation.forEachScanPoint([&](scan_point& point) {
        EXPECT_EQ(point.state, ScanPointDone);
        EXPECT_EQ(point.energy, energy);
      });
    }
  }
}

TEST(ConsoleRange, UnusableRangesEndTheScriptWithTheirReason) {
  struct Case {
    std::string script;
    std::string out;
  };
  const Case cases[] = {
      {"RANGE ENERGY 0/0 1 1;", "RANGE ENERGY: the range begin is not a finite number: nan"},
      {"RANGE FRan 0 1e12 1e12;", "RANGE FRan: value out of range for an integer option: 1e+12"},
      {"RANGE_SAMPLE RADIUS Box_0 1 2 1;", "ranged sample object cannot be ranged"},
      {"RANGE_SAMPLE TRANSLATION.z Sphere_0,Nothing 1 2 1;",
       "RANGE_SAMPLE TRANSLATION.z: the sample holds no object named \"Nothing\""},
      {"RANGE ENERGY $(current_value3) 10 $(sim_name);", "bad tag or wrong context : sim_name"},
      // The float field holds 16777216 + 1 as 16777216: three copies, not five.
      {"RANGE scanPtDist 16777214 16777218 1 && RANGE ENERGY 1 5 1;",
       "RANGE scanPtDist: the range stops at 16777216, short of its end 16777218: the option, a 32-bit "
       "floating-point number, holds 16777216 plus the step 1 as the same number (a larger step reaches the end)"},
  };
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  for (const Case& c : cases) {
    for (bool swapping : {false, true}) {
      const ConsoleResult result =
          console.runScript(std::string("LOAD ./base.sim; ") + kPositions + c.script + " SIM out.qvx;", swapping);
      EXPECT_EQ(result.status, 1) << c.script;
      EXPECT_EQ(result.out, c.out + "\n") << c.script;
      EXPECT_FALSE(fs::exists(console.file("out.qvx"))) << c.script;
    }
  }
}

TEST(ConsoleRange, RangesWithoutValuesOrWithTooManyCopiesAreRefusedNamingTheCount) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  const struct {
    const char* range;
    const char* message;
  } cases[] = {
      {"RANGE ENERGY 1 2 0;", "RANGE ENERGY: the range gives no copy: its step is 0 (a step must not be 0)"},
      {"RANGE ENERGY 1 10 (-1);",
       "RANGE ENERGY: the range gives no copy: its step -1 leads away from the end (from 1 up to 10 a step must be "
       "positive)"},
      {"RANGE ENERGY 1 10 0.00001;",
       "RANGE ENERGY: the command would make 900001 copies (at most 100000 are allowed)"},
  };
  for (const auto& c : cases) {
    for (bool swapping : {false, true}) {
      const ConsoleResult result =
          console.runScript(std::string("LOAD ./base.sim; ") + kPositions + c.range + " SIM out.qvx;", swapping);
      EXPECT_EQ(result.status, 1) << result.out << result.err;
      EXPECT_EQ(result.out, std::string(c.message) + "\n");
      EXPECT_FALSE(fs::exists(console.file("out.qvx")));
    }
  }
}

// Under the count ceiling, copies of a simulation with a sample are still far too
// large: the command is refused before the first copy, naming count and memory.
TEST(ConsoleRange, CopiesTooLargeForTheMemoryAreRefusedBeforeAnyCopy) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  for (bool swapping : {false, true}) {
    const ConsoleResult result =
        console.runScript("LOAD ./base.sim; SET Trajectories_Number 1; RANGE ENERGY 1 500 0.005; SIM out.qvx;", swapping);
    EXPECT_EQ(result.status, 1);
    const std::string& out = result.out;
    EXPECT_EQ(out.rfind("RANGE ENERGY: the 99801 copies would need about ", 0), 0u) << out;
    for (const char* words :
         {" MB of memory (about ", " KB each, and about ", " MB for the results their runs keep), more than the "})
      EXPECT_NE(out.find(words), std::string::npos) << out;
    EXPECT_TRUE(out.find(" MB one command may take\n") != std::string::npos ||
                out.find(" MB available\n") != std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(console.file("out.qvx")));
  }
}

// Copies of a simulation with a fine energy grid are small, but every run that SIM
// keeps holds two matrices of the grid: 40 runs of a 200^3 grid (about 128 MB each)
// exceed what one command may take, and are refused before the first copy.
TEST(ConsoleRange, WhatTheRunsKeepCountsBeforeAnyCopy) {
  ConsoleRun console;
  {
    Simulations simulations;
    simulation_& simulation = simulations.add();
    for (int32_t& n : simulation.data().definedOptions().distributions.cartesianDivisions) n = 200;
    simulation.applyDefinedSettings();
    simulations.save(console.file("grid.sim"));
  }
  const ConsoleResult result = console.runScript(std::string("LOAD ./grid.sim; ") + kPositions +
                                                 "RANGE ENERGY 1 40 1; SIM out_$(ranged_value1).qvx;");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out.rfind("RANGE ENERGY: the 40 copies would need about ", 0), 0u) << result.out;
  EXPECT_NE(result.out.find(" MB for the results their runs keep), more than the "), std::string::npos) << result.out;
  EXPECT_TRUE(filesEndingIn(console, ".qvx").empty());
  EXPECT_EQ(console.log().find("Start simulation"), std::string::npos);
}

// Under an address-space limit (ulimit -v) a RANGE followed by SIM DELETE either is
// refused at once or runs every copy to its end: what one run maps (its results, its
// worker's stack, the allocator arenas of its threads) is judged before the first copy.
// The smallest limit the command is accepted under is searched for, and every limit
// tried that accepted it must have run it through. Counting the results alone, it was
// accepted where the run's threads then left no room for its matrices.
TEST(ConsoleRange, ACommandAcceptedUnderAnAddressSpaceLimitRunsToItsEnd) {
  if (!runsUnderAddressSpaceLimits()) GTEST_SKIP() << "a sanitizer build cannot run under prlimit --as";
  ConsoleRun console;
  writeBaseSimulation(console.file("grid.sim"), [](simulation_options& options) {
    for (int32_t& n : options.distributions.cartesianDivisions) n = 100;  // 8 MB a matrix
  });
  const std::string script =
      std::string("LOAD ./grid.sim; ") + kPositions + "RANGE ENERGY 1 2 1; SIM DELETE out_$(ranged_value1).qvx;";
  bool refusedForAddressSpace = false;
  const auto accepted = [&](long long megabytes) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB of address space");
    for (const char* name : {"out_1.qvx", "out_2.qvx"}) fs::remove(console.file(name));
    fs::remove(console.programFolder().file("console_quivex_script_debuglog.txt"));
    console.setEnvironment("prlimit --as=" + std::to_string(megabytes * 1024 * 1024) + " ");
    const ConsoleResult result = console.runScript(script);
    if (console.log().find("Start simulation") == std::string::npos) {
      // Refused, or the program could not even start under so little.
      EXPECT_EQ(result.status, 1);
      if (result.out.rfind("RANGE ENERGY: ", 0) == 0) {
        EXPECT_NE(result.out.find(" of address space ("), std::string::npos) << result.out;
        refusedForAddressSpace = true;
      }
      return false;
    }
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    for (const char* name : {"out_1.qvx", "out_2.qvx"}) EXPECT_TRUE(fs::exists(console.file(name))) << name;
    return true;
  };
  long long refused = 16, taken = 4096;
  ASSERT_TRUE(accepted(taken));
  while (taken - refused > 2) {
    const long long middle = (refused + taken) / 2;
    (accepted(middle) ? taken : refused) = middle;
  }
  EXPECT_TRUE(refusedForAddressSpace);
}
