// The create-sample dialog on a working sample: adding and naming, the delete
// rule, duplicate, translate, modify routing and the memory an edit would take, the
// ".sam" files and the configured menus.
#include <gtest/gtest.h>

#include <functional>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Dialogs/CreateSampleDlg.h"
#include "Dialogs/SampleDialogFakes.h"
#include "Options/ViewTransform.h"
#include "Options/simulation_options.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/MeshObject.h"
#include "SampleObjects/Plane.h"
#include "SampleObjects/Sphere.h"
#include "Sample/OctTree.h"
#include "SampleObjects/SampleObjectSpheric.h"
#include "Simulation/quivex_simulator.h"
#include "support/MemoryCeiling.h"
#include "support/RecordingUI.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

// Initialised during static initialisation, so the test program directory is set up before any
// test runs; the reference itself is not read below.
const std::string& kProgramDir = useTestProgramDirectory();

// Each test gets a fresh simulator, sample, host, preview, dialog and temporary folder. Members
// are built in declaration order, so camera, simulator, sample, options and host already exist
// when the dialog is constructed from them. The preview is attached in the constructor body.
struct CreateSample : testing::Test {
  CreateSample() { dialog.setPreview(&preview); }
  // Sends the same command `times` times, as repeated tool bar clicks would.
  void add(int command, int times = 1) {
    for (int i = 0; i < times; ++i) dialog.onCommand(command);
  }
  RecordingUI ui;
  quivex_simulator simulator{&ui, false};
  quivex_sample sample;
  simulation_options options;
  ViewTransform camera;
  ScriptedHost host;
  FakePreview preview;
  CreateSampleDlg dialog{&camera, &simulator, sample, &options, host};
  TempDir folder;
};

}  // namespace

// Each type counts its own free suffixes, so two boxes become Box_0 and Box_1 next to Plane_0. A
// plane takes substrateSize for x and y and 1 for z. A box defaults to scale 10 and colour x 1, y
// 0.
TEST_F(CreateSample, NewObjectsTakeFreeNamesAndIdsAndTheirDefaults) {
  dialog.substrateSize = 1000.0;
  add(kCmdAddPlane);
  add(kCmdAddBox, 2);
  add(kCmdAddTruncatedPyramid);
  add(kCmdAddCylinder);
  EXPECT_EQ(dialog.rowNames(),
            (std::vector<std::string>{"Plane_0", "Box_0", "Box_1", "TruncatedPyramid_0", "Cylindre_0"}));
  const SampleObject& plane = *sample.getObject(0);
  EXPECT_EQ(plane.scale.x, 1000.0);
  EXPECT_EQ(plane.scale.y, 1000.0);
  EXPECT_EQ(plane.scale.z, 1.0);
  const SampleObject& box = *sample.getObject(1);
  EXPECT_EQ(box.scale.x, 10.0);
  EXPECT_EQ(box.color.x, 1.0);
  EXPECT_EQ(box.color.y, 0.0);
  EXPECT_GT(preview.repaints, 0);
}

TEST_F(CreateSample, DeleteSelectsTheRowBeforeTheGapOrNothing) {
  struct Case {
    std::vector<int> selected;
    std::vector<int> after;
    std::vector<std::string> left;
  };
  // Each case starts from seven boxes. Deleting {2, 5} leaves Box_4, the row above the last
  // deleted one, selected at its new index 3. {6} selects Box_5. {0, 1} leaves nothing selected.
  // An empty selection deletes nothing.
  for (const Case& c : {Case{{2, 5}, {3}, {"Box_0", "Box_1", "Box_3", "Box_4", "Box_6"}},
                        Case{{0, 1}, {}, {"Box_2", "Box_3", "Box_4", "Box_5", "Box_6"}},
                        Case{{6}, {5}, {"Box_0", "Box_1", "Box_2", "Box_3", "Box_4", "Box_5"}},
                        Case{{}, {}, {"Box_0", "Box_1", "Box_2", "Box_3", "Box_4", "Box_5", "Box_6"}}}) {
    SCOPED_TRACE(testing::PrintToString(c.selected));
    dialog.onCommand(kCmdDeleteAll);
    add(kCmdAddBox, 7);
    dialog.setSelection(c.selected);
    dialog.onCommand(kCmdDelete);
    EXPECT_EQ(dialog.selection(), c.after);
    EXPECT_EQ(dialog.rowNames(), c.left);
  }
}

