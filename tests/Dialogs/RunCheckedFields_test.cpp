// Every field of a settings dialog whose value a run checks is checked at OK by the
// run's own rule, with the range other fields set (the beam energy, the minimum
// angle), and refused there: named by the label the window gives it, with the range in
// the units it shows. Each end of a printed range that the range includes is taken
// when typed as printed, and a number too large for its field says how large it may
// be. Fields the run does not check say the range they can hold.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Application/ApplicationTestSupport.h"
#include "Base/Constants.h"
#include "Dialogs/ADFSetDlg.h"
#include "Dialogs/AdvBackSet_dlg.h"
#include "Dialogs/Distribution_Dlg.h"
#include "Dialogs/Micro_Dlg.h"
#include "Dialogs/Options_Dlg.h"
#include "Dialogs/Physic_Model_Select_Dlg.h"
#include "Options/ViewTransform.h"
#include "SettingsDialogTestSupport.h"

using namespace apptest;
using namespace dlgtest;

namespace {

// A field as the window shows it: its dialog, opened fresh, its control and label, and
// the value it stores, in stored units.
struct Field {
  // Opens and initialises a fresh dialog on each call, so nothing typed in one case carries into
  // the next.
  std::function<std::unique_ptr<SettingsDialog>()> open;
  // The control the case types into, and the one that must hold focus after a refusal.
  int id;
  // Set on the control before typing. Each refusal message must name the field by exactly this
  // text.
  const char* label;
  // Reads the value OK writes back. It may be in other units than the field shows: the beam radius
  // for the diameter, radians for milliradians, a fraction for a percentage.
  std::function<double()> stored;
};

// One typed text and what OK must do with it: refuse with that exact message, or accept and store
// the given value.
struct Case {
  const Field* field;
  const char* text;
  const char* refusal;  // empty: accepted
  double stored = 0.0;  // what an accepted text stores
  // Typed first into another field of the same dialog.
  int otherId = 0;
  const char* otherText = "";
};

// A displayed simulation with a 15 keV beam, the advanced beam settings and noise in
// percent on, whose groups the dialogs edit.
class RunCheckedFields : public Application {
 protected:
  // The regions must be generated without error before any dialog opens, so a failure there stops
  // the test. The microscope values are set on the defined options, which every case later
  // restores.
  void SetUp() override {
    Application::SetUp();
    start();
    simulation = addDisplayedSimulation(*app, "a");
    quivex_sample& sample = simulation->data().definedSample();
    sample.hasSubstrate = 1;
    ASSERT_EQ(sample.generateRegions().code, ErrorNone);
    OptionsMicroscope& microscope = options().microscope;
    microscope.beamEnergy = 15.0;
    microscope.advancedBeamSettings = 1;
    microscope.simulateNoise = 1;
    microscope.noiseKind = NoisePercentage;
  }

  // The defined options of the displayed simulation. The physics, microscope and distributions
  // dialogs edit these in place.
  simulation_options& options() { return simulation->data().definedOptions(); }

  // The message sink is set before initDialog so any message shown while initialising also reaches
  // messages. Returning the base type lets every open lambda have one signature.
  template <class Dialog>
  std::unique_ptr<SettingsDialog> prepared(std::unique_ptr<Dialog> dialog) {
    dialog->setMessageSink(messages.sink());
    dialog->initDialog();
    return dialog;
  }

