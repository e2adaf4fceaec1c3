// The layer dialog on a simulation's sample: region rows and images, merging,
// unmerging, colours after "Create or Modify", the wizard buttons and the saves.
#include <gtest/gtest.h>

#include <filesystem>

#include "Dialogs/Layer_dlg.h"
#include "Dialogs/SampleDialogFakes.h"
#include "Options/ViewTransform.h"
#include "Options/simulation_options.h"
#include "Models/Region_Library.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/Sphere.h"
#include "Simulation/quivex_simulator.h"
#include "support/LayerDialogInputs.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

// Held at namespace scope so useTestProgramDirectory runs during static initialisation, before any
// test body.
const std::string& kProgramDir = useTestProgramDirectory();

// LayerDialogInputs supplies the wizard mode, simulator, sample, options, camera, library and
// folder that each dialog here is built from.
struct Layers : testing::Test, LayerDialogInputs {
  Layers() {
    dialog.setPreview(&preview);
    // The substrate is switched on at 1000 per side; the create-sample test reads these back as
    // substrateSize and useSubstrate.
    sample.hasSubstrate = 1;
    sample.substrate.scale = Vector3(1000.0, 1000.0, 1000.0);
  }
  // n boxes side by side above the substrate, regions generated.
  void boxes(int n) {
    for (int i = 0; i < n; ++i) {
      auto* box = new Box();
      // Boxes step 30 along x from -400, e.g. the third at x = -340, all at z = -20.
      box->translation = Vector3(-400.0 + 30.0 * i, 0.0, -20.0);
      sample.addObject(box);
    }
    // A fatal assertion here returns only from boxes, not from the calling test.
    ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  }
  ScriptedHost host;
  FakePreview preview;
  // Declared after host and preview, so both are built before the dialog that uses them.
  Layer_dlg dialog{&wizardMode, &simulator, sample, options, &camera, library, host};
};

}  // namespace

TEST_F(Layers, MergeJoinsLaterSelectedRegionsIntoTheFirst) {
  boxes(3);
  const size_t before = sample.getRegionCount();
  // Row ids are taken before merging so the regions that vanish can still be looked up by id.
  const std::vector<Layer_dlg::Row> rows = dialog.rows();
  ASSERT_GE(rows.size(), 4u);

  // Merging a single row changes nothing and shows no message.
  dialog.setSelection({1});
  dialog.onCommand(kLayerMerge);
  EXPECT_EQ(sample.getRegionCount(), before);
  EXPECT_TRUE(host.messages.empty());

  dialog.setSelection({});
  dialog.onCommand(kLayerMerge);
  EXPECT_EQ(host.messages, (std::vector<ScriptedHost::Message>{{"No Selected Layer", "Layer Dialog Error"}}));

  dialog.setSelection({1, 2, 3});
  dialog.onCommand(kLayerMerge);
  EXPECT_EQ(sample.getRegionCount(), before - 2);
  EXPECT_NE(sample.findRegion(rows[1].regionId), nullptr);
  EXPECT_EQ(sample.findRegion(rows[2].regionId), nullptr);
  EXPECT_EQ(sample.findRegion(rows[3].regionId), nullptr);
  EXPECT_TRUE(dialog.selection().empty());

  // Unmerging splits it again, with palette colours.
  const auto merged = std::find_if(sample.regions.begin(), sample.regions.end(),
                                   [&](const auto& e) { return e.first == rows[1].regionId; });
  // The selection here is a position in sample.regions, found from the merged region's id.
  dialog.setSelection({static_cast<int>(std::distance(sample.regions.begin(), merged))});
  dialog.onCommand(kLayerUnmerge);
  EXPECT_EQ(sample.getRegionCount(), before);
  EXPECT_EQ(dialog.rows()[0].colour, Layer_dlg::regionPalette()[0]);
}

TEST_F(Layers, CreateOrModifyTakesTheCopyOnlyOnOkAndColoursFromThePalette) {
  boxes(1);
  // The scripted host edits the dialog's copy. It checks the substrate handed over, then adds
  // twelve boxes at y = 100, clear of the fixture's box at y = 0.
  host.createSample = [](CreateSampleDlg& create) {
    EXPECT_EQ(create.substrateSize, 1000.0);
    EXPECT_EQ(create.useSubstrate, 1);
    for (int i = 0; i < 12; ++i) {
      create.onCommand(kCmdAddBox);
      // The copy already holds the fixture's box, so the i-th added box is object i + 1.
      create.sample().getObject(i + 1)->translation = Vector3(-300.0 + 30.0 * i, 100.0, -20.0);
    }
    return false;  // Exit
  };
  dialog.onCommand(kLayerCreateOrModify);
  EXPECT_EQ(sample.objects.size(), 1u);

  auto keep = host.createSample;
  // The same edits, now accepted, so the twelve boxes reach the sample: 1 + 12 = 13 objects.
  host.createSample = [keep](CreateSampleDlg& create) {
    keep(create);
    return true;
  };
  dialog.onCommand(kLayerCreateOrModify);
  EXPECT_EQ(sample.objects.size(), 13u);
  const std::vector<Layer_dlg::Row> rows = dialog.rows();
  ASSERT_GT(rows.size(), 22u);
  // Regions are recoloured in palette order from the first row.
  for (size_t k = 0; k < 20; ++k) EXPECT_EQ(rows[k].colour, Layer_dlg::regionPalette()[k]) << k;
  // Over both runs the preview is projected once. Its extent is the region tree's size and its
  // target z the negated midpoint of the tree's z range.
  EXPECT_EQ(preview.projections, 1);
  EXPECT_DOUBLE_EQ(preview.extent, sample.tree->size());
  EXPECT_DOUBLE_EQ(preview.target.z, -(sample.tree->extentMin().z + sample.tree->extentMax().z) / 2);
}

