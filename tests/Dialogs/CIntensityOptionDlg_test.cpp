#include "Dialogs/CIntensityOptionDlg.h"

#include <gtest/gtest.h>

#include "Sample/Region_Info.h"
#include "Sample/quivex_sample.h"

namespace {

quivex_sample sampleWithRegions(std::initializer_list<std::pair<int, bool>> regions) {
  quivex_sample sample;
  for (const auto& [id, checked] : regions) {
    auto* region = new Region_Info();
    region->regionId = id;
    region->name = "region " + std::to_string(id);
    region->checkedFlag = checked;
    sample.regions[id].reset(region);
  }
  return sample;
}

TEST(CIntensityOptionDlg, ConfiguredVisibilityKeepsHiddenValues) {
  EXPECT_FALSE(CIntensityOptionDlg::isShown(1183));
  EXPECT_FALSE(CIntensityOptionDlg::isShown(1186));
  EXPECT_TRUE(CIntensityOptionDlg::isShown(1153));
  EXPECT_TRUE(CIntensityOptionDlg::isShown(1228));

  OptionsIntensity intensity;
  intensity.intensityType = 4;  // on a hidden radio
  CIntensityOptionDlg dlg(nullptr, intensity);
  EXPECT_EQ(dlg.controls.intensityType, 4);
  dlg.controls.displayMode = IntensityFlat;
  ASSERT_TRUE(dlg.ok().accepted);
  EXPECT_EQ(intensity.intensityType, 4);
  EXPECT_EQ(intensity.displayMode, IntensityFlat);
}

TEST(CIntensityOptionDlg, RegionFlagsFollowTheListOnOkOnly) {
  quivex_sample sample = sampleWithRegions({{7, true}, {2, true}, {5, false}});
  OptionsIntensity intensity;
  {
    CIntensityOptionDlg cancelled(&sample, intensity);
    cancelled.controls.regions[0].checked = false;
  }
  EXPECT_EQ(sample.findRegion(2)->checkedFlag, 1);

  std::recursive_mutex lock;
  CIntensityOptionDlg dlg(&sample, intensity, 0, &lock);
  ASSERT_EQ(dlg.controls.regions.size(), 3u);
  EXPECT_EQ(dlg.controls.regions[0].name, "region 2");  // id order
  EXPECT_EQ(dlg.controls.regions[1].name, "region 5");
  EXPECT_FALSE(dlg.controls.regions[1].checked);
  dlg.controls.regions[0].checked = false;
  dlg.controls.regions[1].checked = true;
  ASSERT_TRUE(dlg.ok().accepted);
  EXPECT_EQ(sample.findRegion(2)->checkedFlag, 0);
  EXPECT_EQ(sample.findRegion(5)->checkedFlag, 1);
  EXPECT_EQ(sample.findRegion(7)->checkedFlag, 1);
}

TEST(CIntensityOptionDlg, OkAssignsFieldsAndThemeOrRefusesBadNumbers) {
  OptionsIntensity intensity;
  CIntensityOptionDlg dlg(nullptr, intensity);
  EXPECT_EQ(dlg.controls.maximum, "1");
  dlg.controls.maximum = "1e3x";
  const DialogOutcome refused = dlg.ok();
  ASSERT_FALSE(refused.accepted);
  EXPECT_EQ(refused.message->focusControl, CIntensityOptionDlg::kMaxId);

  dlg.controls.maximum = "2.5";
  dlg.controls.minimum = "-1";
  dlg.controls.autoscaleMaximum = false;
  dlg.controls.autoscaleMinimum = true;
  dlg.controls.scaleColouring = ScaleBlackAndWhite;
  dlg.workingTheme().themeName = "Sunset";
  dlg.workingTheme().colourStops = {{0, {1, 0, 0}}, {31, {0, 0, 1}}};
  EXPECT_EQ(intensity.theme.themeName, "");
  ASSERT_TRUE(dlg.ok().accepted);
  EXPECT_EQ(intensity.scaleMaximum, 2.5f);
  EXPECT_EQ(intensity.scaleMinimum, -1.0f);
  EXPECT_EQ(intensity.autoscaleMaximum, 0);
  EXPECT_EQ(intensity.autoscaleMinimum, 1);
  EXPECT_EQ(intensity.scaleColouring, ScaleBlackAndWhite);
  EXPECT_EQ(intensity.theme.themeName, "Sunset");
  EXPECT_EQ(intensity.theme.colourStops.at(0)[0], 1.0);
}

}  // namespace