  // Filled in by SetUp. The microscope and distributions dialogs reach the sample and options
  // through it.
  simulation_* simulation = nullptr;
  // Handed to the microscope and distributions dialogs, which take a view transform.
  ViewTransform camera;
  // The runtime, detector and backscatter groups stand alone and are reset to defaults before each
  // case.
  OptionsRuntime runtime;
  OptionsADFSet adf;
  OptionsAdvBackSet sensor;
  Messages messages;
};

// Each case opens its field's dialog fresh, types, and presses OK. A refusal must keep the dialog
// open, show exactly one message, put focus on the field and leave the stored value unchanged.
TEST_F(RunCheckedFields, OkRefusesWhatARunRefusesNamingTheFieldAndItsRange) {
  const auto physics = [this] {
    return prepared(std::make_unique<Physic_Model_Select_Dlg>(nullptr, options().physicModel, options()));
  };
  const auto runtimeOptions = [this] { return prepared(std::make_unique<Options_Dlg>(nullptr, runtime)); };
  const auto microscope = [this] { return prepared(std::make_unique<Micro_Dlg>(simulation, camera, nullptr)); };
  const auto distributions = [this] {
    return prepared(std::make_unique<Distribution_Dlg>(simulation->data().definedSample(),
                                                       options().distributions, camera, nullptr));
  };
  const auto detector = [this] { return prepared(std::make_unique<ADFSetDlg>(adf, nullptr)); };
  const auto backscattered = [this] { return prepared(std::make_unique<AdvBackSet_dlg>(nullptr, sensor)); };
  // Held by reference so each stored lambda reads what OK writes back, not a value copied now.
  const OptionsPhysicModel& m = options().physicModel;
  const OptionsMicroscope& beam = options().microscope;
  const OptionsDistributions& d = options().distributions;
  using P = Physic_Model_Select_Dlg;
  using R = Options_Dlg;
  using M = Micro_Dlg;
  using D = Distribution_Dlg;
  using A = ADFSetDlg;
  using B = AdvBackSet_dlg;

  const Field minimumEnergy{physics, P::IdMinimumElectronEnergy, "Minimum electron energy [No Sec. generation]:",
                            [&m] { return m.minimumElectronEnergy; }};
  const Field residualLoss{physics, P::IdResidualEnergyLoss, "Residual Energy Loss:",
                           [&m] { return m.residualEnergyLoss; }};
  const Field monselEnergy{physics, P::IdMinimumElectronEnergyMonsel, "Minimum electron energy [Monsel]:",
                           [&m] { return m.minimumElectronEnergyMonsel; }};
  const Field secondaryEnergy{physics, P::IdMinimumSecondaryEnergy, "Minimum generated secondary energy:",
                              [&m] { return m.minimumSecondaryEnergy; }};
  const Field secondaryOrder{physics, P::IdMaxSecondaryOrder, "Maximum Order of SE Generated:",
                             [&m] { return double(m.maxSecondaryOrder); }};
  const Field displayed{runtimeOptions, R::IdDisplayedTrajectories, "Number of Displayed Trajectories:",
                        [this] { return double(runtime.displayedTrajectories); }};
  const Field pointsPerThread{runtimeOptions, R::IdPointsPerThread, "Number of scan points per thread (Put a bigger number if your simulation do not use all of your CPU)",
                              [this] { return double(runtime.scanPointsPerThread); }};
  const Field threads{runtimeOptions, R::IdMaxThreads, "Maximum # of CPU used:",
                      [this] { return double(runtime.maxThreads); }};
  const Field energy{microscope, M::IdEnergy, "Energy:", [&beam] { return beam.beamEnergy; }};
  const Field electrons{microscope, M::IdElectrons, "Number of simulated electrons:",
                        [&beam] { return double(beam.electronCount); }};
  // The diameter field writes the radius, so typing 2000000000 stores 1e9.
  const Field diameter{microscope, M::IdBeamDiameter, "Beam diameter(nm):", [&beam] { return beam.beamRadius; }};
  const Field spacing{microscope, M::IdSpacing, "Spacing (nm):", [&beam] { return double(beam.scanPointSpacing); }};
  const Field semiAngle{microscope, M::IdSemiAngle, "Beam Semi-Angle", [&beam] { return beam.beamSemiAngle; }};
  const Field noise{microscope, M::IdNoisePercentage, "Percentage", [&beam] { return beam.noisePercentage; }};
  // This control's id is taken from the first row of the dialog's distributions table.
  const Field depthDivisions{distributions, D::rows()[0].divisions,
                             "Distribution of Maximum depth of electrons, Divisions",
                             [&d] { return double(d.maximumDepth.divisions); }};
  const Field gridDivisions{distributions, D::IdCartesianDivisionsX, "Cartesian Divisions X",
                            [&d] { return double(d.cartesianDivisions[0]); }};
  const Field gridSize{distributions, D::IdCartesianSizeX, "Cartesian Size (nm) X",
                       [&d] { return d.cartesianSize[0]; }};
  const Field keptAngles{detector, A::IdMaxKeptAngles,
                         "Maximum number of points used when keeping angles (0 = infinite)",
                         [this] { return double(adf.maxKeptAngles); }};
  // The percentage typed is stored as a fraction: 100 stores 1.0.
  const Field efficiency{detector, A::IdEfficiency, "Detector Quantum Efficiency (%)",
                         [this] { return adf.quantumEfficiency; }};
  // Typed in milliradians and stored in radians.
  const Field minAngle{detector, A::IdMinAngle, "Min Angle (mrad)", [this] { return adf.minAngle; }};
  const Field maxAngle{detector, A::IdMaxAngle, "Max Angle (mrad)", [this] { return adf.maxAngle; }};
  const Field workingDistance{backscattered, B::IdWorkingDistance, "Working distance (mm):",
                              [this] { return sensor.workingDistance; }};
  const Field cellX{backscattered, B::IdDivisionX, "Matrix Division size (mm) X",
                    [this] { return sensor.matrixDivisionX; }};

  // A right angle in radians. Typing 1570.796327, 1570.7963267949 or 1570.7963267948966 mrad into
  // the maximum angle must store exactly this.
  const double halfPi = MathConstants::kHalfPi;
  // A message prints the beam-bound end only when that end is what fails. For the minimum energy,
  // 15 and 1e308 print "above 0, below 15 keV", while 0 and abc print only "above 0 keV". For the
  // maximum angle with the minimum set to 600.12345674, the message prints 600.1234567. Typing
  // that printed value is accepted and stores the minimum itself, 0.60012345674, while 600.1234566
  // is refused.
  const Case cases[] = {
      // The minimum energies lie below the beam's 15 keV.
      {&minimumEnergy, "0.001", "", 0.001},
      {&minimumEnergy, "14.999", "", 14.999},
      {&minimumEnergy, "15", "Invalid Minimum electron energy [No Sec. generation]: 15 keV (allowed above 0, below 15 keV)"},
      // A value outside the field's own range is refused with that range, as a run does.
      {&minimumEnergy, "0", "Invalid Minimum electron energy [No Sec. generation]: 0 keV (allowed above 0 keV)"},
      {&minimumEnergy, "1e308",
       "Invalid Minimum electron energy [No Sec. generation]: 1e+308 keV (allowed above 0, below 15 keV)"},
      {&minimumEnergy, "abc", "Minimum electron energy [No Sec. generation]: Please enter a number (allowed above 0 keV)."},
      {&residualLoss, "0", "", 0.0},
      {&residualLoss, "-0.0001", "Invalid Residual Energy Loss: -0.0001 keV (allowed 0 keV or more)"},
      {&monselEnergy, "-1", "", -1.0},
      {&monselEnergy, "15", "Invalid Minimum electron energy [Monsel]: 15 keV (allowed below 15 keV)"},
      {&secondaryEnergy, "1e308", "Invalid Minimum generated secondary energy: 1e+308 keV (allowed below 15 keV)"},
      // No run checks the order; the field holds an int.
      {&secondaryOrder, "2147483647", "", 2147483647.0},
      {&secondaryOrder, "-2147483648", "", -2147483648.0},
      {&secondaryOrder, "99999999999",
       "Maximum Order of SE Generated: Please enter an integer between -2147483648 and 2147483647."},

      {&displayed, "2", "", 2},
      {&displayed, "10000000", "", 10000000},
      {&displayed, "1", "Invalid Number of Displayed Trajectories: 1 (allowed 2 to 10000000)"},
      {&displayed, "10000001", "Invalid Number of Displayed Trajectories: 10000001 (allowed 2 to 10000000)"},
      {&displayed, "4294967295", "Invalid Number of Displayed Trajectories: 4294967295 (allowed 2 to 10000000)"},
      {&displayed, "2.5", "Number of Displayed Trajectories: Please enter an integer (allowed 2 to 10000000)."},
      {&pointsPerThread, "99999999999",
       "Invalid Number of scan points per thread (Put a bigger number if your simulation do not use all of your CPU): "
       "99999999999 (allowed 1 to 10000000)"},
      {&threads, "32", "", 32},
      {&threads, "33", "Invalid Maximum # of CPU used: 33 (allowed 1 to 32)"},
      {&threads, "0", "Invalid Maximum # of CPU used: 0 (allowed 1 to 32)"},

      // The beam starts above the minimum energies (0.05 keV by default).
      {&energy, "500", "", 500.0},
      {&energy, "0.051", "", 0.051},
      {&energy, "0.05", "Invalid Energy: 0.05 keV (allowed above 0.05 up to 500 keV)"},
      {&energy, "500.0000001", "Invalid Energy: 500.0000001 keV (allowed above 0 up to 500 keV)"},
      {&energy, "1e308", "Invalid Energy: 1e+308 keV (allowed above 0 up to 500 keV)"},
      {&energy, "ten", "Energy: Please enter a number (allowed above 0 up to 500 keV)."},
      {&electrons, "1000000000", "", 1e9},
      {&electrons, "1000000001", "Invalid Number of simulated electrons: 1000000001 (allowed 1 to 1000000000)"},
      {&electrons, "99999999999", "Invalid Number of simulated electrons: 99999999999 (allowed 1 to 1000000000)"},
      {&diameter, "2000000000", "", 1e9},  // the radius is stored
      {&diameter, "0", "", 0.0},
      {&diameter, "2000000001", "Invalid Beam diameter(nm): 2000000001 nm (allowed 0 to 2000000000 nm)"},
      {&spacing, "1000000000", "", 1e9},
      {&spacing, "1e30", "Invalid Spacing (nm): 1e+30 nm (allowed 0 to 1000000000 nm)"},
      {&spacing, "1e308", "Invalid Spacing (nm): 1e+308 nm (allowed 0 to 1000000000 nm)"},
      {&semiAngle, "0", "", 0.0},
      {&semiAngle, "1570.796326", "", 1570.796326 / 1000.0},
      // Below a right angle: the printed end is not in the range.
      {&semiAngle, "1570.796327", "Invalid Beam Semi-Angle: 1570.796327 mrad (allowed from 0, below 1570.796327 mrad)"},
      {&noise, "100", "", 100.0},
      {&noise, "100.5", "Invalid Percentage: 100.5 % (allowed 0 to 100 %)"},

      {&depthDivisions, "100000", "", 100000},
      {&depthDivisions, "100001",
       "Invalid Distribution of Maximum depth of electrons, Divisions: 100001 (allowed 1 to 100000)"},
      {&depthDivisions, "4294967295",
       "Invalid Distribution of Maximum depth of electrons, Divisions: 4294967295 (allowed 1 to 100000)"},
      {&gridDivisions, "0", "Invalid Cartesian Divisions X: 0 (allowed 1 to 10000000)"},
      {&gridDivisions, "99999999999", "Invalid Cartesian Divisions X: 99999999999 (allowed 1 to 10000000)"},
      {&gridSize, "1000000000", "", 1e9},
      {&gridSize, "0", "Invalid Cartesian Size (nm) X: 0 nm (allowed above 0 up to 1000000000 nm)"},
      {&gridSize, "1e308", "Invalid Cartesian Size (nm) X: 1e+308 nm (allowed above 0 up to 1000000000 nm)"},

      // The detector's histogram size: any an int holds.
      {&keptAngles, "2147483647", "", 2147483647.0},
      {&keptAngles, "4294967295",
       "Maximum number of points used when keeping angles (0 = infinite): Please enter an integer between 0 and "
       "2147483647."},
      {&efficiency, "100", "", 1.0},
      {&efficiency, "100.0000001", "Invalid Detector Quantum Efficiency (%): 100.0000001 % (allowed 0 to 100 %)"},
      {&minAngle, "-0.001", "Invalid Min Angle (mrad): -0.001 mrad (allowed 0 to 1570.796327 mrad)"},
      // A right angle, as the message prints it, as the field shows it, and exactly.
      {&maxAngle, "1570.796327", "", halfPi},
      {&maxAngle, "1570.7963267949", "", halfPi},
      {&maxAngle, "1570.7963267948966", "", halfPi},
      {&maxAngle, "1570.79633", "Invalid Max Angle (mrad): 1570.79633 mrad (allowed 0 to 1570.796327 mrad)"},
      {&maxAngle, "1e308", "Invalid Max Angle (mrad): 1e+308 mrad (allowed 0 to 1570.796327 mrad)"},
      // The minimum, which the message rounds, typed as printed for the maximum.
      {&maxAngle, "600.1234567", "", 600.12345674 / 1000.0, A::IdMinAngle, "600.12345674"},
      {&maxAngle, "600.1234566",
       "Invalid Max Angle (mrad): 600.1234566 mrad (allowed 600.1234567 to 1570.796327 mrad)", 0.0, A::IdMinAngle,
       "600.12345674"},

      {&workingDistance, "-1", "Invalid Working distance (mm): -1 mm (allowed 0 mm or more)"},
      {&cellX, "0", "", 0.0},
      {&cellX, "-0.5", "Invalid Matrix Division size (mm) X: -0.5 mm (allowed 0 mm or more)"},
  };
  // Each case starts from the same groups.
  const simulation_options defined = options();
  // Each case restores the defined options, resets the three standalone groups and clears the
  // messages, so a case sees only its own message and its own starting values.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field->label) + " " + c.text);
    options() = defined;
    runtime = OptionsRuntime();
    adf = OptionsADFSet();
    sensor = OptionsAdvBackSet();
    messages.shown.clear();
    // Read before the dialog opens, so a refusal is compared with the value held before any
    // typing.
    const double before = c.field->stored();
    auto dialog = c.field->open();
    // The refusal text is built from this label, so it must be set before OK.
    dialog->controls().setLabel(c.field->id, c.field->label);  // as the window names it
    // The other field is typed first so that its value bounds the checked field when OK reads
    // both.
    if (c.otherId) type(*dialog, c.otherId, c.otherText);
    type(*dialog, c.field->id, c.text);
    const SettingsDialog::End end = dialog->onOk();
    // A nonempty refusal text marks a case that OK must refuse.
    if (*c.refusal) {
      EXPECT_EQ(end, SettingsDialog::End::Open);
      EXPECT_EQ(messages.texts(), std::vector<std::string>{c.refusal});
      EXPECT_EQ(dialog->controls().focus, c.field->id);
      EXPECT_EQ(c.field->stored(), before);
      continue;
    }
    EXPECT_EQ(end, SettingsDialog::End::Accepted);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{});
    // Exact equality: an accepted text must store the case's value with no rounding, for example
    // halfPi for each spelling of a right angle.
    EXPECT_EQ(c.field->stored(), c.stored);
  }
}

}  // namespace