// Copies are appended in selection order under the next free names (Sphere_1 after Sphere_0, Box_1
// after Box_0). They keep their source's radius and translation, so each copy sits on its source,
// and the selection is cleared.
TEST_F(CreateSample, DuplicateCoincidesWithItsSourceUnderTheNextFreeName) {
  add(kCmdAddSphere);
  add(kCmdAddBox);
  sample.getObject(0)->translation = Vector3(1.0, 2.0, -3.0);
  static_cast<Sphere*>(sample.getObject(0))->radius = 42.0;
  dialog.setSelection({0, 1});
  dialog.onCommand(kCmdDuplicate);
  EXPECT_EQ(dialog.rowNames(), (std::vector<std::string>{"Sphere_0", "Box_0", "Sphere_1", "Box_1"}));
  const auto& copy = static_cast<const Sphere&>(*sample.getObject(2));
  EXPECT_EQ(copy.radius, 42.0);
  EXPECT_EQ(copy.translation.z, -3.0);
  EXPECT_TRUE(dialog.selection().empty());
}

// The host's translation is added to each selected object: row 0 gets z 5, row 2 gets y -2, and
// row 1 stays at 0. The selection survives, and onCommand returns false.
TEST_F(CreateSample, TranslateMovesOnlyTheSelectedObjectsAndAsksForNoRefresh) {
  add(kCmdAddBox, 3);
  dialog.setSelection({0, 2});
  host.translation = Vector3(1.0, -2.0, 5.0);
  EXPECT_FALSE(dialog.onCommand(kCmdTranslate));
  EXPECT_EQ(sample.getObject(0)->translation.z, 5.0);
  EXPECT_EQ(sample.getObject(1)->translation.z, 0.0);
  EXPECT_EQ(sample.getObject(2)->translation.y, -2.0);
  EXPECT_EQ(dialog.selection(), (std::vector<int>{0, 2}));
  host.translateOk = false;
  // With translateOk false the host cancels, so row 0 keeps z 5 instead of reaching 10.
  dialog.onCommand(kCmdTranslate);
  EXPECT_EQ(sample.getObject(0)->translation.z, 5.0);
}

// The mesh is added directly, as row 1. Only the three shapes open an editor, so three dialog ids
// are recorded in row order. The editor appends "!" to each name and confirms, so Plane_0 becomes
// Plane_0! while Mesh_0 keeps its name.
TEST_F(CreateSample, ModifyOpensTheEditorOfEachSelectedShapeAndSkipsMeshes) {
  dialog.substrateSize = 1000.0;  // a plane of no size is refused
  add(kCmdAddPlane);
  sample.addObject(new MeshObject());
  add(kCmdAddSphere);
  add(kCmdAddRoundedCube);
  dialog.setSelection({0, 1, 2, 3});
  host.editor = [this](SampleObjectEditor& editor) {
    editor.setText(kControlName, editor.text(kControlName) + "!");
    return editor.onOK(host);
  };
  dialog.onCommand(kCmdModify);
  EXPECT_EQ(host.editorDialogs, (std::vector<int>{200, 204, 205}));
  EXPECT_EQ(dialog.rowNames()[0], "Plane_0!");
  EXPECT_EQ(dialog.rowNames()[1], "Mesh_0");
}