TEST_F(Layers, ASecondCreateOrModifyKeepsTheCompositionsOfRegionsThatStay) {
  boxes(1);
  // The name is kept so the region's row can be found again after the rows are rebuilt.
  sample.getRegion(0).setComposition("Si");
  const std::string name = sample.getRegion(0).name;
  host.createSample = [](CreateSampleDlg& create) {
    create.onCommand(kCmdAddSphere);
    create.sample().getObject(1)->translation = Vector3(200.0, 200.0, -20.0);
    return true;
  };
  dialog.onCommand(kLayerCreateOrModify);
  const auto rows = dialog.rows();
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const Layer_dlg::Row& r) { return r.name == name; });
  ASSERT_NE(row, rows.end());
  // The composition set before Create or Modify survives on the region with the same name.
  EXPECT_EQ(sample.findRegion(row->regionId)->compositionText, "Si");
}

TEST_F(Layers, WizardButtonsSetTheModeAndDoneLeavesIt) {
  struct Case {
    int command;
    int mode;
  };
  for (const Case& c : {Case{kLayerNext, 1}, Case{kLayerFinish, 3}, Case{kLayerCancel, 4}, Case{kLayerDone, 2}}) {
    // Reset before each command so every case starts inside the wizard.
    wizardMode = 2;
    EXPECT_TRUE(dialog.isWizard());
    EXPECT_TRUE(dialog.onCommand(c.command));
    EXPECT_EQ(wizardMode, c.mode);
  }
  // wizardMode ends at 2 after Done; Merge answers false, leaving the page open.
  EXPECT_FALSE(dialog.onCommand(kLayerMerge));
}

TEST_F(Layers, AnObjectARunWouldRefuseKeepsTheDialogOpenButCancelLeaves) {
  auto* sphere = new Sphere();
  sphere->radius = -1.0;  // read from a file: the editors never let it in
  sample.addObject(sphere);
  wizardMode = 2;
  // Each of the three leaving buttons runs the check, shows one message and leaves the mode at 2.
  for (int command : {kLayerDone, kLayerNext, kLayerFinish}) {
    SCOPED_TRACE(command);
    host.messages.clear();
    EXPECT_FALSE(dialog.onCommand(command));
    EXPECT_EQ(wizardMode, 2);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, "Invalid radius of the sample object Sphere_0: -1 nm (allowed above 0 up to 1000000000 nm)");
  }
  // Cancel skips the check and leaves with mode 4.
  EXPECT_TRUE(dialog.onCommand(kLayerCancel));
  EXPECT_EQ(wizardMode, 4);
  sphere->radius = 3.0;
  // With a valid radius the same Done passes.
  EXPECT_TRUE(dialog.onCommand(kLayerDone));
}

