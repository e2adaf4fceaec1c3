// Values no run can use, in the console program: the script ends with exit status
// 1 and a message naming the field, the value and what is allowed; nothing is
// written for the refused run, results saved earlier in the script stay, and a
// file holding such values still loads but does not run.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "ConsoleRun.h"
#include "Options/OptionsRuntime.h"
#include "Options/OptionsValidation.h"
#include "SampleObjects/Sphere.h"
#include "SimulationFiles.h"
#include "support/TestProgramDir.h"
#include "support/FolderEntries.h"

static const std::string& kProgramDir = useTestProgramDirectory();

using namespace console_test;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The names in the work folder, sorted.
std::string folderNames(const ConsoleRun& console) {
  std::string text;
  for (const std::string& name : folderEntries(console.work().path())) text += name + " ";
  return text;
}

}  // namespace

// One bad value per field family, refused by SET, by RANGE before its first copy,
// or by the run when only the order of two fields is wrong (the base beam is 5 keV).
TEST(ConsoleRefusedValues, ABadValueEndsTheScriptAfterTheResultsBeforeIt) {
  struct Case {
    std::string command;
    std::string message;
  };
  const Case cases[] = {
      {"SET Trajectories_Number -5;",
       "SET Trajectories_Number: Invalid option electronCount: -5 (allowed 1 to 1000000000)"},
      {"SET ENERGY -20;", "SET ENERGY: Invalid option beamEnergy: -20 keV (allowed above 0 up to 500 keV)"},
      {"SET ENERGY 0;", "SET ENERGY: Invalid option beamEnergy: 0 keV (allowed above 0 up to 500 keV)"},
      {"SET ENERGY 1e300;", "SET ENERGY: Invalid option beamEnergy: 1e+300 keV (allowed above 0 up to 500 keV)"},
      {"SET Beam_Radius nan;", "SET Beam_Radius: Invalid option beamRadius: not a finite number"},
      {"SET scanPtDist -1;", "SET scanPtDist: Invalid option scanPointSpacing: -1 nm (allowed 0 to 1000000000 nm)"},
      {"SET FPartialCross 6;", "SET FPartialCross: Invalid option partialCrossSectionModel: 6 (allowed 0 to 5)"},
      // Codes of an enumeration or a switch, whatever the engine would make of another.
      {"SET scanning_mode 7;", "SET scanning_mode: Invalid option scanningMode: 7 (allowed 0 to 2)"},
      {"SET FGenerateSecondary 7;",
       "SET FGenerateSecondary: Invalid option generateSecondaryElectrons: 7 (allowed 0 or 1)"},
      {"SET FSecIon -1;", "SET FSecIon: Invalid option xrayIonisationModel: -1 (allowed 0 to 5)"},
      {"RANGE FGenerateSecondary 0 2 1;",
       "RANGE FGenerateSecondary: Invalid option generateSecondaryElectrons: 2 (allowed 0 or 1)"},
      {"RANGE FSecIon 0 9 9;", "RANGE FSecIon: Invalid option xrayIonisationModel: 9 (allowed 0 to 5)"},
      {"SET TRANSMITTED_ANGLE_MAX 2;",
       "SET TRANSMITTED_ANGLE_MAX: Invalid option maxAngle: 2 rad (allowed 0 to 1.570796327 rad)"},
      {"SET Min_Energy_Nosec 10;",
       "Invalid option minimumElectronEnergy: 10 keV (allowed above 0, below 5 keV)"},
      {"SET TRANSMITTED_ANGLE_MIN 0.6;",
       "Invalid option maxAngle: 0.5 rad (allowed 0.6 to 1.570796327 rad)"},
      // The first value runs nothing: every value is checked before the first copy.
      {"RANGE ENERGY 10 (-10) (-10);",
       "RANGE ENERGY: Invalid option beamEnergy: 0 keV (allowed above 0 up to 500 keV)"},
      {"RANGE_SAMPLE RADIUS Sphere_0 25 (-25) (-25);",
       "RANGE_SAMPLE RADIUS: Invalid radius of the sample object Sphere_0: 0 nm (allowed above 0 up to 1000000000 nm)"},
      // A scale turns the surface inside out below 0: the box's is its size.
      {"RANGE_SAMPLE SCALE Sphere_0 1 (-1) (-1);",
       "RANGE_SAMPLE SCALE: Invalid scale z of the sample object Sphere_0: 0 (allowed above 0 up to 1000000000)"},
      {"RANGE_SAMPLE SCALE Box_0 10 1e300 1e299;",
       "RANGE_SAMPLE SCALE: Invalid size z of the sample object Box_0: 1e+299 nm (allowed above 0 up to 1000000000 "
       "nm)"},
      // A division count beyond what the sample can build, refused before the first copy.
      {"RANGE_SAMPLE DIVTHETA Sphere_0 4 2000000000 1999999996;", "RANGE_SAMPLE DIVTHETA: Invalid divisionsTheta of the sample object Sphere_0: 2000000000 (allowed 1 to "
       "10000000)"},
      // Lockstep copies that only the run sees out of order: none of them runs.
      {"RANGE Min_Energy_Nosec 1 10 9;",
       "Invalid option minimumElectronEnergy: 10 keV (allowed above 0, below 5 keV)"},
  };
  for (const Case& c : cases) {
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    const ConsoleResult result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM first.qvx; " +
                                                   c.command + " SIM out_$(current_value1).qvx; SIM out.qvx;");
    EXPECT_EQ(result.status, 1) << c.command;
    // The refusal alone: nothing ("Generic failure") before it.
    EXPECT_EQ(result.out, c.message + "\n") << c.command;
    EXPECT_EQ(folderNames(console), "base.sim first.qvx script.txt ") << c.command;
  }
}

