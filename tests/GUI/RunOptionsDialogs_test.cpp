// The run-options and physics dialogs as windows: opened modal, driven by posted
// clicks, OK and Cancel changing exactly what they should.

#include <gtest/gtest.h>

#include "Options/simulation_options.h"
#include "Wx/Dialogs/WxRunOptionsDialogs.h"
#include "SettingsDialogDriver.h"

using namespace guitest;

TEST(RunOptionsWindows, OkTakesTheFieldsAndCancelKeepsTheGroup) {
  OptionsRuntime runtime;
  bool seenHidden = false;
  // The hook runs these steps once, inside the dialog's own loop, so the visibility checks happen
  // while the controls exist; their result leaves the lambda through seenHidden.
  whenShown([&](WxSettingsDialog& dialog) {
    seenHidden = !dialog.control(Options_Dlg::IdPriorityBox)->IsShown() &&
                 !dialog.control(Options_Dlg::IdRefreshTime)->IsShown() &&
                 !dialog.control(IdWizardNext)->IsShown() && dialog.control(IdOk)->IsShown();
    typeInto(dialog, Options_Dlg::IdMaxThreads, "8");
    postClick(dialog, IdOk);
  });
  // OK makes the call return 0 and copies the typed 8 into runtime.maxThreads.
  EXPECT_EQ(showWxRuntimeOptions(nullptr, nullptr, runtime), 0);
  EXPECT_TRUE(seenHidden);
  EXPECT_EQ(runtime.maxThreads, 8);

  // The opened hook clears itself after one dialog, so the second run needs its own whenShown.
  whenShown([](WxSettingsDialog& dialog) {
    typeInto(dialog, Options_Dlg::IdMaxThreads, "9");
    postClick(dialog, IdCancel);
  });
  // Cancel makes the call return 1 and leaves maxThreads at the 8 from the first run, though 9 was
  // typed.
  EXPECT_EQ(showWxRuntimeOptions(nullptr, nullptr, runtime), 1);
  EXPECT_EQ(runtime.maxThreads, 8);
}

TEST(RunOptionsWindows, PhysicsAsWizardPageEndsWithFinish) {
  simulation_options options;
  OptionsPhysicModel& models = options.physicModel;
  // Mode 1 opens the physics page as a wizard step; the test expects Finish to change it to 3.
  int mode = 1;
  bool buttons = false;
  whenShown([&](WxSettingsDialog& dialog) {
    buttons = !dialog.control(IdWizardNext)->IsShown() && dialog.control(IdWizardFinish)->IsShown() &&
              dialog.control(IdWizardPrevious)->IsShown() && !dialog.control(IdOk)->IsShown();
    postClick(dialog, Physic_Model_Select_Dlg::IdMonselDefaults);
    postClick(dialog, IdWizardFinish);
  });
  EXPECT_EQ(showWxPhysicModels(nullptr, &mode, models, options), 0);
  EXPECT_TRUE(buttons);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(models.totalCrossSectionModel, CrossSectionMottBrowning);
  EXPECT_EQ(models.directionCosineModel, DirectionCosineLowney);
}
