/*
 * Tests the intensity options dialog, which edits an OptionsIntensity and, when given a sample,
 * lists that sample's regions with check boxes. Each test builds the dialog, calls initDialog to
 * fill the controls, then drives them through the click and type helpers or directly through
 * controls(). It then calls onOk and checks what reached the options and the regions. A refused
 * number keeps the dialog Open with the focus on the field. A dialog destroyed without onOk leaves
 * the region flags as they were.
 */
#include "Dialogs/CIntensityOptionDlg.h"

#include <gtest/gtest.h>

#include "SampleObjects/Region_Info.h"
#include "SettingsDialogTestSupport.h"
#include "Sample/quivex_sample.h"

using namespace dlgtest;

namespace {

using D = CIntensityOptionDlg;

// Builds a sample that owns one Region_Info per pair, keyed by id, with checkedFlag taken from the
// bool. Each region is named "region <id>" so tests can check the order of the list rows. A
// repeated id would replace the earlier region through reset.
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

// isShown answers per control id from the configured visibility. A hidden radio still holds its
// value: type 4 stays checked while invisible and comes back unchanged from onOk, while the
// visible display mode is changed.
TEST(CIntensityOptionDlg, ConfiguredVisibilityKeepsHiddenValues) {
  EXPECT_FALSE(CIntensityOptionDlg::isShown(1183));
  EXPECT_FALSE(CIntensityOptionDlg::isShown(1186));
  EXPECT_TRUE(CIntensityOptionDlg::isShown(1153));
  EXPECT_TRUE(CIntensityOptionDlg::isShown(1228));

  OptionsIntensity intensity;
  intensity.intensityType = 4;  // on a hidden radio
  CIntensityOptionDlg dlg(nullptr, intensity);
  dlg.initDialog();
  EXPECT_TRUE(dlg.controls().isChecked(D::kIntensityGroup[4]));
  EXPECT_FALSE(dlg.controls().isVisible(D::kIntensityGroup[4]));
  EXPECT_TRUE(dlg.controls().isVisible(D::kIntensityGroup[0]));
  // click receives both the whole group and the member to select, so the group's other radios can
  // be unchecked.
  click(dlg, D::kDisplayModeGroup, D::kDisplayModeGroup[IntensityFlat]);
  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(intensity.intensityType, 4);
  EXPECT_EQ(intensity.displayMode, IntensityFlat);
}

TEST(CIntensityOptionDlg, RegionFlagsFollowTheListOnOkOnly) {
  quivex_sample sample = sampleWithRegions({{7, true}, {2, true}, {5, false}});
  OptionsIntensity intensity;
  {
    CIntensityOptionDlg cancelled(&sample, intensity);
    cancelled.initDialog();
    cancelled.controls().at(D::IdRegionList).itemChecks[0] = false;
  }
  EXPECT_EQ(sample.findRegion(2)->checkedFlag, 1);

  std::recursive_mutex lock;
  CIntensityOptionDlg dlg(&sample, intensity, 0, &lock);
  dlg.initDialog();
  DialogControl& list = dlg.controls().at(D::IdRegionList);
  ASSERT_EQ(list.items.size(), 3u);
  // Rows follow ascending region id, not insertion order: ids 7, 2, 5 give rows 2, 5, 7, so row 1
  // is region 5, which starts unchecked.
  EXPECT_EQ(list.items[0], "region 2");  // id order
  EXPECT_EQ(list.items[1], "region 5");
  EXPECT_FALSE(list.itemChecks[1]);
  list.itemChecks[0] = false;
  list.itemChecks[1] = true;
  // After OK, region 2 goes from 1 to 0 and region 5 from 0 to 1, while region 7, whose row was
  // not touched, stays 1.
  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(sample.findRegion(2)->checkedFlag, 0);
  EXPECT_EQ(sample.findRegion(5)->checkedFlag, 1);
  EXPECT_EQ(sample.findRegion(7)->checkedFlag, 1);
}

TEST(CIntensityOptionDlg, OkAssignsFieldsAndThemeOrRefusesBadNumbers) {
  OptionsIntensity intensity;
  CIntensityOptionDlg dlg(nullptr, intensity);
  Messages messages;
  dlg.setMessageSink(messages.sink());
  dlg.initDialog();
  EXPECT_EQ(dlg.controls().text(D::IdMax), "1");
  // "1e3x" starts like a number but has trailing text, so the whole entry is refused: onOk stays
  // Open, the focus moves to IdMax, and exactly one message goes to the sink.
  type(dlg, D::IdMax, "1e3x");
  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Open);
  EXPECT_EQ(dlg.controls().focus, D::IdMax);
  EXPECT_EQ(messages.texts(), std::vector<std::string>{"Please enter a number."});

  type(dlg, D::IdMax, "2.5");
  type(dlg, D::IdMin, "-1");
  dlg.controls().setChecked(D::IdAutoscaleMax, false);
  dlg.controls().setChecked(D::IdAutoscaleMin, true);
  click(dlg, D::kScaleGroup, D::kScaleGroup[ScaleBlackAndWhite]);
  // workingTheme is the dialog's own copy, so intensity.theme stays empty until an accepted onOk
  // copies it over.
  dlg.workingTheme().themeName = "Sunset";
  dlg.workingTheme().colourStops = {{0, {1, 0, 0}}, {31, {0, 0, 1}}};
  EXPECT_EQ(intensity.theme.themeName, "");
  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(intensity.scaleMaximum, 2.5f);
  EXPECT_EQ(intensity.scaleMinimum, -1.0f);
  EXPECT_EQ(intensity.autoscaleMaximum, 0);
  EXPECT_EQ(intensity.autoscaleMinimum, 1);
  EXPECT_EQ(intensity.scaleColouring, ScaleBlackAndWhite);
  EXPECT_EQ(intensity.theme.themeName, "Sunset");
  EXPECT_EQ(intensity.theme.colourStops.at(0)[0], 1.0);
}

}  // namespace