// Stored files keep opening whatever they hold; the run says why it is refused,
// and the file is left as it was.
TEST(ConsoleRefusedValues, AFileWithValuesNoRunCanUseLoadsButDoesNotRun) {
  struct Case {
    std::function<void(simulation_&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {[](simulation_& s) { s.data().definedOptions().microscope.beamEnergy = 1e300; },
       "Invalid option beamEnergy: 1e+300 keV (allowed above 0 up to 500 keV)"},
      {[](simulation_& s) { s.data().definedOptions().microscope.electronCount = -5; },
       "Invalid option electronCount: -5 (allowed 1 to 1000000000)"},
      {[](simulation_& s) { s.data().definedOptions().distributions.maximumDepth.divisions = 2000000000; },
       "Invalid option maximumDepth.divisions: 2000000000 (allowed 1 to 100000)"},
      {[](simulation_& s) {
         for (int32_t& n : s.data().definedOptions().distributions.cartesianDivisions) n = 1000;
       },
       "Invalid option cartesianDivisions[x]*[y]*[z]: 1000000000 cells (allowed 1 to 10000000 "
       "cells)"},
      {[](simulation_& s) { static_cast<Sphere&>(*s.data().definedSample().getObject(0)).radius = -25; },
       "Invalid radius of the sample object Sphere_0: -25 nm (allowed above 0 up to 1000000000 nm)"},
      {[](simulation_& s) { s.data().definedSample().getObject(1)->scale.x = -1000; },
       "Invalid size x of the sample object Box_0: -1000 nm (allowed above 0 up to 1000000000 nm)"},
      {[](simulation_& s) { s.data().definedSample().getObject(0)->scale.z = -1; },
       "Invalid scale z of the sample object Sphere_0: -1 (allowed above 0 up to 1000000000)"},
      {[](simulation_& s) { s.data().definedOptions().distributions.energyGridLayout = 3; },
       "Invalid option energyGridLayout: 3 (allowed 0 to 2)"},
      {[](simulation_& s) { s.data().definedOptions().distributions.cartesianSize[1] = 0; },
       "Invalid option cartesianSize[y]: 0 nm (allowed above 0 up to 1000000000 nm)"},
      {[](simulation_& s) { s.data().definedOptions().microscope.scanningMode = 7; },
       "Invalid option scanningMode: 7 (allowed 0 to 2)"},
      {[](simulation_& s) { s.data().definedOptions().microscope.generateSecondaryElectrons = 7; },
       "Invalid option generateSecondaryElectrons: 7 (allowed 0 or 1)"},
      {[](simulation_& s) { s.data().definedOptions().microscope.noiseKind = 0; },
       "Invalid option noiseKind: 0 (allowed 1 or 2)"},
      // The angles the whole sample is turned by: any finite number turns it.
      {[](simulation_& s) { s.data().definedSample().tilt = std::nan(""); },
       "Invalid sample rotation about the Y axis: not a finite number"},
      {[](simulation_& s) { s.data().definedSample().tilt = HUGE_VAL; },
       "Invalid sample rotation about the Y axis: not a finite number"},
      {[](simulation_& s) { s.data().definedSample().rotation = -HUGE_VAL; },
       "Invalid sample rotation about the Z axis: not a finite number"},
      // The substrate is never turned, but a rotation that is no number is refused as
      // an object's is.
      {[](simulation_& s) { s.data().definedSample().getObject(0)->rotation.y = std::nan(""); },
       "The sample object Sphere_0 cannot be built: its rotation is not usable."},
      {[](simulation_& s) { s.data().definedSample().substrate.rotation.x = std::nan(""); },
       "The sample object Substrate cannot be built: its rotation is not usable."},
      {[](simulation_& s) { s.data().definedSample().substrate.rotation.y = HUGE_VAL; },
       "The sample object Substrate cannot be built: its rotation is not usable."},
      {[](simulation_& s) { s.data().definedSample().substrate.rotation.z = -HUGE_VAL; },
       "The sample object Substrate cannot be built: its rotation is not usable."},
  };
  for (const Case& c : cases) {
    ConsoleRun console;
    {
      Simulations simulations;
      c.spoil(simulations.add());
      simulations.save(console.file("bad.sim"));
    }
    const std::string stored = readWholeFile(console.file("bad.sim"));
    const ConsoleResult result = console.runScript("LOAD ./bad.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;");
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_EQ(result.out, c.message + "\n");
    EXPECT_FALSE(fs::exists(console.file("out.qvx")));
    EXPECT_EQ(readWholeFile(console.file("bad.sim")), stored);
  }

  // The simulator's runtime settings are checked the same way.
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  OptionsRuntime runtime;
  runtime.displayedTrajectories = 1;
  ASSERT_EQ(runtime.writeFile(console.programFolder().file("Settings/Runtime_Settings_Defaults.dat")).code, 0);
  const ConsoleResult result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(contains(result.out, "Invalid option displayedTrajectories: 1 (allowed 2 to 10000000)")) << result.out;
  EXPECT_FALSE(fs::exists(console.file("out.qvx")));
}

// The largest counts run: every histogram at its most bins.
TEST(ConsoleRefusedValues, TheLargestDivisionCountsRun) {
  ConsoleRun console;
  {
    Simulations simulations;
    OptionsDistributions& d = simulations.add().data().definedOptions().distributions;
    for (DistributionRange* range :
         {&d.maximumDepth, &d.backscatteredEnergy, &d.transmittedEnergy, &d.backscatteredRadius, &d.backscatteredAngle})
      range->divisions = static_cast<int32_t>(kMostHistogramDivisions);
    simulations.save(console.file("fine.sim"));
  }
  const ConsoleResult result = console.runScript("LOAD ./fine.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(fs::exists(console.file("out.qvx")));
}
