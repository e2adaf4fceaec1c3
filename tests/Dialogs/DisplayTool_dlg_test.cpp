/*
 * Presses the display toolbox's buttons against a fake target and checks what each press changes
 * on the camera and the display options. It also checks which buttons end up checked and how many
 * redraws were asked for. Flat and projection switch between perspective and orthographic views,
 * and the three mouse-mode buttons exclude each other. Reset, scale and legend act on the target,
 * and updateButtons reads the checked states back from the target's current state.
 */
#include "Dialogs/DisplayTool_dlg.h"

#include <gtest/gtest.h>

#include "Options/OptionsDisplay.h"
#include "Options/ViewTransform.h"

namespace {

// Hands out its camera only while hasDisplay is true, and counts invalidate calls, so a test can
// tell which presses ask for a redraw.
struct FakeTarget : DisplayToolTarget {
  ViewTransform camera;
  OptionsDisplay display;
  bool hasDisplay = true;
  int invalidations = 0;
  ViewTransform* currentCamera() override { return hasDisplay ? &camera : nullptr; }
  OptionsDisplay& displayOptions() override { return display; }
  void invalidate() override { ++invalidations; }
};

TEST(DisplayTool_dlg, FlatCyclesTheAxisOnlyOnAnOrthographicView) {
  FakeTarget target;
  DisplayTool_dlg tool(target);
  target.camera.projectionMode = 0;
  target.camera.orthographicView = 2;
  tool.press(DisplayTool_dlg::kFlatId);  // from perspective: the axis stays
  EXPECT_EQ(target.camera.projectionMode, 1);
  EXPECT_EQ(target.camera.orthographicView, 2);

  target.camera.projectionMode = 0;
  target.camera.orthographicView = 0;
  // From perspective with axis 0, the first press only switches to orthographic and keeps axis 0.
  // Each later press steps the axis 0 to 1 to 2 and wraps back to 0.
  const int expected[] = {0, 1, 2, 0};
  for (int axis : expected) {
    tool.press(DisplayTool_dlg::kFlatId);
    EXPECT_EQ(target.camera.projectionMode, 1);
    EXPECT_EQ(target.camera.orthographicView, axis);
  }
  EXPECT_FALSE(tool.isChecked(DisplayTool_dlg::kProjectionId));
  // One redraw for each of the five Flat presses: the one above plus the four in the loop.
  EXPECT_EQ(target.invalidations, 5);

  tool.press(DisplayTool_dlg::kProjectionId);
  EXPECT_EQ(target.camera.projectionMode, 0);
  EXPECT_TRUE(tool.isChecked(DisplayTool_dlg::kProjectionId));
  EXPECT_FALSE(tool.isChecked(DisplayTool_dlg::kFlatId));
}

TEST(DisplayTool_dlg, MouseModesAreExclusiveAndDoNotRedraw) {
  FakeTarget target;
  DisplayTool_dlg tool(target);
  const int ids[] = {DisplayTool_dlg::kTranslationId, DisplayTool_dlg::kRotationId, DisplayTool_dlg::kZoomId};
  // Pressed in reverse, Zoom then Rotation then Translation, so every step moves the check mark;
  // leftButtonAction equals the index into ids.
  for (int mode = 2; mode >= 0; --mode) {
    tool.press(ids[mode]);
    EXPECT_EQ(target.camera.leftButtonAction, mode);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tool.isChecked(ids[i]), i == mode);
  }
  EXPECT_EQ(target.invalidations, 0);
}

TEST(DisplayTool_dlg, ResetBoxesAndUpdateButtons) {
  FakeTarget target;
  DisplayTool_dlg tool(target);
  target.camera.eyeTranslation[2] = 42.0;
  target.camera.projectionMode = 1;
  // Reset restores the rotation of a freshly reset transform but keeps the orthographic projection
  // mode 1.
  tool.press(DisplayTool_dlg::kResetId);
  ViewTransform fresh;
  fresh.reset();
  EXPECT_EQ(target.camera.rotationMatrix, fresh.rotationMatrix);
  EXPECT_EQ(target.camera.projectionMode, 1);

  tool.press(DisplayTool_dlg::kLegendId, true);
  tool.press(DisplayTool_dlg::kScaleId, false);
  EXPECT_EQ(target.display.displayValue2, 1);
  EXPECT_EQ(target.display.displayValue1, 0);
  // Reset and the two toggles each asked for one redraw.
  EXPECT_EQ(target.invalidations, 3);

  target.camera.leftButtonAction = 1;
  target.display.displayValue1 = 1;
  // Reads the state back: leftButtonAction 1 checks Rotation, projectionMode 1 checks Flat, and
  // both display values set check Scale and Legend.
  tool.updateButtons();
  EXPECT_TRUE(tool.isChecked(DisplayTool_dlg::kRotationId));
  EXPECT_FALSE(tool.isChecked(DisplayTool_dlg::kTranslationId));
  EXPECT_TRUE(tool.isChecked(DisplayTool_dlg::kFlatId));
  EXPECT_FALSE(tool.isChecked(DisplayTool_dlg::kProjectionId));
  EXPECT_TRUE(tool.isChecked(DisplayTool_dlg::kScaleId));
  EXPECT_TRUE(tool.isChecked(DisplayTool_dlg::kLegendId));

  target.hasDisplay = false;  // no display: the buttons act on nothing
  tool.press(DisplayTool_dlg::kFlatId);
  tool.press(DisplayTool_dlg::kZoomId);
  // With no camera the Zoom press leaves leftButtonAction at the 1 set above.
  EXPECT_EQ(target.camera.leftButtonAction, 1);
}

}  // namespace
