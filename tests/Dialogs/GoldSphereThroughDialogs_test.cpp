// A user's path through the dialogs: the layer dialog, "Create or Modify" with a
// substrate and a sphere edited in its dialog, the two compositions, Save As. The
// ".sam" read back must hold the regions and triangles of the example tool's gold
// sphere on silicon.
#include <gtest/gtest.h>

#include <filesystem>

#include "Dialogs/Layer_dlg.h"
#include "Dialogs/SampleDialogFakes.h"
#include "Options/ViewTransform.h"
#include "Options/simulation_options.h"
#include "Models/Region_Library.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/quivex_simulator_rw.h"
#include "support/RecordingUI.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

// Runs at static initialisation, so the test program directory is set before the test body runs.
const std::string& kProgramDir = useTestProgramDirectory();

// Reads a ".sam" or ".sim" through the reader built on a factory for this simulator, and returns
// the sample it filled.
quivex_sample load(quivex_simulator& simulator, const std::string& path) {
  SimulatorFactory<quivex_simulator> factory(simulator);
  quivex_simulator_rw reader(factory);
  quivex_sample sample;
  reader.loadSampleFile(path, sample);
  return sample;
}

// Triangles come in the tree's display order, and the comparison at the end relies on both samples
// giving the same order.
std::vector<const CTriangle*> trianglesOf(const quivex_sample& sample) {
  std::vector<const CTriangle*> list;
  sample.tree->getTrianglesForDisplay(list);
  return list;
}

}  // namespace

TEST(GoldSphereThroughDialogs, SavedSampleMatchesTheExampleTool) {
  RecordingUI ui;
  quivex_simulator simulator(&ui, false);
  quivex_sample sample;
  simulation_options options;
  ViewTransform camera;
  TempDir folder;
  Region_Library library(folder.file("UserLayers.txt"));
  ScriptedHost host;
  // The wizard mode starts at 1 and is expected to still be 1 after "Next".
  int wizardMode = 1;
  Layer_dlg layers(&wizardMode, &simulator, sample, options, &camera, library, host);

  // Scripts the "Create or Modify" dialog: the substrate on and 20000 in size, one sphere added,
  // object 0 selected and edited through the editor callback.
  host.createSample = [&](CreateSampleDlg& create) {
    create.onUseSubstrateChanged(1);
    create.onSubstrateSizeChanged(20000.0);
    create.onCommand(kCmdAddSphere);
    create.setSelection({0});
    host.editor = [&](SampleObjectEditor& editor) {
      editor.setText(kControlRadius, "50");
      // kControlTranslationX + 2 is the third translation control; the sphere gets radius 50 and
      // -51 there.
      editor.setText(kControlTranslationX + 2, "-51");
      return editor.onOK(host);
    };
    create.onCommand(kCmdModify);
    return true;  // "Generate Mesh"
  };
  layers.onCommand(kLayerCreateOrModify);

  // Finds the layer row by region name, scripts its composition dialog to take the formula, and
  // opens it by the row's index.
  auto compose = [&](const std::string& regionName, const std::string& formula) {
    const auto rows = layers.rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == regionName; });
    ASSERT_NE(row, rows.end()) << regionName;
    host.composition = [&](Element_Composition_Dlg& dialog) {
      dialog.controls.formula = formula;
      dialog.onFormulaChanged();
      return dialog.onOK();
    };
    layers.openComposition(static_cast<int>(row - rows.begin()));
  };
  compose("Substrate Inside", "Si");
  compose("Sphere_0 Inside", "Au");

  // Save As gets "gold" as its answer; the sample is read back from "gold.sam", so the extension
  // is added.
  host.files = {folder.file("gold")};
  layers.onCommand(kLayerSaveAs);
  // gtest streams host.messages[0] only when the expectation fails, that is, when a message
  // exists.
  EXPECT_TRUE(host.messages.empty()) << host.messages[0].first;
  EXPECT_TRUE(layers.onCommand(kLayerNext));
  EXPECT_EQ(wizardMode, 1);

  const quivex_sample saved = load(simulator, folder.file("gold.sam"));
  const quivex_sample example = load(simulator, std::string(QUIVEX_TEST_EXAMPLES_DIR) + "/gold_sphere_linescan.sim");

  // Regions are compared in index order: name, composition text, density, and each element's
  // symbol and FWt.
  ASSERT_EQ(saved.getRegionCount(), example.getRegionCount());
  for (size_t i = 0; i < saved.getRegionCount(); ++i) {
    const Region_Info& a = saved.getRegion(i);
    const Region_Info& b = example.getRegion(i);
    SCOPED_TRACE(b.name);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.compositionText, b.compositionText);
    EXPECT_DOUBLE_EQ(a.density, b.density);
    ASSERT_EQ(a.elements.size(), b.elements.size());
    for (size_t k = 0; k < a.elements.size(); ++k) {
      EXPECT_EQ(a.elements[k]->symbolText(), b.elements[k]->symbolText());
      EXPECT_DOUBLE_EQ(a.elements[k]->FWt, b.elements[k]->FWt);
    }
  }
  EXPECT_EQ(saved.objects.size(), example.objects.size());
  EXPECT_EQ(saved.hasSubstrate, example.hasSubstrate);
  const auto ours = trianglesOf(saved);
  const auto theirs = trianglesOf(example);
  // The triangle lists must match in count, vertices and region pair, one by one; ASSERT_GT rules
  // out two empty lists passing.
  ASSERT_EQ(ours.size(), theirs.size());
  ASSERT_GT(ours.size(), 0u);
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(ours[i]->p0, theirs[i]->p0) << i;
    ASSERT_EQ(ours[i]->p1, theirs[i]->p1) << i;
    ASSERT_EQ(ours[i]->p2, theirs[i]->p2) << i;
    ASSERT_EQ(ours[i]->regionIdA, theirs[i]->regionIdA) << i;
    ASSERT_EQ(ours[i]->regionIdB, theirs[i]->regionIdB) << i;
  }
}
