// A new simulation set up through the wizard with the real settings dialogs answering
// its pages: it runs, and the ".sim" it is saved to holds exactly what was entered.

#include <gtest/gtest.h>

#include "Application/ApplicationTestSupport.h"
#include "Dialogs/Distribution_Dlg.h"
#include "Dialogs/Micro_Dlg.h"
#include "Dialogs/Physic_Model_Select_Dlg.h"
#include "SavedSimulation.h"
#include "SettingsDialogTestSupport.h"
#include "support/TempDir.h"

using namespace apptest;
using namespace dlgtest;

namespace {

// The button of a radio group of the physics dialog at position.
int physicsChoice(const char* title, int position) {
  // Scans every radio group for the one whose title matches and returns the id of its choice at
  // that position; at() throws when the position is past the group's choices.
  for (const auto& group : Physic_Model_Select_Dlg::radioGroups())
    if (std::string(group.title) == title) return group.choices.at(position).id;
  // No group with that title gives 0; clicked, that leaves every button of the group unchecked
  // unless one of them has id 0.
  return 0;
}

}  // namespace

TEST_F(Application, WizardPagesThroughTheSettingsDialogsRunAndSave) {
  TempDir folder;
  // Two scan points, one written with a comma and one with a space; the last check expects them
  // read back as (0, 0, 0) and (10, 0, 0).
  const std::string points = folder.write("points.txt", "0 , 0\n10 0\n");
  Messages messages;
  std::vector<int> pages;
  // The page callbacks are set on the fake opener before the application starts; each one drives a
  // real dialog and hands its end back as the page's result.
  start([&](FakeOpener& o) {
    // The sample page (a dialog of its own) gives a carbon substrate; the physics
    // dialog is used on the same options, as "Change Physical Models" would.
    o.layersPage = [&o, &messages](int* mode) {
      // The substrate flag is set before generateRegions, and region 1 is looked up only after it,
      // to be given a carbon composition.
      o.layersSample->hasSubstrate = 1;
      o.layersSample->generateRegions();
      o.layersSample->findRegion(1)->setComposition("C");
      // The dialog edits the physic model of the same options the layers page works on, so what it
      // accepts is what the run and the saved file carry.
      Physic_Model_Select_Dlg physics(nullptr, o.layersOptions->physicModel, *o.layersOptions);
      physics.setMessageSink(messages.sink());
      physics.initDialog();
      // Both cross-section groups get the choice whose position equals the CrossSectionRutherford
      // value; the saved checks expect that same value back, so position and enum value must
      // agree.
      for (const char* title : {"Total Cross Section", "Partial Cross Section"}) {
        const auto& group = Physic_Model_Select_Dlg::radioGroups();
        std::vector<int> ids;
        for (const auto& g : group)
          if (std::string(g.title) == title) ids = g.ids();
        click(physics, ids, physicsChoice(title, CrossSectionRutherford));
      }
      // Group 2 must be the random number generator group, because click only checks buttons of
      // the group passed; position 2 is expected back as RandomBoostMt19937.
      click(physics, Physic_Model_Select_Dlg::radioGroups()[2].ids(), physicsChoice("Random Number Generator", 2));
      type(physics, Physic_Model_Select_Dlg::IdMinimumElectronEnergy, "0.05");
      // Any message onOk raised here would fail the empty-messages check made after the wizard
      // returns.
      EXPECT_EQ(physics.onOk(), SettingsDialog::End::Accepted);
      *mode = 1;
      return 0;
    };
    o.microscopePage = [&o, &messages, &pages, points](int* mode) {
      // Page numbers are recorded so the test can check each page ran once and in order:
      // microscope, then distributions.
      pages.push_back(1);
      Micro_Dlg dialog(o.microscopeSimulation, o.view->settings.viewTransform, mode);
      dialog.setMessageSink(messages.sink());
      dialog.initDialog();
      // On a wizard page the dialog shows a Next button; it is checked before anything is typed.
      EXPECT_TRUE(dialog.controls().isVisible(IdWizardNext));
      type(dialog, Micro_Dlg::IdElectrons, "30");
      type(dialog, Micro_Dlg::IdEnergy, "2.5");
      // A beam diameter of 3 is saved as a beam radius of 1.5.
      type(dialog, Micro_Dlg::IdBeamDiameter, "3");
      // Saved as a float, so it is compared with 2.5f below.
      type(dialog, Micro_Dlg::IdSpacing, "2.5");
      dialog.controls().setChecked(Micro_Dlg::IdSecondaryElectrons, false);
      // Reads the two points written above into the simulation's scan positions.
      dialog.importScanPoints(points);
      // Next ends the page; openerResult turns the dialog's end into the value the opener returns
      // to the wizard.
      return SettingsDialog::openerResult(dialog.onWizardButton(IdWizardNext));
    };
    o.distributionsPage = [&o, &messages, &pages](int* mode) {
      pages.push_back(2);
      // The distributions page works on the sample and options the microscope page just defined.
      simulation_data& data = o.microscopeSimulation->data();
      Distribution_Dlg dialog(data.definedSample(), data.definedOptions().distributions,
                              o.view->settings.viewTransform, mode);
      dialog.setMessageSink(messages.sink());
      dialog.initDialog();
      // Row 0 is the depth row: its fields end up in distributions.maximumDepth.
      const Distribution_Dlg::Row& depth = Distribution_Dlg::rows()[0];
      type(dialog, depth.divisions, "200");
      click(dialog, Distribution_Dlg::kRangeModeGroup, Distribution_Dlg::IdRangeFixed);
      // Checking the radio alone is not enough: onRangeMode makes the dialog act on the new mode,
      // as the click handler would.
      dialog.onRangeMode();
      type(dialog, depth.maximum, "800");
      // The bound is taken when the field loses focus; the minimum is left alone and is expected
      // to stay kAutoRangeLimit.
      dialog.onBoundFocusLost(depth.maximum);
      dialog.controls().setChecked(Distribution_Dlg::IdEnergyByPosition, false);
      dialog.onEnergyByPosition();
      // Finish closes the last page and lets the wizard go on to ask whether to begin.
      return SettingsDialog::openerResult(dialog.onWizardButton(IdWizardFinish));
    };
    o.yesNoAnswers = {true};  // "Begin Simulation?"
  });

  // The whole wizard runs before this returns: both page callbacks and the yes/no answer are used
  // by the time the next line checks them.
  frame().fileMenuAction().OnFileNew();
  EXPECT_EQ(pages, (std::vector<int>{1, 2}));
  EXPECT_TRUE(messages.shown.empty());
  // Runs the simulation, saves it to setup.sim and reads it back; the ASSERT stops the test if no
  // simulation comes back.
  simulation_* reopened = runSaveAndReopen(*app, folder.file("setup.sim"));
  ASSERT_NE(reopened, nullptr);
  const simulation_options& saved = reopened->data().definedOptions();
  EXPECT_EQ(saved.physicModel.totalCrossSectionModel, CrossSectionRutherford);
  EXPECT_EQ(saved.physicModel.partialCrossSectionModel, CrossSectionRutherford);
  EXPECT_EQ(saved.physicModel.randomNumberGenerator, RandomBoostMt19937);
  EXPECT_EQ(saved.physicModel.minimumElectronEnergy, 0.05);
  EXPECT_EQ(saved.microscope.electronCount, 30);
  EXPECT_EQ(saved.microscope.beamEnergy, 2.5);
  EXPECT_EQ(saved.microscope.beamRadius, 1.5);
  EXPECT_EQ(saved.microscope.scanPointSpacing, 2.5f);
  EXPECT_EQ(saved.microscope.generateSecondaryElectrons, 0);
  EXPECT_EQ(saved.distributions.maximumDepth.divisions, 200);
  EXPECT_EQ(saved.distributions.maximumDepth.maximum, 800.0);
  EXPECT_EQ(saved.distributions.maximumDepth.minimum, kAutoRangeLimit);
  EXPECT_EQ(saved.distributions.maximumRangeMode, RangeFixed);
  EXPECT_EQ(saved.distributions.energyByPositionEnabled, 0);
  EXPECT_EQ(reopened->data().definedPositions, (ScanPositions{{0, 0, 0}, {10, 0, 0}}));
}

