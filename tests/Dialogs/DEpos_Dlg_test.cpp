/*
 * Tests the energy-by-position dialog, which writes a simulation's defined settings and, through
 * the callback given at construction, applies them to the in-force settings at once.
 * FakeSimulation counts these applies and copies defined into inForce on each one, as the view
 * does. Each handler either takes a valid entry and applies it, or refuses it with a message and
 * the focus on its control. Diffusion lengths edited in the region list go into both samples where
 * the region exists. After close, the handlers leave the simulation alone.
 */
#include "Dialogs/DEpos_Dlg.h"

#include <gtest/gtest.h>

#include "SettingsDialogTestSupport.h"
#include "support/FakeEnergyByPositionTarget.h"

using namespace dlgtest;

namespace {

using D = DEpos_Dlg;

// Divisions are 50 along y and 0 along z. Regions 3, 1 and 8 are in the defined sample, and only 1
// and 3 are in force.
struct FakeSimulation : FakeEnergyByPositionSimulation {
  int applied = 0;

  FakeSimulation() {
    distributions.cartesianDivisions[1] = 50;
    distributions.cartesianDivisions[2] = 0;
    for (int id : {3, 1, 8}) addRegion(definedSample, id);
    for (int id : {1, 3}) addRegion(inForceSample, id);  // 8 exists only in the defined sample
  }