// An edit is judged with the rest of the sample, from the counts, and only when it adds
// triangles: a name or a place is never refused for a sample already too large.
TEST_F(CreateSample, AnEditWhoseSampleWouldNotFitInMemoryIsRefusedWithTheCursorInDivisions) {
  add(kCmdAddSphere);
  add(kCmdAddCone);
  auto* cone = static_cast<SampleObjectSpheric*>(sample.getObject(1));
  // Traced cases against the cone's 2 000 000 triangles. At 1100 divisions the sphere alone needs
  // 19 351 200 triangles, over 3 000 000. At 300 it needs 1 437 600, and with the cone that makes
  // 3 437 600, also over. At 200 it fits. Renaming the cone is taken although 2 000 000 already
  // exceeds 1 000 000, because no triangles are added. Raising the cone to 1000001 gives 2 000 002
  // triangles, which is refused.
  cone->divisionsTheta = cone->divisionsPhi = 1000000;  // 2 000 000 triangles
  struct Case {
    uint64_t fitting;  // triangles that fit in the memory left
    int row;
    int id;
    const char* text;
    uint64_t triangles;  // the object's as edited; 0: taken
  };
  const Case cases[] = {
      {3000000, 0, kControlDivisions, "1100", 19351200},  // alone too many
      {3000000, 0, kControlDivisions, "300", 1437600},    // too many beside the cone
      {3000000, 0, kControlDivisions, "200", 0},
      {1000000, 1, kControlName, "Cone", 0},              // the sample is over already
      {1000000, 1, kControlDivisions, "1000001", 2000002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << " " << c.text);
    // Limits the memory left to what OctTree estimates for `fitting` triangles, for this case
    // only.
    const MemoryCeiling ceiling(OctTree::estimatedBytes(c.fitting));
    SampleObject* object = sample.getObject(c.row);
    // The refusal is expected to count the other objects plus the edited object's new count. So
    // the object's current triangles are subtracted from the sample's total here.
    const uint64_t rest = sample.plannedTriangleCount() - object->plannedTriangleCount();
    std::ostringstream was;
    // Snapshot of the object's written form. A refused edit must leave it byte for byte the same.
    object->write(was);
    int refused = -1;
    host.messages.clear();
    host.editor = [&](SampleObjectEditor& editor) {
      editor.setText(c.id, c.text);
      const bool taken = editor.onOK(host);
      refused = editor.refusedField();
      return taken;
    };
    dialog.setSelection({c.row});
    dialog.onCommand(kCmdModify);
    // A triangle count of 0 marks an edit that is accepted, which must show no message.
    if (c.triangles == 0) {
      EXPECT_TRUE(host.messages.empty());
      continue;
    }
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, OctTree::memoryRefusal(rest + c.triangles));
    EXPECT_EQ(refused, kControlDivisions);
    std::ostringstream kept;
    object->write(kept);
    EXPECT_EQ(kept.str(), was.str());
  }
}

TEST_F(CreateSample, SaveGeneratesRegionsButWritesOnlyASamExtension) {
  add(kCmdAddBox);
  struct Case {
    const char* typed;
    const char* written;  // empty: nothing
  };
  // Every case generates regions first, even when the name is then refused. The extension check is
  // case-sensitive: "x.SAM" is refused like "x.txt". A bare "x" gets ".sam" appended, and "y.sam"
  // is written as typed. A refusal shows one error and leaves no file.
  for (const Case& c : {Case{"x.txt", ""}, Case{"x.SAM", ""}, Case{"x", "x.sam"}, Case{"y.sam", "y.sam"}}) {
    SCOPED_TRACE(c.typed);
    sample.regions.clear();
    host.messages.clear();
    host.files = {folder.file(c.typed)};
    dialog.onCommand(kCmdSaveSample);
    EXPECT_GT(sample.getRegionCount(), 0u);
    if (std::string(c.written).empty()) {
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0],
                ScriptedHost::Message("Nothing was saved: a sample file name must end in .sam", "Save Sample Error!"));
      EXPECT_FALSE(std::filesystem::exists(folder.file(c.typed)));
    } else {
      EXPECT_TRUE(host.messages.empty());
      EXPECT_TRUE(std::filesystem::exists(folder.file(c.written)));
    }
  }
  // The file prompt was offered ".sam" as its default extension.
  EXPECT_EQ(host.fileDefaults.back(), ".sam");
}

