// What a field shows at OK is what is stored, also after a refused OK: the refusal
// keeps what it took of the fields, so a field typed back to the text it showed when
// the dialog opened must be read again, not kept as "untouched". The stored values are
// changed behind the open dialog, so that an OK which stores nothing is seen.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Application/ApplicationTestSupport.h"
#include "Dialogs/ADFSetDlg.h"
#include "Dialogs/AdvBackSet_dlg.h"
#include "Dialogs/CIntensityOptionDlg.h"
#include "Dialogs/DEpos_Dlg.h"
#include "Dialogs/Display_Option_Dlg.h"
#include "Dialogs/Distribution_Dlg.h"
#include "Dialogs/Micro_Dlg.h"
#include "Dialogs/Physic_Model_Select_Dlg.h"
#include "Options/ViewTransform.h"
#include "SettingsDialogTestSupport.h"
#include "support/FakeEnergyByPositionTarget.h"

using namespace apptest;
using namespace dlgtest;

namespace {

using Typed = std::vector<std::pair<int, std::string>>;

// One dialog scenario. open builds and initialises the dialog; stored reads, and changeStored
// alters, the record values behind the fields that are typed back. stored need not list one value
// per typed-back id.
struct Case {
  const char* name;
  std::function<std::unique_ptr<SettingsDialog>()> open;
  Typed refused;                   // typed before the first OK, which is refused
  std::vector<int> typedBack;      // then typed back to the text shown at the opening
  Typed mended;                    // and these typed, for an OK that is accepted
  std::function<std::vector<double>()> stored;  // the typed-back fields' stored values
  std::function<void()> changeStored;            // gives them other values
  // How the accepted OK ends: a modeless panel's "Apply" leaves it open.
  SettingsDialog::End accepted = SettingsDialog::End::Accepted;
};

// The fixture starts the application with one displayed simulation "a". It keeps every record the
// dialogs edit, so the case lambdas capture this and see the same objects across opening, changing
// and OK.
class FieldsTypedBack : public Application {
 protected:
  void SetUp() override {
    Application::SetUp();
    start();
    simulation = addDisplayedSimulation(*app, "a");
    // Energy by position is on, with a fixed range and a maximum depth of 400; the fourth case
    // types "500" into that Max and then types the opening text back.
    distributions.energyByPositionEnabled = 1;
    distributions.maximumRangeMode = RangeFixed;
    distributions.maximumDepth.maximum = 400.0;
  }

  // Sends the dialog's messages to the fixture's sink, so that a refused OK shows up in
  // messages.shown, then fills the controls; the result is returned through the SettingsDialog
  // base.
  template <class Dialog>
  std::unique_ptr<SettingsDialog> prepared(std::unique_ptr<Dialog> dialog) {
    dialog->setMessageSink(messages.sink());
    dialog->initDialog();
    return dialog;
  }

  simulation_* simulation = nullptr;
  ViewTransform camera;
  OptionsDistributions distributions;
  OptionsADFSet adf;
  OptionsDisplay display;
  OptionsPhysicModel models;
  OptionsAdvBackSet sensor;
  OptionsIntensity intensity;
  FakeEnergyByPositionSimulation energy;
  Messages messages;
};

// Types each id and text pair in the listed order.
void typeAll(SettingsDialog& dialog, const Typed& typed) {
  for (const auto& [id, text] : typed) type(dialog, id, text);
}

}  // namespace