// What no run can use is refused by the page it is typed in, by the run's name for
// it, with the field focused: the wizard does not go on to a run that would fail.
TEST_F(Application, ZeroDivisionsAreRefusedByTheDistributionsPage) {
  Messages pageMessages;
  int focus = 0;
  // Receives the divisions held in the options right after the refused Finish.
  int32_t kept = 0;
  start([&](FakeOpener& o) {
    // The microscope page is skipped: defineQuickRun fills the simulation directly, and the page
    // reports the same mode and result as the layers page.
    o.microscopePage = [&o](int* mode) {
      defineQuickRun(*o.microscopeSimulation, 10, 1);
      *mode = 1;
      return 0;
    };
    o.distributionsPage = [&](int* mode) {
      simulation_data& data = o.microscopeSimulation->data();
      Distribution_Dlg dialog(data.definedSample(), data.definedOptions().distributions,
                              o.view->settings.viewTransform, mode);
      dialog.setMessageSink(pageMessages.sink());
      dialog.initDialog();
      // Zero divisions, below the allowed 1 to 100000.
      type(dialog, Distribution_Dlg::rows()[0].divisions, "0");
      // Open means the dialog refused to close, so the wizard stays on this page.
      EXPECT_EQ(dialog.onWizardButton(IdWizardFinish), SettingsDialog::End::Open);
      focus = dialog.controls().focus;
      // The zero must not have reached the options; the check expects at least 1.
      kept = data.definedOptions().distributions.maximumDepth.divisions;
      // The wizard's Cancel takes the data too (it keeps the edits): put right first.
      type(dialog, Distribution_Dlg::rows()[0].divisions, "10");
      return SettingsDialog::openerResult(dialog.onWizardButton(IdWizardCancel));
    };
    o.layersPage = [&o](int* mode) {
      o.layersSample->hasSubstrate = 1;
      o.layersSample->generateRegions();
      *mode = 1;
      return 0;
    };
    o.yesNoAnswers = {true};
  });
  frame().fileMenuAction().OnFileNew();
  // The message names the option as the run does, with its value and allowed range.
  EXPECT_EQ(pageMessages.texts(),
            std::vector<std::string>{"Invalid option maximumDepth.divisions: 0 (allowed 1 to 100000)"});
  EXPECT_EQ(focus, Distribution_Dlg::rows()[0].divisions);
  EXPECT_GE(kept, 1);
  // No run was started with the bad value, so no message from the opener carries the run-failure
  // caption.
  for (const auto& message : opener().messages) EXPECT_NE(message.caption, "Error running simulation!");
}
