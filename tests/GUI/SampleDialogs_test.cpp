// The sample dialogs as windows: a gold sphere on silicon built through the layer,
// create-sample, sphere and composition windows by posted events, with the toolbox
// taking a click while its host runs; and an object editor's OK and refusal.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>

#include "Wx/Dialogs/WxCompositionDialog.h"
#include "Wx/Dialogs/WxCreateSampleDialog.h"
#include "Wx/Dialogs/WxLayerDialog.h"
#include "Wx/Dialogs/WxSampleEditDialogs.h"
#include "Wx/Dialogs/WxSamplePreviewSlot.h"
#include "Wx/Dialogs/WxSampleToolbox.h"
#include "Options/ViewTransform.h"
#include "Options/simulation_options.h"
#include "Models/Region_Library.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/Plane.h"
#include "SampleObjects/RoundRec.h"
#include "SampleObjects/Sphere.h"
#include "SampleObjects/TruncatedPyramid.h"
#include "Simulation/quivex_simulator.h"
#include "support/LayerDialogInputs.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

// Initialized at static-initialization time, so useTestProgramDirectory runs before any test in
// this file does.
const std::string& kProgramDir = useTestProgramDirectory();

// Steps run in order from a timer, each once its condition holds; actions only
// queue events, so no step blocks inside the timer while a dialog runs.
class Script : public wxTimer {
 public:
  using Step = std::function<bool()>;  // true once it acted
  // A step that returns false is retried on the next tick 30 ms later, so each step waits for its
  // window without blocking; at most one step runs per tick.
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) { Start(30); }
  void Notify() override {
    if (next_ < steps_.size() && steps_[next_]()) ++next_;
    // Ticks are counted even after the last step has run.
    if (++ticks_ > 600) failed = true;  // about 18 s: stop waiting
  }
  bool finished() const { return next_ == steps_.size(); }
  size_t reached() const { return next_; }
  bool failed = false;

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  int ticks_ = 0;
};

// Searches only top-level windows and returns the first shown one of type T; wxID_ANY accepts any
// id, so with two matching windows the result depends on the order of wxTopLevelWindows.
template <class T>
T* shownWindow(int id = wxID_ANY) {
  for (wxWindow* w : wxTopLevelWindows) {
    auto* t = dynamic_cast<T*>(w);
    if (t && t->IsShown() && (id == wxID_ANY || t->GetId() == id)) return t;
  }
  return nullptr;
}

// A button press: the button id, or (wxID_ANY) the window itself.
void click(wxWindow* window, int id) {
  // The ASSERT macros return from this void function on failure, so no event is queued for a
  // missing window.
  ASSERT_NE(window, nullptr);
  auto* target = id == wxID_ANY ? window : window->FindWindow(id);
  ASSERT_NE(target, nullptr) << id;
  // Heap-allocated because QueueEvent takes ownership; the press is handled later by the running
  // loop, not inside the timer callback that queued it.
  auto* event = new wxCommandEvent(wxEVT_BUTTON, target->GetId());
  event->SetEventObject(target);
  target->GetEventHandler()->QueueEvent(event);
}

struct LayerSetup : LayerDialogInputs {
  WxLayerDialog* open() {
    // wizardMode is passed by address, and the test reads it back after the dialog has ended.
    return new WxLayerDialog(nullptr, &wizardMode, &simulator, sample, options, &camera, library);
  }
};

}  // namespace