TEST_F(FieldsTypedBack, AFieldTypedBackAfterARefusedOkIsStoredAsShown) {
  using D = Distribution_Dlg;
  const auto& rows = D::rows();
  // The Micro_Dlg case reads its stored values through this reference; its changeStored lambda
  // writes through definedOptions() again.
  const OptionsMicroscope& microscope = simulation->data().definedOptions().microscope;
  int wizardMode = 0;
  // Divisions are int32 and are converted to double, so that every case compares a vector<double>.
  const auto storedDivisionsXY = [this] {
    const int32_t* divisions = distributions.cartesianDivisions;
    return std::vector<double>{double(divisions[0]), double(divisions[1])};
  };
  // Adds 3 to each division, so the stored value no longer matches the text the field showed at
  // opening. An OK that stored nothing would leave this +3 and fail the last check.
  const auto changeDivisionsXY = [this] {
    distributions.cartesianDivisions[0] += 3;
    distributions.cartesianDivisions[1] += 3;
  };
  // A null wizard-mode pointer opens the plain dialog; the third case passes &wizardMode instead.
  const auto openDistributions = [this] {
    return prepared(std::make_unique<D>(simulation->data().definedSample(), distributions, camera, nullptr));
  };
  // In each case, the refused list holds at least one value the dialog rejects, and mended (or
  // typing back alone) makes the second OK acceptable.
  const Case cases[] = {
      {"Cartesian divisions 1000 x 1000 x 50, then 50 x 50", openDistributions,
       {{D::IdCartesianDivisionsX, "1000"}, {D::IdCartesianDivisionsY, "1000"}},
       {D::IdCartesianDivisionsX, D::IdCartesianDivisionsY},
       {},
       storedDivisionsXY,
       changeDivisionsXY},
      {"Cartesian divisions 1000 x 1000 x 50, then 50 x 60", openDistributions,
       {{D::IdCartesianDivisionsX, "1000"}, {D::IdCartesianDivisionsY, "1000"}},
       {D::IdCartesianDivisionsX},
       {{D::IdCartesianDivisionsY, "60"}},
       [this] { return std::vector<double>{double(distributions.cartesianDivisions[0])}; },
       changeDivisionsXY},
      {"the wizard's distributions page, divisions typed back after 1000 x 1000",
       [this, &wizardMode] {
         wizardMode = 5;  // a page open
         return prepared(std::make_unique<D>(simulation->data().definedSample(), distributions, camera, &wizardMode));
       },
       {{D::IdCartesianDivisionsX, "1000"}, {D::IdCartesianDivisionsY, "1000"}},
       {D::IdCartesianDivisionsX, D::IdCartesianDivisionsY},
       {},
       storedDivisionsXY,
       changeDivisionsXY},
      {"a distribution's Max and the grid's size, beside divisions a run refuses", openDistributions,
       {{rows[0].maximum, "500"}, {D::IdCartesianSizeZ, "20"}, {rows[1].divisions, "0"}},
       {rows[0].maximum, D::IdCartesianSizeZ},
       {{rows[1].divisions, "10"}},
       [this] { return std::vector<double>{distributions.maximumDepth.maximum, distributions.cartesianSize[2]}; },
       [this] {
         distributions.maximumDepth.maximum += 1.0;
         distributions.cartesianSize[2] += 1.0;
       }},
      {"ADF minimum angle above the maximum",
       [this] { return prepared(std::make_unique<ADFSetDlg>(adf, nullptr)); },
       {{ADFSetDlg::IdMaxKeptAngles, "7"}, {ADFSetDlg::IdEfficiency, "50"}, {ADFSetDlg::IdMinAngle, "600"}},
       {ADFSetDlg::IdMaxKeptAngles, ADFSetDlg::IdEfficiency, ADFSetDlg::IdMinAngle},
       {},
       [this] { return std::vector<double>{double(adf.maxKeptAngles), adf.quantumEfficiency, adf.minAngle}; },
       [this] {
         adf.maxKeptAngles += 3;
         adf.quantumEfficiency += 0.1;
         adf.minAngle += 0.1;
       }},
      {"microscope energy and beam diameter, beside a spacing that is no number",
       [this] { return prepared(std::make_unique<Micro_Dlg>(simulation, camera, nullptr)); },
       {{Micro_Dlg::IdEnergy, "30"}, {Micro_Dlg::IdBeamDiameter, "7"}, {Micro_Dlg::IdSpacing, "abc"}},
       {Micro_Dlg::IdEnergy, Micro_Dlg::IdBeamDiameter, Micro_Dlg::IdSpacing},
       {},
       [&microscope] { return std::vector<double>{microscope.beamEnergy, microscope.beamRadius}; },
       [this] {
         // Writes through definedOptions(), the same path the reference above reads, so stored()
         // sees the change.
         OptionsMicroscope& stored = simulation->data().definedOptions().microscope;
         stored.beamEnergy += 1.0;
         stored.beamRadius += 1.0;
       }},
      {"display opacity, sensitivity and wheel step, beside a wheel step out of range",
       [this] { return prepared(std::make_unique<Display_Option_Dlg>(display)); },
       {{Display_Option_Dlg::IdTrajectoryOpacity, "0.25"},
        {Display_Option_Dlg::IdSensitivityX, "3"},
        {Display_Option_Dlg::IdWheel, "101"}},
       {Display_Option_Dlg::IdTrajectoryOpacity, Display_Option_Dlg::IdSensitivityX},
       {{Display_Option_Dlg::IdWheel, "4"}},
       [this] { return std::vector<double>{display.trajectoryOpacity, display.sensitivityX}; },
       [this] {
         // trajectoryOpacity takes a float step of 0.5, enough to move it clear of the typed 0.25
         // and its opening value.
         display.trajectoryOpacity += 0.5f;
         display.sensitivityX += 1.0;
       }},
      {"physics minimum electron energy, beside a secondary energy that is no number",
       [this] { return prepared(std::make_unique<Physic_Model_Select_Dlg>(nullptr, models, simulation->data().definedOptions())); },
       {{Physic_Model_Select_Dlg::IdMinimumElectronEnergy, "0.5"},
        {Physic_Model_Select_Dlg::IdMinimumSecondaryEnergy, "abc"}},
       {Physic_Model_Select_Dlg::IdMinimumElectronEnergy, Physic_Model_Select_Dlg::IdMinimumSecondaryEnergy},
       {},
       [this] { return std::vector<double>{models.minimumElectronEnergy, models.minimumSecondaryEnergy}; },
       [this] {
         models.minimumElectronEnergy += 1.0;
         models.minimumSecondaryEnergy += 1.0;
       }},
      {"sensor working distance, beside a division that is no number",
       [this] { return prepared(std::make_unique<AdvBackSet_dlg>(nullptr, sensor)); },
       {{AdvBackSet_dlg::IdWorkingDistance, "12"}, {AdvBackSet_dlg::IdDivisionY, "abc"}},
       {AdvBackSet_dlg::IdWorkingDistance, AdvBackSet_dlg::IdDivisionY},
       {},
       [this] { return std::vector<double>{sensor.workingDistance, sensor.matrixDivisionY}; },
       [this] {
         sensor.workingDistance += 1.0;
         sensor.matrixDivisionY += 1.0;
       }},
      {"intensity scale maximum, beside a minimum that is no number",
       [this] { return prepared(std::make_unique<CIntensityOptionDlg>(nullptr, intensity)); },
       {{CIntensityOptionDlg::IdMax, "5"}, {CIntensityOptionDlg::IdMin, "abc"}},
       {CIntensityOptionDlg::IdMax, CIntensityOptionDlg::IdMin},
       {},
       [this] { return std::vector<double>{intensity.scaleMaximum, intensity.scaleMinimum}; },
       [this] {
         intensity.scaleMaximum += 1.0;
         intensity.scaleMinimum += 1.0;
       }},
      {"energy-by-position recombination, beside a visible energy that is no number",
       [this] { return prepared(std::make_unique<DEpos_Dlg>(energy.target(), [] {})); },
       {{DEpos_Dlg::IdRecombination, "250"}, {DEpos_Dlg::IdVisibleEnergy, "abc"}},
       {DEpos_Dlg::IdRecombination, DEpos_Dlg::IdVisibleEnergy},
       {},
       [this] {
         // DEpos_Dlg works on energy.target() and gets a callback that does nothing; the stored
         // values are read back from energy.defined.
         return std::vector<double>{energy.defined.surfaceRecombination, energy.defined.visibleEnergyFraction};
       },
       [this] {
         energy.defined.surfaceRecombination += 1.0;
         energy.defined.visibleEnergyFraction += 0.1;
       },
       SettingsDialog::End::Open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing per case means the count checked after the refused OK covers only this case.
    messages.shown.clear();
    // before holds the values the fields show at opening, and the final check expects them again.
    const std::vector<double> before = c.stored();
    auto dialog = c.open();
    std::vector<std::string> opening;
    // The opening texts are taken before changeStored, so they show the values in before.
    for (int id : c.typedBack) opening.push_back(dialog->controls().text(id));
    c.changeStored();
    const std::vector<double> changed = c.stored();
    // If changeStored altered nothing, the last check would pass even when OK stored nothing.
    ASSERT_NE(changed, before);
    // A wizard page's "Finish" takes its data as OK does.
    const auto ok = [&dialog] { return dialog->inWizard() ? dialog->onWizardButton(IdWizardFinish) : dialog->onOk(); };
    typeAll(*dialog, c.refused);
    // The refused OK leaves the dialog open, shows exactly one message and leaves the changed
    // values in place.
    EXPECT_EQ(ok(), SettingsDialog::End::Open);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(c.stored(), changed);
    // Typing back the opening text makes the text equal to what the field showed at initDialog;
    // the dialog must still read it, because the store now differs.
    for (size_t i = 0; i < c.typedBack.size(); ++i) type(*dialog, c.typedBack[i], opening[i]);
    typeAll(*dialog, c.mended);
    // Cleared again so that the next check proves the accepted OK shows no message at all.
    messages.shown.clear();
    // c.accepted is Accepted except in the last case, where it is Open.
    EXPECT_EQ(ok(), c.accepted);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{});
    // The typed-back fields must overwrite the changed values with what they show, which equals
    // before.
    EXPECT_EQ(c.stored(), before);
  }
}