TEST_F(CreateSample, OpenReplacesTheSampleOnlyWhenTheFileReads) {
  add(kCmdAddSphere);
  host.files = {folder.file("one.sam")};
  dialog.onCommand(kCmdSaveSample);
  // The saved file holds one sphere; the sample now has three rows.
  add(kCmdAddBox, 2);

  folder.write("broken.sam", "not a sample");
  host.messages.clear();
  host.files = {folder.file("broken.sam")};
  // A file that fails to read reports an "Open Sample Error!" and keeps the current three rows.
  // The good file then replaces them with its single sphere.
  dialog.onCommand(kCmdOpenSample);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].second, "Open Sample Error!");
  EXPECT_EQ(dialog.rowNames().size(), 3u);

  host.files = {folder.file("one.sam")};
  dialog.onCommand(kCmdOpenSample);
  EXPECT_EQ(dialog.rowNames(), (std::vector<std::string>{"Sphere_0"}));
}

TEST_F(CreateSample, ImportRefusesHeightMapsAndIgnoresOtherExtensions) {
  add(kCmdAddBox);
  // The two imports receive the two files in turn. The upper-case ".JPG" still counts as a height
  // map and gets the one refusal message. The ".txt" file is ignored without a message. Both
  // prompts default to ".3ds".
  host.files = {folder.file("relief.JPG"), folder.file("notes.txt")};
  dialog.onCommand(kCmdImport);
  dialog.onCommand(kCmdImport);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, "ImportHeightMap is not implemented");
  EXPECT_EQ(dialog.rowNames().size(), 1u);
  EXPECT_EQ(host.fileDefaults, (std::vector<std::string>{".3ds", ".3ds"}));
}

TEST_F(CreateSample, SubstrateSwitchesAndWireFrameReachSampleAndPreview) {
  dialog.onUseSubstrateChanged(1);
  dialog.onSubstrateSizeChanged(2500.0);
  dialog.onWireFrameChanged(1);
  EXPECT_EQ(sample.hasSubstrate, 1);
  EXPECT_EQ(sample.substrate.scale.z, 2500.0);
  EXPECT_EQ(preview.wire, 1);
}

// Each step must reframe the preview exactly once or not at all. Growth, substrate changes and a
// new sample reframe; wire frame and duplicate do not.
TEST_F(CreateSample, TheSampleIsBroughtIntoViewWhenItGrowsOrItsSubstrateChanges) {
  struct Step {
    const char* name;
    std::function<void()> act;
    bool frames;
  };
  const Step steps[] = {
      {"substrate ticked", [&] { dialog.onUseSubstrateChanged(1); }, true},
      {"substrate size", [&] { dialog.onSubstrateSizeChanged(2500.0); }, true},
      {"sphere added", [&] { add(kCmdAddSphere); }, true},
      {"box added", [&] { add(kCmdAddBox); }, true},
      {"wire frame", [&] { dialog.onWireFrameChanged(1); }, false},
      {"duplicate", [&] { add(kCmdDuplicate); }, false},  // the view the user chose stays
      {"new sample", [&] { add(kCmdNewSample); }, true},
  };
  for (const Step& step : steps) {
    const int before = preview.framings;
    step.act();
    EXPECT_EQ(preview.framings - before, step.frames ? 1 : 0) << step.name;
  }
}

TEST(CreateSampleMenus, ConfiguredSwitchesRemoveImportAndTheSubstrateTools) {
  const std::vector<int> removed = {
      kCmdImport, kCmdPlaceOver, kCmdPlaceUnder, kCmdMergeWithSubstrate, kCmdCutOutOfSubstrate, kCmdInsertInSubstrate};
  // The menu has three popups, the third titled "&Edit". No popup contains a removed command, and
  // the truncated pyramid appears only in the tool bar list.
  const auto menu = CreateSampleDlg::menu();
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_STREQ(menu[2].title, "&Edit");
  for (const SampleMenuPopup& popup : menu)
    for (int id : popup.items) {
      EXPECT_EQ(std::count(removed.begin(), removed.end(), id), 0) << id;
      EXPECT_NE(id, kCmdAddTruncatedPyramid);  // tool bar only
    }
  EXPECT_EQ(
      CreateSampleDlg::toolBar(),
      (std::vector<int>{kCmdAddPlane, kCmdAddBox, kCmdAddTruncatedPyramid, kCmdAddSphere, kCmdAddCylinder, kCmdAddCone,
                        kCmdAddRoundedCube, 0, kCmdModify, 0, kCmdDuplicate, kCmdDelete, kCmdDeleteAll}));
  EXPECT_STREQ(CreateSampleDlg::findCommand(kCmdAddPlane)->tooltip, "Create a new plane");
}