TEST(SampleDialogWindows, GoldSphereOnSiliconThroughTheWindows) {
  LayerSetup setup;
  // With mode 1 the layer window opens as a wizard page: Done hidden and Next shown, as the next
  // lines check.
  setup.wizardMode = 1;
  quivex_sample& sample = setup.sample;
  ViewTransform& camera = setup.camera;
  int& wizardMode = setup.wizardMode;
  auto* layers = setup.open();
  EXPECT_FALSE(layers->FindWindow(wxID_OK)->IsShown());  // "Done" hidden in the wizard
  EXPECT_TRUE(layers->FindWindow(kLayerNext)->IsShown());
  EXPECT_FALSE(layers->importButton()->IsShown());

  bool toolboxUsable = false;
  bool layerToolboxHidden = false;
  auto openComposition = [&](const std::string& region) {
    // The step refuses while the create-sample or composition window is shown, so it waits for the
    // previous dialog to close; region is captured by value because the outer lambda's parameter
    // is gone by the time the timer calls the step.
    return [&, region] {
      if (shownWindow<wxDialog>(WxCreateSampleDialog::kDialogId) || shownWindow<wxDialog>(WxCompositionDialog::kDialogId))
        return false;
      wxListCtrl* list = layers->list();
      // FindItem searches from the first row for that exact label and gives -1 until the mesh has
      // produced the region, in which case the step is retried.
      const long row = list->FindItem(-1, region);
      if (row < 0) return false;
      auto* event = new wxListEvent(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
      event->m_itemIndex = row;
      event->SetEventObject(list);
      list->GetEventHandler()->QueueEvent(event);
      return true;
    };
  };
  auto compose = [&](const char* formula) {
    // Only the formula pointer is captured; it points to a string literal, which lives as long as
    // the program.
    return [formula] {
      auto* dialog = shownWindow<WxCompositionDialog>();
      if (!dialog) return false;
      static_cast<wxTextCtrl*>(dialog->FindWindow(kCompositionFormula))->SetValue(formula);  // the user's typing
      click(dialog, wxID_OK);
      return true;
    };
  };
  Script script({
      [&] {
        if (!layers->IsShown()) return false;
        click(layers, kLayerCreateOrModify);
        return true;
      },
      [&] {
        auto* create = shownWindow<WxCreateSampleDialog>();
        if (!create) return false;
        // The toolbox state is recorded at this moment, while the create window is up, and checked
        // only after the whole script has run.
        toolboxUsable = create->toolbox()->IsShown() && create->toolbox()->IsEnabled();
        layerToolboxHidden = !layers->toolbox()->IsShown();
        auto* flat = create->toolbox()->FindWindow(SampleTools_dlg::Flat);
        auto* toggle = new wxCommandEvent(wxEVT_TOGGLEBUTTON, SampleTools_dlg::Flat);
        toggle->SetEventObject(flat);
        flat->GetEventHandler()->QueueEvent(toggle);
        auto* useSubstrate = static_cast<wxCheckBox*>(create->FindWindow(kControlUseSubstrate));
        // SetValue on a check box sends no event, so the checkbox event is queued by hand with the
        // new state in SetInt.
        useSubstrate->SetValue(true);
        auto* checked = new wxCommandEvent(wxEVT_CHECKBOX, kControlUseSubstrate);
        checked->SetInt(1);
        checked->SetEventObject(useSubstrate);
        useSubstrate->GetEventHandler()->QueueEvent(checked);
        auto* size = static_cast<wxTextCtrl*>(create->FindWindow(kControlSubstrateSize));
        // ChangeValue sends no text event; the queued Enter is what makes the dialog read the
        // 20000.
        size->ChangeValue("20000");
        auto* entered = new wxCommandEvent(wxEVT_TEXT_ENTER, kControlSubstrateSize);
        entered->SetEventObject(size);
        size->GetEventHandler()->QueueEvent(entered);
        // All four events are queued in this order, so the loop handles Flat, substrate, size and
        // Add Sphere in that sequence.
        click(create->commandButton(kCmdAddSphere), wxID_ANY);
        return true;
      },
      [&] {
        auto* create = shownWindow<WxCreateSampleDialog>();
        // Waits until the list holds exactly one object, the sphere just added, so that row 0 is
        // that sphere.
        if (!create || create->list()->GetCount() != 1) return false;
        create->list()->SetSelection(0);
        click(create->commandButton(kCmdModify), wxID_ANY);
        return true;
      },
      [&] {
        auto* editor = shownWindow<WxSampleObjectEditorDialog>(204);
        if (!editor) return false;
        static_cast<wxTextCtrl*>(editor->FindWindow(kControlRadius))->SetValue("50");
        // The expected sample below puts -51 in the translation's z, so this edit, two past the x
        // field, is the one that sets it.
        static_cast<wxTextCtrl*>(editor->FindWindow(kControlTranslationX + 2))->SetValue("-51");
        click(editor, wxID_OK);
        return true;
      },
      [&] {
        auto* create = shownWindow<WxCreateSampleDialog>();
        // Also waits for the object editor to close, so Generate Mesh runs on the edited sphere.
        if (!create || shownWindow<WxSampleObjectEditorDialog>()) return false;
        click(create, wxID_OK);  // "Generate Mesh"
        return true;
      },
      openComposition("Substrate Inside"),
      compose("Si"),
      openComposition("Sphere_0 Inside"),
      compose("Au"),
      [&] {
        // The last step waits until the composition window has closed and the layer window's
        // toolbox is shown again; Next then ends layers->run().
        if (shownWindow<wxDialog>(WxCompositionDialog::kDialogId) || !layers->toolbox()->IsShown()) return false;
        click(layers, kLayerNext);
        return true;
      },
  });
  layers->run();
  // Stopped before Destroy so that no step runs against a window that is being destroyed.
  script.Stop();
  layers->Destroy();
  // Checked after cleanup, so a stalled script still stops its timer and destroys the dialog
  // first; reached() tells which step never acted.
  ASSERT_TRUE(script.finished()) << "stopped before step " << script.reached();

  EXPECT_TRUE(toolboxUsable);
  EXPECT_TRUE(layerToolboxHidden);
  EXPECT_EQ(camera.projectionMode, 1);  // the toolbox's "Flat" took effect
  EXPECT_EQ(wizardMode, 1);             // "Next -->"

  // The same sample built straight through the engine.
  quivex_sample expected;
  expected.hasSubstrate = 1;
  expected.substrate.scale = Vector3(20000.0, 20000.0, 20000.0);
  auto* sphere = new Sphere();
  sphere->radius = 50.0;
  sphere->translation = Vector3(0.0, 0.0, -51.0);
  expected.addObject(sphere);
  // The window-built sample is compared with one built directly: the same regions by index and
  // name, and the same triangle count in the tree.
  ASSERT_EQ(expected.generateRegions().code, ErrorNone);
  ASSERT_EQ(sample.getRegionCount(), expected.getRegionCount());
  for (size_t i = 0; i < sample.getRegionCount(); ++i) EXPECT_EQ(sample.getRegion(i).name, expected.getRegion(i).name);
  EXPECT_EQ(sample.tree->triangleCount(), expected.tree->triangleCount());
  // Compositions are matched by region name, so the checks do not depend on which index each
  // region has.
  for (size_t i = 0; i < sample.getRegionCount(); ++i) {
    const Region_Info& region = sample.getRegion(i);
    if (region.name == "Substrate Inside") {
      EXPECT_EQ(region.compositionText, "Si");
    }
    if (region.name == "Sphere_0 Inside") {
      EXPECT_EQ(region.compositionText, "Au");
    }
  }
}

TEST(SampleDialogWindows, PlaneEditorHidesItsZSizeAndRefusesBadText) {
  Plane plane;
  plane.scale = Vector3(1000.0, 1000.0, 1.0);
  SampleObjectModifyDlg editor(plane);
  struct Host : WxSampleDialogHost {
    using WxSampleDialogHost::WxSampleDialogHost;
    std::vector<std::string> messages;
    // Collects message texts instead of showing them, so a refusal can be seen without a message
    // box blocking the loop.
    void showMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
  } host(nullptr);
  WxSampleObjectEditorDialog dialog(nullptr, editor, host);
  // The plane's z size is hidden (kControlSizeX + 2), so its scale.z of 1 cannot be edited.
  EXPECT_FALSE(dialog.FindWindow(kControlSizeX + 2)->IsShown());
  EXPECT_FALSE(dialog.FindWindow(kControlRegionName)->IsShown());
  EXPECT_NE(dialog.FindWindow(kControlChangeColor), nullptr);
  Script script({
      [&] {
        if (!dialog.IsShown()) return false;
        static_cast<wxTextCtrl*>(dialog.FindWindow(kControlSizeX))->SetValue("abc");
        // The first OK carries "abc"; the dialog refuses it through showMessage and stays open.
        click(&dialog, wxID_OK);
        return true;
      },
      [&] {
        // A message in the list shows that the first OK was refused; only then is a valid size
        // entered.
        if (host.messages.empty()) return false;
        static_cast<wxTextCtrl*>(dialog.FindWindow(kControlSizeX))->SetValue("40");
        click(&dialog, wxID_OK);
        return true;
      },
  });
  // ShowModal returns wxID_OK only after the second, valid OK.
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  script.Stop();
  // Exactly one refusal, for the x size; the valid 40 lands in scale.x and the hidden z keeps its
  // 1.
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Size (nm) x: Please enter a number."}));
  EXPECT_EQ(plane.scale.x, 40.0);
  EXPECT_EQ(plane.scale.z, 1.0);
}

TEST(SampleDialogWindows, EveryDialogOpensWithItsControlsAndTheConfiguredOnesHidden) {
  LayerSetup setup;
  quivex_sample& sample = setup.sample;
  sample.hasSubstrate = 1;
  sample.addObject(new Sphere());
  ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  // No wizard mode is set this time, so Done shows and Next is hidden, the opposite of the wizard
  // test.
  auto* layers = setup.open();
  EXPECT_EQ(layers->GetId(), WxLayerDialog::kDialogId);
  EXPECT_TRUE(layers->FindWindow(wxID_OK)->IsShown());
  EXPECT_FALSE(layers->FindWindow(kLayerNext)->IsShown());
  EXPECT_EQ(layers->list()->GetItemCount(), static_cast<int>(sample.getRegionCount()));
  EXPECT_NE(layers->FindWindow(kScanPointPreviewId), nullptr);
  EXPECT_EQ(layers->toolbox()->GetId(), WxSampleToolbox::kDialogId);
  for (const ToolboxButton& b : SampleTools_dlg::buttons())
    EXPECT_NE(layers->toolbox()->FindWindow(b.id), nullptr) << b.id;
  // The toolbox's right edge on the layer window's left edge.
  EXPECT_EQ(layers->toolbox()->GetPosition().x + layers->toolbox()->GetSize().x, layers->GetPosition().x);

  // The logic object is declared outside the block so that it outlives the window built on it,
  // which the block destroys first.
  CreateSampleDlg create(&setup.camera, &setup.simulator, sample, &setup.options, layers->host());
  {
    WxCreateSampleDialog window(layers, create);
    EXPECT_EQ(window.GetId(), WxCreateSampleDialog::kDialogId);
    EXPECT_NE(window.FindWindow(kControlObjectList), nullptr);
    EXPECT_NE(window.FindWindow(kScanPointPreviewId), nullptr);
    // These placement commands need another object to act on; with a fresh CreateSampleDlg their
    // buttons are absent and commandButton returns null.
    for (int id : {kCmdPlaceOver, kCmdPlaceUnder, kCmdMergeWithSubstrate, kCmdCutOutOfSubstrate, kCmdInsertInSubstrate})
      EXPECT_EQ(window.commandButton(id), nullptr) << id;
    EXPECT_NE(window.commandButton(kCmdAddTruncatedPyramid), nullptr);
  }

  Element_Composition_Dlg composition(setup.options, sample.getRegion(0), setup.library, layers->host());
  {
    WxCompositionDialog window(layers, composition);
    EXPECT_EQ(window.GetId(), WxCompositionDialog::kDialogId);
    for (int id : {kCompositionVirtual, kCompositionVirtualZ, kCompositionVirtualA})
      EXPECT_FALSE(window.FindWindow(id)->IsShown()) << id;
    for (int id : {kCompositionName, kCompositionFormula, kCompositionDensity, kCompositionPlasmon,
                   kCompositionWorkFunction, kCompositionUserDensity, kCompositionUserDistributions})
      EXPECT_TRUE(window.FindWindow(id)->IsShown()) << id;
    EXPECT_FALSE(window.FindWindow(kCompositionAutoComplete)->IsEnabled());
  }

  // Each editor's dialog must carry the editor's dialogId and one control for each field it
  // declares.
  Box box;
  TruncatedPyramid pyramid;
  RoundRec round;
  SampleObjectModifyDlg boxEditor(box);
  ModifyTruncatedPyramid pyramidEditor(pyramid);
  ModifyRoundRec roundEditor(round);
  for (SampleObjectEditor* editor :
       std::initializer_list<SampleObjectEditor*>{&boxEditor, &pyramidEditor, &roundEditor}) {
    WxSampleObjectEditorDialog window(layers, *editor, layers->host());
    EXPECT_EQ(window.GetId(), editor->dialogId());
    for (const EditorField& field : editor->fields()) EXPECT_NE(window.FindWindow(field.id), nullptr) << field.id;
  }
  Vector3 offset;
  WxTranslateDialog translate(layers, offset);
  EXPECT_EQ(translate.GetId(), DialogSampleObjectsTranslate::kDialogId);
  const int zEdit = DialogSampleObjectsTranslate::kFirstEditId + 2;
  EXPECT_EQ(static_cast<wxTextCtrl*>(translate.FindWindow(zEdit))->GetValue(), "0");
  MergeRadiusValues values;
  WxMergeOptionsDialog merge(layers, values);
  // A default-built MergeRadiusValues shows "2" and "8" in these two fields.
  EXPECT_EQ(static_cast<wxTextCtrl*>(merge.FindWindow(1267))->GetValue(), "2");
  EXPECT_EQ(static_cast<wxTextCtrl*>(merge.FindWindow(1268))->GetValue(), "8");
  layers->Destroy();
}

TEST(SampleDialogWindows, CompositionCellEditsCommitOnDoneAndCloseCleanlyWhileOpen) {
  LayerSetup setup;
  Region_Composition region;
  // Two elements, so the grid has two rows.
  region.setComposition("CuAu");
  WxSampleDialogHost host(nullptr);
  {
    Element_Composition_Dlg composition(setup.options, region, setup.library, host);
    WxCompositionDialog window(nullptr, composition);
    window.Show();
    wxGrid* grid = window.grid();
    ASSERT_EQ(grid->GetNumberRows(), 2);
    grid->SetGridCursor(0, 2);
    grid->EnableCellEditControl();
    ASSERT_TRUE(grid->IsCellEditControlEnabled());
    // GetCellEditor returns a reference-counted editor; DecRef releases the reference this test
    // took.
    wxGridCellEditor* editor = grid->GetCellEditor(0, 2);
    static_cast<wxTextCtrl*>(editor->GetControl())->SetValue("0.5");
    editor->DecRef();
    // done() ends the cell edit and writes 0.5 into the dialog's working copy of the composition,
    // not into region.
    window.done();  // commits the cell, stays open
    EXPECT_FALSE(grid->IsCellEditControlEnabled());
    EXPECT_EQ(composition.composition().elements[0]->FWt, 0.5);
    EXPECT_TRUE(composition.controls.userDistributions);
    EXPECT_NE(region.elements[0]->FWt, 0.5);

    grid->SetGridCursor(1, 3);
    // The window is then destroyed with an editor still open; the check after the block shows that
    // this does not copy anything back into region.
    grid->EnableCellEditControl();  // left open as the window goes
  }
  EXPECT_NE(region.elements[0]->FWt, 0.5);  // nothing copied back without a valid "Done"
}