  std::unique_ptr<DEpos_Dlg> openDialog() {
    auto dialog = std::make_unique<DEpos_Dlg>(target(), [this] {
      ++applied;
      inForce = defined;  // what the view's apply does
    });
    dialog->setMessageSink(messages.sink());
    dialog->initDialog();
    return dialog;
  }
  Messages messages;
};

TEST(DEpos_Dlg, SpinRangesAndConfiguredVisibility) {
  FakeSimulation sim;
  auto dlg = sim.openDialog();
  // 50 divisions give plane indices 0 to 49.
  EXPECT_EQ(dlg->yPlaneMaximum(), 49);
  EXPECT_EQ(dlg->zPlaneMaximum(), 0);  // no divisions: 0..0, not a wrapped range
  for (int id : {1199, 1417, 1206, 1212, 1208, 1209, 1210, 1211, 1, 2}) EXPECT_TRUE(DEpos_Dlg::isShown(id)) << id;
  for (int id : {1445, 1220, 1222, 1262, 1326, 1522, 1523, 1207}) EXPECT_FALSE(DEpos_Dlg::isShown(id)) << id;
}

TEST(DEpos_Dlg, EveryChangeAppliesToItsOwnSimulation) {
  FakeSimulation shown, other;
  auto dlg = shown.openDialog();
  // The slider starts at 10, matching the default fraction 0.1 that the untouched simulation
  // keeps.
  EXPECT_EQ(dlg->controls().at(D::IdSlider).selection, 10);
  EXPECT_EQ(dlg->controls().text(D::IdVisibleEnergy), "10");
  EXPECT_FALSE(dlg->controls().isVisible(IdWizardNext));
  EXPECT_TRUE(dlg->controls().isVisible(IdOk));  // "Apply"

  // A release at 35 stores fraction 0.35, shows "35" and applies once.
  dlg->sliderReleased(35);
  EXPECT_EQ(shown.defined.visibleEnergyFraction, 0.35);
  EXPECT_EQ(dlg->controls().text(D::IdVisibleEnergy), "35");
  EXPECT_EQ(shown.applied, 1);

  type(*dlg, D::IdVisibleEnergy, "20");
  EXPECT_TRUE(dlg->visibleEnergyEdited());
  EXPECT_EQ(dlg->controls().at(D::IdSlider).selection, 20);
  EXPECT_EQ(shown.inForce.visibleEnergyFraction, 0.2);
  // "2e" is not yet a number, so it is ignored: the handler returns false, the slider keeps 20 and
  // no message is shown.
  type(*dlg, D::IdVisibleEnergy, "2e");  // half typed: left alone, silently
  EXPECT_FALSE(dlg->visibleEnergyEdited());
  EXPECT_EQ(dlg->controls().at(D::IdSlider).selection, 20);
  EXPECT_TRUE(shown.messages.shown.empty());
  type(*dlg, D::IdVisibleEnergy, "20");

  // Checking Diffuse alone writes nothing; it is taken with a later change, so diffuse is still 0
  // here.
  dlg->controls().setChecked(D::IdDiffuse, true);  // "Diffuse" waits for the next change
  dlg->checkBoxClicked(D::IdDiffuse);
  EXPECT_EQ(shown.defined.diffuse, 0);
  click(*dlg, D::kProjectionGroup, D::IdFlatXY);
  type(*dlg, D::IdYPlane, "12");
  type(*dlg, D::IdRecombination, "250");
  dlg->checkBoxClicked(D::IdFlatXY);
  EXPECT_EQ(shown.defined.diffuse, 1);
  EXPECT_EQ(shown.defined.projection, ProjectionFlatXY);
  EXPECT_EQ(shown.defined.yPlaneIndex, 12);
  EXPECT_EQ(shown.inForce.surfaceRecombination, 250.0);

  // -1 is outside 0..2147483647, so it is refused with the range message and the focus moves to
  // the z plane. The apply count stays at 3.
  type(*dlg, D::IdZPlane, "-1");
  EXPECT_FALSE(dlg->spinMoved());
  EXPECT_EQ(dlg->controls().focus, D::IdZPlane);
  EXPECT_EQ(shown.messages.texts(), std::vector<std::string>{"Please enter an integer between 0 and 2147483647."});
  EXPECT_EQ(shown.applied, 3);

  // The second simulation never sees a change: no applies and the default fraction 0.1.
  EXPECT_EQ(other.applied, 0);
  EXPECT_EQ(other.defined.visibleEnergyFraction, 0.1);
}

TEST(DEpos_Dlg, CellEditsWriteBothSamples) {
  FakeSimulation sim;
  auto dlg = sim.openDialog();
  const std::vector<std::string>& lengths = dlg->controls().at(D::IdRegionList).items;
  ASSERT_EQ(dlg->regionNames().size(), 3u);
  ASSERT_EQ(lengths.size(), 3u);
  EXPECT_EQ(dlg->regionNames()[0], "R1");
  EXPECT_EQ(lengths[0], "50");

  // Rows follow ascending id (1, 3, 8), so row 1 is region 3. "25 nm" is taken as 25, and the
  // stored negative inverse is -1/25 = -0.04 in both samples.
  dlg->beginCellEdit(1);  // region 3
  dlg->cellEditText = "25 nm";
  // onOk commits the open cell edit but stays Open, since the button acts as Apply.
  EXPECT_EQ(dlg->onOk(), SettingsDialog::End::Open);  // "Apply" stays open
  EXPECT_EQ(sim.definedSample.findRegion(3)->diffusionLength, 25.0);
  EXPECT_EQ(sim.definedSample.findRegion(3)->negativeInverseDiffusionLength, -0.04);
  EXPECT_EQ(sim.inForceSample.findRegion(3)->diffusionLength, 25.0);
  EXPECT_EQ(sim.inForceSample.findRegion(3)->negativeInverseDiffusionLength, -0.04);
  EXPECT_EQ(lengths[1], "25");
  EXPECT_FALSE(dlg->isEditingCell());

  // Region 8 exists only in the defined sample, and the commit still succeeds for it.
  dlg->beginCellEdit(2);  // region 8: defined sample only
  dlg->cellEditText = "12.5";
  EXPECT_TRUE(dlg->commitCellEdit());
  EXPECT_EQ(sim.definedSample.findRegion(8)->diffusionLength, 12.5);

  // Zero, a negative length and a non-number are each refused with a Stop message. Region 1 keeps
  // 50 (inverse -0.02), and the focus returns to the list.
  for (const char* text : {"0", "-3", "abc"}) {
    dlg->beginCellEdit(0);
    dlg->cellEditText = text;
    ASSERT_FALSE(dlg->commitCellEdit()) << text;
    EXPECT_EQ(sim.definedSample.findRegion(1)->diffusionLength, 50.0);
    EXPECT_EQ(sim.inForceSample.findRegion(1)->negativeInverseDiffusionLength, -0.02);
    EXPECT_EQ(lengths[0], "50");
    EXPECT_EQ(dlg->controls().focus, D::IdRegionList);
  }
  ASSERT_EQ(sim.messages.shown.size(), 3u);
  EXPECT_EQ(sim.messages.shown[0].text, "The carrier diffusion length must be a number greater than 0");
  EXPECT_EQ(sim.messages.shown[0].icon, MessageIcon::Stop);
}

// After close the simulation is destroyed. onOk still returns Open, the handlers return true
// without touching it, and isClosed stays true.
TEST(DEpos_Dlg, NothingHappensOnceClosed) {
  auto sim = std::make_unique<FakeSimulation>();
  auto dlg = sim->openDialog();
  dlg->setMessageSink(nullptr);
  dlg->beginCellEdit(0);
  dlg->cellEditText = "5";
  dlg->close();
  sim.reset();  // the simulation goes away after the opener closed the dialog
  EXPECT_EQ(dlg->onOk(), SettingsDialog::End::Open);
  EXPECT_TRUE(dlg->sliderReleased(50));
  EXPECT_TRUE(dlg->checkBoxClicked(D::IdSum));
  EXPECT_TRUE(dlg->isClosed());
}

}  // namespace