// acceptSample reports the first invalid object. It selects that object's row and marks the object
// list as refused. The radius -200 names Sphere_1 and the allowed range in nanometres.
TEST_F(CreateSample, GenerateRefusesWhatARunWouldRefuseAndPointsAtIt) {
  add(kCmdAddSphere, 2);
  static_cast<Sphere&>(*sample.getObject(1)).radius = -200.0;  // as a sample file may hold
  EXPECT_FALSE(dialog.acceptSample());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0],
            ScriptedHost::Message("Invalid radius of the sample object Sphere_1: -200 nm (allowed above 0 up to 1000000000 nm)", "Error"));
  EXPECT_EQ(dialog.selection(), std::vector<int>{1});
  EXPECT_EQ(dialog.refusedControl(), kControlObjectList);

  static_cast<Sphere&>(*sample.getObject(1)).radius = 5.0;
  // A substrate in use with size 0 is refused under the name Substrate, and the substrate size
  // control is marked as refused.
  dialog.onUseSubstrateChanged(1);
  dialog.onSubstrateSizeChanged(0.0);
  EXPECT_FALSE(dialog.acceptSample());
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[1].first, "Invalid size x of the sample object Substrate: 0 nm (allowed above 0 up to 1000000000 nm)");
  EXPECT_EQ(dialog.refusedControl(), kControlSubstrateSize);

  dialog.onUseSubstrateChanged(0);  // an unused substrate's size does not matter
  EXPECT_TRUE(dialog.acceptSample());
  EXPECT_EQ(host.messages.size(), 2u);
}

