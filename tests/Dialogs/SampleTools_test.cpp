// The sample toolbox: projection and flat axes, distances from the oct-tree size,
// wire frame, mouse modes and the pressed states, with and without a preview.
#include <gtest/gtest.h>

#include "Dialogs/SampleTools_dlg.h"
#include "Options/ViewTransform.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/Box.h"
#include "Dialogs/SampleDialogFakes.h"

namespace {

// The substrate is given a size and regions are generated so the sample's tree has a nonzero size,
// the base for every camera distance checked below.
struct Toolbox : testing::Test {
  Toolbox() {
    sample.hasSubstrate = 1;
    sample.substrate.scale = Vector3(300.0, 300.0, 300.0);
    EXPECT_EQ(sample.generateRegions().code, ErrorNone);
  }
  quivex_sample sample;
  ViewTransform camera;
  FakePreview preview;
  SampleTools_dlg tools{&preview, &sample, &camera};
};

}  // namespace

TEST_F(Toolbox, FlatStepsTheAxesAfterProjectionAndSetsTheDistanceOnce) {
  ASSERT_GT(sample.tree->size(), 0.0);
  // Projection sets projectionMode 0 and shows its button pressed.
  tools.onButton(SampleTools_dlg::Projection);
  EXPECT_EQ(camera.projectionMode, 0);
  EXPECT_TRUE(tools.isPressed(SampleTools_dlg::Projection));
  std::vector<int> axes;
  for (int i = 0; i < 4; ++i) {
    // Each Flat press steps orthographicView 0, 1, 2, back to 0 and switches to projectionMode 1;
    // only the first press sets the eye distance to half the tree size.
    tools.onButton(SampleTools_dlg::Flat);
    axes.push_back(camera.orthographicView);
    if (i == 0) {
      EXPECT_DOUBLE_EQ(camera.eyeTranslation[2], sample.tree->size() * 0.5);
    }
    camera.eyeTranslation[2] = 1.0;  // only the first press sets it
  }
  EXPECT_EQ(axes, (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(camera.eyeTranslation[2], 1.0);
  EXPECT_EQ(camera.projectionMode, 1);
  EXPECT_FALSE(tools.isPressed(SampleTools_dlg::Projection));
  EXPECT_TRUE(tools.isPressed(SampleTools_dlg::Flat));
}

TEST_F(Toolbox, ResetWireAndMouseModes) {
  camera.rotationCentre[0] = 5.0;
  // Reset sets the eye distance to tree size / 1.5 and clears the rotation centre.
  tools.onButton(SampleTools_dlg::Reset);
  EXPECT_DOUBLE_EQ(camera.eyeTranslation[2], sample.tree->size() / 1.5);
  EXPECT_EQ(camera.rotationCentre[0], 0.0);

  tools.onButton(SampleTools_dlg::Wire);
  EXPECT_EQ(preview.wire, 1);
  EXPECT_TRUE(tools.isPressed(SampleTools_dlg::Wire));
  preview.wire = 2;  // neither 0 nor 1: left alone
  tools.onButton(SampleTools_dlg::Wire);
  EXPECT_EQ(preview.wire, 2);

  // Zoom, Rotation and Translation are exclusive; the last, Translation, leaves the left button
  // panning.
  for (int button : {SampleTools_dlg::Zoom, SampleTools_dlg::Rotation, SampleTools_dlg::Translation}) {
    tools.onButton(button);
    for (int other : {SampleTools_dlg::Zoom, SampleTools_dlg::Rotation, SampleTools_dlg::Translation})
      EXPECT_EQ(tools.isPressed(other), other == button);
  }
  EXPECT_EQ(camera.leftButtonAction, MousePan);
}

TEST_F(Toolbox, UpdateButtonsReadsTheModesOnlyWithPreviewAndSample) {
  camera.leftButtonAction = MouseZoom;
  camera.projectionMode = 1;
  preview.wire = 1;
  // updateButtons reads the mouse mode, projection and wire frame into the pressed states;
  // projectionMode 1 shows Flat pressed and Projection not.
  tools.updateButtons();
  EXPECT_TRUE(tools.isPressed(SampleTools_dlg::Zoom));
  EXPECT_TRUE(tools.isPressed(SampleTools_dlg::Flat));
  EXPECT_FALSE(tools.isPressed(SampleTools_dlg::Projection));
  EXPECT_TRUE(tools.isPressed(SampleTools_dlg::Wire));

  // Without a preview updateButtons leaves every button unpressed.
  SampleTools_dlg bare(nullptr, &sample, &camera);
  bare.updateButtons();
  EXPECT_FALSE(bare.isPressed(SampleTools_dlg::Zoom));
  // Buttons still act on what is there.
  bare.onButton(SampleTools_dlg::Wire);
  bare.onButton(SampleTools_dlg::Reset);
  EXPECT_DOUBLE_EQ(camera.eyeTranslation[2], sample.tree->size() / 1.5);
  // Without a camera Flat still repaints the preview.
  SampleTools_dlg noCamera(&preview, &sample, nullptr);
  noCamera.onButton(SampleTools_dlg::Flat);
  EXPECT_GT(preview.repaints, 0);
}

TEST(ToolboxPlacement, RightEdgeOnTheParentsLeftEdgeOrTheDefaultCorner) {
  int x = 0, y = 0;
  // With a parent the box's right edge sits on the parent's left edge: 400 - 70 = 330, at the
  // parent's y of 120; without one the fixed corner 60, 80 is used and the inputs are ignored.
  SampleTools_dlg::placement(true, 400, 120, 70, x, y);
  EXPECT_EQ(x, 330);
  EXPECT_EQ(y, 120);
  SampleTools_dlg::placement(false, 400, 120, 70, x, y);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 80);
}
