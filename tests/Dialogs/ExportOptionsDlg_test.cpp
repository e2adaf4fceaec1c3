/*
 * Tests the dialog that maps checkboxes onto single bits of the mask fields of a TextExportOptions
 * record. The tests cover its box table, what onOk writes back, the check-all and uncheck-all
 * buttons, the "All" trajectory box, Cancel, and a round trip through the options file. Each test
 * builds the dialog on a record and calls initDialog before any click or button. The record is
 * read only after onOk, and a dialog destroyed without onOk stands for Cancel.
 */
#include "Dialogs/ExportOptionsDlg.h"

#include <gtest/gtest.h>

#include <set>

#include "Displays/TextExportOptionsFile.h"
#include "support/TempDir.h"

namespace {

// box.mask is a pointer to member, so taking its address on one probe record tells which field a
// box writes; the pair of field address and bit must be unique, as must the control id.
TEST(ExportOptionsDlg, TableHasEveryBoxOnceAndOnlyBitsOfItsMask) {
  const auto& boxes = ExportOptionsDlg::boxes();
  EXPECT_EQ(boxes.size(), 85u);
  std::set<int> ids;
  const TextExportOptions probe;
  std::set<std::pair<const uint32_t*, uint32_t>> bits;
  for (const auto& box : boxes) {
    EXPECT_TRUE(ids.insert(box.controlId).second) << box.controlId;
    EXPECT_TRUE(bits.insert({&(probe.*box.mask), box.bit}).second) << box.label;
    // x & (x - 1) is zero only for zero or a power of two: 0x8 & 0x7 is 0, but 0x6 & 0x5 is 0x4.
    // So a box holds at most one bit.
    EXPECT_EQ(box.bit & (box.bit - 1), 0u) << box.label;
  }
}

TEST(ExportOptionsDlg, OkOnDefaultsClearsTheBitsWithoutABox) {
  TextExportOptions options;
  ExportOptionsDlg dlg(options);
  dlg.initDialog();
  dlg.onOk();
  EXPECT_EQ(options.scanPoint, 0x0DEFu);
  EXPECT_EQ(options.trajectories, 0x38u);
  EXPECT_EQ(options.collisions, 0x1DFu);
  EXPECT_EQ(options.collisionTypes, 0x3u);
  EXPECT_EQ(options.sampleObjects, 0x7Fu);
  EXPECT_EQ(options.elements, 0xFFFBu);
  EXPECT_EQ(options.elementsExtra, 0x7Fu);
  EXPECT_EQ(options.regions, 0xFFFFu);
  EXPECT_EQ(options.reserved, 0xFFFFu);
}

// reserved gets a marker value, checked after both dialogs at the end, to show that neither button
// touches it.
TEST(ExportOptionsDlg, CheckAndUncheckButtons) {
  TextExportOptions options;
  options.reserved = 0x1234;
  {
    ExportOptionsDlg dlg(options);
    dlg.initDialog();
    // The button is used between initDialog and onOk; the block ends the dialog before the record
    // is read.
    dlg.checkButton();
    dlg.onOk();
  }
  EXPECT_EQ(options.trajectories, 0x200u);
  EXPECT_EQ(options.collisions, 0xFFFFu);
  EXPECT_EQ(options.collisionTypes, 0xFu);
  EXPECT_EQ(options.sampleObjects, 0x7Fu);
  EXPECT_EQ(options.scanPoint, 0x1FFFu);
  EXPECT_EQ(options.elements, 0xFFFBu);
  EXPECT_EQ(options.elementsExtra, 0x7Fu);
  EXPECT_EQ(options.regions, 0xFFFFu);

  options.regions = 0x1 | 0x8;  // 0x1 has no box and is kept; 0x8 has one
  {
    ExportOptionsDlg dlg(options);
    dlg.initDialog();
    dlg.uncheckButton();
    // Unchecking everything also clears "All".
    EXPECT_FALSE(dlg.isChecked(ExportOptionsDlg::kAllId));
    dlg.onOk();
  }
  EXPECT_EQ(options.regions, 0x1u);
  // Apart from the regions bit without a box, every boxed mask ends at zero.
  for (uint32_t mask : {options.scanPoint, options.trajectories, options.collisions, options.collisionTypes,
                        options.sampleObjects, options.elements, options.elementsExtra})
    EXPECT_EQ(mask, 0u);
  EXPECT_EQ(options.reserved, 0x1234u);
}

TEST(ExportOptionsDlg, AllExcludesTheEightSpecificTrajectoryBoxes) {
  TextExportOptions options;
  options.trajectories = 0x1BF;  // the eight specific boxes and no "All"
  ExportOptionsDlg dlg(options);
  dlg.initDialog();
  // Checking "All" with all eight specific boxes set unchecks each of them, and checking one of
  // them afterwards unchecks "All" again.
  dlg.click(ExportOptionsDlg::kAllId, true);
  for (int id : {1367, 1394, 1368, 1369, 1370, 1371, 1372, 1417}) EXPECT_FALSE(dlg.isChecked(id)) << id;
  EXPECT_TRUE(dlg.isChecked(ExportOptionsDlg::kAllId));
  dlg.click(1394, true);
  EXPECT_FALSE(dlg.isChecked(ExportOptionsDlg::kAllId));
  EXPECT_TRUE(dlg.isChecked(1394));
  // Other groups' boxes leave "All" alone.
  dlg.click(ExportOptionsDlg::kAllId, true);
  dlg.click(1373, false);
  EXPECT_TRUE(dlg.isChecked(ExportOptionsDlg::kAllId));
}

// No onOk is called, so every compared field must still equal its copy taken before the dialog
// opened.
TEST(ExportOptionsDlg, RecordChangesOnlyOnOk) {
  TextExportOptions options;
  const TextExportOptions before = options;
  {
    ExportOptionsDlg dlg(options);
    dlg.initDialog();
    dlg.uncheckButton();
    dlg.click(1354, true);
  }  // dropped: Cancel
  EXPECT_EQ(options.scanPoint, before.scanPoint);
  EXPECT_EQ(options.trajectories, before.trajectories);
  EXPECT_EQ(options.collisions, before.collisions);
  EXPECT_EQ(options.regions, before.regions);
}

// The export's editor: the record read from the options file, edited, written
// back and read again.
TEST(ExportOptionsDlg, EditedSelectionSurvivesTheOptionsFile) {
  // The record is read from a path in a fresh temporary folder, box 1354 is unchecked, and the
  // record is written back; an empty string from the writer is what the test asserts as success.
  TempDir settings;
  const std::string path = settings.file(kTextExportOptionsFileName);
  TextExportOptions options;
  readTextExportOptions(path, options);
  ExportOptionsDlg dlg(options);
  dlg.initDialog();
  dlg.click(1354, false);
  dlg.onOk();
  ASSERT_EQ(writeTextExportOptions(path, options), "");

  TextExportOptions reread;
  readTextExportOptions(path, reread);
  // 0x2000 and 0x4000 have neither a box nor a key: the reader gives them their defaults again.
  EXPECT_EQ(reread.scanPoint, 0x6DEEu);
  EXPECT_EQ(reread.trajectories, 0x38u);  // "Order" is keyed: it stays off
  // Fields whose bits all have a box or a key come back unchanged.
  EXPECT_EQ(reread.collisions, options.collisions);
  EXPECT_EQ(reread.regions, options.regions);
}

}  // namespace