// Exit (Escape, the close box) ends at once while nothing changed; after a change it
// asks, No ends as Exit (the caller drops the working copy), Yes as "Generate
// Sample", whose check may keep the dialog open.
TEST_F(CreateSample, ExitAsksBeforeDroppingChangesOnly) {
  using Answer = CreateSampleDlg::ExitAnswer;
  using Act = std::function<void(CreateSampleDlg&, quivex_sample&, ScriptedHost&)>;
  // `changes` is what changed() must report after `act`. It also decides whether onExit asks
  // before ending.
  struct Case {
    const char* name;
    Act act;
    bool changes;
  };
  // Selects `rows` (row 0 by default) and then sends the command, so edits hit the working
  // sample's one sphere.
  const auto command = [](int id, std::vector<int> rows = {0}) -> Act {
    return [id, rows](CreateSampleDlg& d, quivex_sample&, ScriptedHost&) {
      d.setSelection(rows);
      d.onCommand(id);
    };
  };
  // Runs setUp on the host before the act, for example to make the editor or the translation
  // cancel.
  const auto after = [](std::function<void(ScriptedHost&)> setUp, Act act) -> Act {
    return [setUp, act](CreateSampleDlg& d, quivex_sample& s, ScriptedHost& h) {
      setUp(h);
      act(d, s, h);
    };
  };
  // A command that leaves the sample as it was counts as no change. This covers a cancelled editor
  // or translation, a delete with nothing selected, a substrate value set to its current value,
  // and the wire frame.
  const Case cases[] = {
      {"nothing", [](CreateSampleDlg&, quivex_sample&, ScriptedHost&) {}, false},
      {"wire frame", [](CreateSampleDlg& d, quivex_sample&, ScriptedHost&) { d.onWireFrameChanged(1); }, false},
      {"object added", command(kCmdAddBox), true},
      {"object modified", command(kCmdModify), true},
      {"editor cancelled",
       after([](ScriptedHost& h) { h.editor = [](SampleObjectEditor&) { return false; }; }, command(kCmdModify)),
       false},
      {"object deleted", command(kCmdDelete), true},
      {"delete without a selection", command(kCmdDelete, {}), false},
      {"object duplicated", command(kCmdDuplicate), true},
      {"object translated", command(kCmdTranslate), true},
      {"translation cancelled", after([](ScriptedHost& h) { h.translateOk = false; }, command(kCmdTranslate)), false},
      {"all deleted", command(kCmdDeleteAll), true},
      {"substrate switched",
       [](CreateSampleDlg& d, quivex_sample& s, ScriptedHost&) { d.onUseSubstrateChanged(!s.hasSubstrate); }, true},
      {"substrate switch left as it was",
       [](CreateSampleDlg& d, quivex_sample& s, ScriptedHost&) { d.onUseSubstrateChanged(s.hasSubstrate); }, false},
      {"substrate size typed",
       [](CreateSampleDlg& d, quivex_sample&, ScriptedHost&) { d.onSubstrateSizeChanged(2500.0); }, true},
      {"substrate size left as it was",
       [](CreateSampleDlg& d, quivex_sample& s, ScriptedHost&) { d.onSubstrateSizeChanged(s.substrate.scale.x); },
       false},
  };
  for (const Case& c : cases) {
    // Each case runs twice on its own working sample and host. The single queued answer is No
    // (false), then Yes (true).
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (keep ? ", kept" : ", dropped"));
      quivex_sample working;
      working.substrate.scale = Vector3(1000.0, 1000.0, 1000.0);
      working.addObject(new Sphere());
      ScriptedHost asked;
      asked.editor = [&asked](SampleObjectEditor& editor) {
        // Radius 40 differs from a new sphere's default, so a confirmed modify really changes the
        // sample.
        editor.setText(kControlRadius, "40");
        return editor.onOK(asked);
      };
      asked.translation = Vector3(0.0, 0.0, 5.0);
      asked.answers = {keep};
      CreateSampleDlg exiting(&camera, &simulator, working, &options, asked);
      c.act(exiting, working, asked);
      EXPECT_EQ(exiting.changed(), c.changes);
      const Answer answer = exiting.onExit();
      // Without changes, onExit ends as Drop and asks no question.
      if (!c.changes) {
        EXPECT_EQ(answer, Answer::Drop);
        EXPECT_TRUE(asked.questions.empty());
        continue;
      }
      EXPECT_EQ(asked.questions,
                (std::vector<ScriptedHost::Message>{{"Keep the changes made to the sample?", "Create Sample"}}));
      // With changes there is exactly one question; Yes maps to Keep and No to Drop.
      EXPECT_EQ(answer, keep ? Answer::Keep : Answer::Drop);
    }
  }

  // Kept changes pass the check of "Generate Sample": refused, the dialog stays open
  // on the refused object.
  add(kCmdAddSphere, 2);
  // Answering Yes runs the Generate Sample check. The radius -200 is refused, so onExit returns
  // Stay, shows one message and selects row 1.
  static_cast<Sphere&>(*sample.getObject(1)).radius = -200.0;
  host.answers = {true};
  EXPECT_EQ(dialog.onExit(), Answer::Stay);
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(dialog.selection(), std::vector<int>{1});
}

// A substrate size that is not a number is refused naming the field, which is to take
// the focus back; the sample keeps its size.
TEST_F(CreateSample, ASubstrateSizeThatIsNoNumberIsNamedAndRefused) {
  sample.substrate.scale = Vector3(1000.0, 1000.0, 1000.0);
  // "abc", "nan", an empty text and "1e999" (beyond the range of a double) are all refused with
  // the same named message. Each marks the size control and keeps the size at 1000.
  for (const char* text : {"abc", "nan", "", "1e999"}) {
    SCOPED_TRACE(text);
    host.messages.clear();
    EXPECT_FALSE(dialog.onSubstrateSizeText(text));
    EXPECT_EQ(host.messages,
              (std::vector<ScriptedHost::Message>{{"Substrate size (nm): Please enter a number.", "Error"}}));
    EXPECT_EQ(dialog.refusedControl(), kControlSubstrateSize);
    EXPECT_EQ(sample.substrate.scale.x, 1000.0);
  }
  // Spaces around the number are accepted; the size becomes 2500, and the refused control goes
  // back to 0.
  EXPECT_TRUE(dialog.onSubstrateSizeText(" 2500 "));
  EXPECT_EQ(sample.substrate.scale.z, 2500.0);
  EXPECT_EQ(dialog.refusedControl(), 0);
}