// Leaving without a change reports nothing changed, whichever way out; Escape and
// the close box cancel: in the wizard as its Cancel, outside it by asking before the
// changes go, with Done's check when they are kept.
TEST_F(Layers, EscapeCancelsAndOnlyAChangeCounts) {
  boxes(3);
  const size_t regions = sample.getRegionCount();
  {
    // Built in its own scope so it is gone before the cases below build theirs on the same sample.
    Layer_dlg untouched(&wizardMode, &simulator, sample, options, &camera, library, host);
    EXPECT_TRUE(untouched.onCommand(kLayerDone));
    EXPECT_EQ(untouched.result(), 1);
    EXPECT_TRUE(untouched.onClose());
    EXPECT_EQ(untouched.result(), 1);
    EXPECT_TRUE(host.questions.empty());
  }
  // keep is the scripted answer to the keep-changes question; result 0 follows a kept change, 1 a
  // dropped one.
  const struct {
    const char* name;
    bool keep;
    size_t regionsAfter;
    int result;
  } cases[] = {
      {"changes dropped", false, regions, 1},
      {"changes kept", true, regions - 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(sample.getRegionCount(), regions);
    host.questions.clear();
    // One queued answer for the one question onClose asks.
    host.answers = {c.keep};
    Layer_dlg layers(&wizardMode, &simulator, sample, options, &camera, library, host);
    layers.setSelection({1, 2});
    // Merging rows 1 and 2 lowers the count by one, the change onClose must decide on.
    layers.onCommand(kLayerMerge);
    ASSERT_EQ(sample.getRegionCount(), regions - 1);
    EXPECT_TRUE(layers.onClose());
    EXPECT_EQ(host.questions,
              (std::vector<ScriptedHost::Message>{{"Keep the changes made to the layers?", "Edit Layers"}}));
    EXPECT_EQ(sample.getRegionCount(), c.regionsAfter);
    EXPECT_EQ(layers.result(), c.result);
    if (c.keep) {
      // Put back for the next case.
      layers.setSelection({1});
      layers.onCommand(kLayerUnmerge);
    }
  }

  // Kept changes pass Done's check first: refused, the dialog stays open.
  auto* sphere = new Sphere();
  sphere->radius = 5.0;
  sample.addObject(sphere);
  Layer_dlg refusing(&wizardMode, &simulator, sample, options, &camera, library, host);
  refusing.setSelection({1, 2});
  refusing.onCommand(kLayerMerge);
  // The radius goes bad only after the merge, so keeping the changes runs into Done's check.
  sphere->radius = -1.0;
  host.messages.clear();
  host.answers = {true};
  EXPECT_FALSE(refusing.onClose());
  EXPECT_EQ(host.messages.size(), 1u);

  // In the wizard, the wizard's Cancel, without a question.
  host.questions.clear();
  // Mode 1 counts as a wizard page.
  wizardMode = 1;
  Layer_dlg page(&wizardMode, &simulator, sample, options, &camera, library, host);
  EXPECT_TRUE(page.onClose());
  EXPECT_EQ(wizardMode, 4);
  EXPECT_TRUE(host.questions.empty());
}

TEST_F(Layers, SaveAsksForAPathFirstAndWritesOnlySam) {
  boxes(1);
  // The scripted path has no extension; saving adds .sam.
  host.files = {folder.file("layers")};
  dialog.onCommand(kLayerSave);
  // One entry in fileDefaults means one file dialog was shown.
  ASSERT_EQ(host.fileDefaults.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(folder.file("layers.sam")));
  EXPECT_EQ(dialog.samplePath, folder.file("layers.sam"));
  dialog.onCommand(kLayerSave);  // to the chosen path, no dialog
  EXPECT_EQ(host.fileDefaults.size(), 1u);

  // An upper-case .SAM is refused: the check is on the exact lower-case ending.
  host.files = {folder.file("caps.SAM")};
  dialog.onCommand(kLayerSaveAs);
  dialog.onCommand(kLayerSave);
  EXPECT_FALSE(std::filesystem::exists(folder.file("caps.SAM")));
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[1],
            ScriptedHost::Message("Nothing was saved: a sample file name must end in .sam", "Save Sample Error!"));
  // Cancelled with no path yet: nothing.
  Layer_dlg fresh(&wizardMode, &simulator, sample, options, &camera, library, host);
  fresh.onCommand(kLayerSave);
  EXPECT_EQ(fresh.samplePath, "Untitled");
}

TEST_F(Layers, ClicksHighlightAndCompositionNeedsARow) {
  boxes(1);
  dialog.onListClick(1, 0);
  EXPECT_EQ(preview.highlighted, dialog.rows()[1].regionId);
  const int repaints = preview.repaints;
  // A click off the rows clears the highlight to -1 without a repaint.
  dialog.onListClick(-1, 0);
  EXPECT_EQ(preview.highlighted, -1);
  EXPECT_EQ(preview.repaints, repaints);

  dialog.openComposition(-1);
  EXPECT_EQ(host.messages, (std::vector<ScriptedHost::Message>{{"No Selected Layer", "Layer Composition Error"}}));
  int runs = 0;
  // The scripted composition dialog counts its runs and returns true.
  host.composition = [&](Element_Composition_Dlg&) { return ++runs > 0; };
  dialog.openComposition(0);
  EXPECT_EQ(runs, 1);
}

TEST(LayerImages, ColourInsideABlackBorder) {
  // regionImage returns 16 by 16 RGB bytes, row by row. Border pixels are black, and the inside is
  // the colour times 255 rounded down, so 0.5 gives 127.
  const auto pixels = Layer_dlg::regionImage({1.0, 0.5, 0.0});
  ASSERT_EQ(pixels.size(), 16u * 16u * 3u);
  auto at = [&](int x, int y, int c) { return pixels[(y * 16 + x) * 3 + c]; };
  EXPECT_EQ(at(0, 0, 0), 0);
  // (15, 7) is on the right border.
  EXPECT_EQ(at(15, 7, 0), 0);
  EXPECT_EQ(at(7, 7, 0), 255);
  EXPECT_EQ(at(7, 7, 1), 127);
  EXPECT_EQ(at(7, 7, 2), 0);
}
