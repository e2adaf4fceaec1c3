#include "Dialogs/DEpos_Dlg.h"

#include <gtest/gtest.h>

#include "support/FakeEnergyByPositionTarget.h"

namespace {

struct FakeSimulation : FakeEnergyByPositionSimulation {
  int applied = 0;

  FakeSimulation() {
    distributions.cartesianDivisions[1] = 50;
    distributions.cartesianDivisions[2] = 0;
    for (int id : {3, 1, 8}) addRegion(definedSample, id);
    for (int id : {1, 3}) addRegion(inForceSample, id);  // 8 exists only in the defined sample
  }

  std::unique_ptr<DEpos_Dlg> openDialog() {
    return std::make_unique<DEpos_Dlg>(target(), [this] {
      ++applied;
      inForce = defined;  // what the view's apply does
    });
  }
};

TEST(DEpos_Dlg, SpinRangesAndConfiguredVisibility) {
  FakeSimulation sim;
  auto dlg = sim.openDialog();
  EXPECT_EQ(dlg->yPlaneMaximum(), 49);
  EXPECT_EQ(dlg->zPlaneMaximum(), 0);  // no divisions: 0..0, not a wrapped range
  for (int id : {1199, 1417, 1206, 1212, 1208, 1209, 1210, 1211, 1, 2}) EXPECT_TRUE(DEpos_Dlg::isShown(id)) << id;
  for (int id : {1445, 1220, 1222, 1262, 1326, 1522, 1523, 1207}) EXPECT_FALSE(DEpos_Dlg::isShown(id)) << id;
}

TEST(DEpos_Dlg, EveryChangeAppliesToItsOwnSimulation) {
  FakeSimulation shown, other;
  auto dlg = shown.openDialog();
  EXPECT_EQ(dlg->controls.sliderPosition, 10);
  EXPECT_EQ(dlg->controls.visibleEnergyPercent, "10");

  dlg->sliderReleased(35);
  EXPECT_EQ(shown.defined.visibleEnergyFraction, 0.35);
  EXPECT_EQ(dlg->controls.visibleEnergyPercent, "35");
  EXPECT_EQ(shown.applied, 1);

  dlg->controls.visibleEnergyPercent = "20";
  EXPECT_FALSE(dlg->visibleEnergyEdited());
  EXPECT_EQ(dlg->controls.sliderPosition, 20);
  EXPECT_EQ(shown.inForce.visibleEnergyFraction, 0.2);

  dlg->controls.diffuse = true;  // "Diffuse" waits for the next change
  dlg->checkBoxClicked(DEpos_Dlg::kDiffuseId);
  EXPECT_EQ(shown.defined.diffuse, 0);
  dlg->controls.projection = ProjectionFlatXY;
  dlg->controls.yPlane = "12";
  dlg->controls.recombination = "250";
  dlg->checkBoxClicked(DEpos_Dlg::kFlatXYId);
  EXPECT_EQ(shown.defined.diffuse, 1);
  EXPECT_EQ(shown.defined.projection, ProjectionFlatXY);
  EXPECT_EQ(shown.defined.yPlaneIndex, 12);
  EXPECT_EQ(shown.inForce.surfaceRecombination, 250.0);

  dlg->controls.zPlane = "-1";
  const FieldError refused = dlg->spinMoved();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->focusControl, DEpos_Dlg::kZPlaneId);
  EXPECT_EQ(shown.applied, 3);

  EXPECT_EQ(other.applied, 0);
  EXPECT_EQ(other.defined.visibleEnergyFraction, 0.1);
}

TEST(DEpos_Dlg, CellEditsWriteBothSamples) {
  FakeSimulation sim;
  auto dlg = sim.openDialog();
  ASSERT_EQ(dlg->controls.regions.size(), 3u);
  EXPECT_EQ(dlg->controls.regions[0].name, "R1");
  EXPECT_EQ(dlg->controls.regions[0].length, "50");

  dlg->beginCellEdit(1);  // region 3
  dlg->cellEditText = "25 nm";
  EXPECT_FALSE(dlg->applyButton());
  EXPECT_EQ(sim.definedSample.findRegion(3)->diffusionLength, 25.0);
  EXPECT_EQ(sim.definedSample.findRegion(3)->negativeInverseDiffusionLength, -0.04);
  EXPECT_EQ(sim.inForceSample.findRegion(3)->diffusionLength, 25.0);
  EXPECT_EQ(sim.inForceSample.findRegion(3)->negativeInverseDiffusionLength, -0.04);
  EXPECT_EQ(dlg->controls.regions[1].length, "25");
  EXPECT_FALSE(dlg->isEditingCell());

  dlg->beginCellEdit(2);  // region 8: defined sample only
  dlg->cellEditText = "12.5";
  EXPECT_FALSE(dlg->commitCellEdit());
  EXPECT_EQ(sim.definedSample.findRegion(8)->diffusionLength, 12.5);

  for (const char* text : {"0", "-3", "abc"}) {
    dlg->beginCellEdit(0);
    dlg->cellEditText = text;
    const FieldError refused = dlg->commitCellEdit();
    ASSERT_TRUE(refused) << text;
    EXPECT_EQ(sim.definedSample.findRegion(1)->diffusionLength, 50.0);
    EXPECT_EQ(sim.inForceSample.findRegion(1)->negativeInverseDiffusionLength, -0.02);
    EXPECT_EQ(dlg->controls.regions[0].length, "50");
  }
}

TEST(DEpos_Dlg, NothingHappensOnceClosed) {
  auto sim = std::make_unique<FakeSimulation>();
  auto dlg = sim->openDialog();
  dlg->beginCellEdit(0);
  dlg->cellEditText = "5";
  dlg->close();
  sim.reset();  // the simulation goes away after the opener closed the dialog
  EXPECT_FALSE(dlg->applyButton());
  EXPECT_FALSE(dlg->sliderReleased(50));
  EXPECT_FALSE(dlg->checkBoxClicked(DEpos_Dlg::kSumId));
  EXPECT_TRUE(dlg->isClosed());
}

}  // namespace
