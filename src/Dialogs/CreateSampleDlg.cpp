/*
 * Runs the create-sample dialog's commands on a sample held by reference, so every edit lands
 * directly in the caller's working copy. onCommand dispatches each command id to a private helper
 * that edits sample_, sets changed_ when something changed and usually clears the selection, then
 * frames and repaints the preview. The helpers ask for files, messages, editors and yes/no answers
 * through host_. List rows in selection_ become object ids by walking sample_.objects in iteration
 * order, the same order rowNames uses. The static tables commandTexts, menu and toolBar describe
 * the menu and the tool bar, and isRemovedCommand filters both.
 */
#include "Dialogs/CreateSampleDlg.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "Dialogs/DialogFieldText.h"
#include "Dialogs/MeshMergeTools.h"
#include "Dialogs/ListSelection.h"
#include "Dialogs/SampleDialogHost.h"
#include "Dialogs/SampleObjectModifyDlg.h"
#include "Dialogs/SamplePreview.h"
#include "Dialogs/ThreeDSImport.h"
#include "Dialogs/FileDialogResult.h"
#include "Options/FeatureSwitches.h"
#include "SampleObjects/SampleObjectFactory.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/quivex_simulator_rw.h"

namespace {

const char* const kSampleFilter = "Samples (*.sam)|*.sam||";
const char* const kNothingSaved = "Nothing was saved: a sample file name must end in .sam";

// Each char goes through unsigned char because std::tolower has undefined behaviour for negative
// values other than EOF.
std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Drops the first character of a non-empty extension, so ".Sam" becomes "Sam"; an empty extension
// stays empty.
std::string extensionWithoutDot(const std::string& path) {
  const std::string extension = pathExtension(path);
  return extension.empty() ? extension : extension.substr(1);
}

}  // namespace

const std::vector<SampleCommandText>& CreateSampleDlg::commandTexts() {
  // The table is built once, on the first call, and later calls return the same vector, so
  // pointers into it stay valid for the life of the program.
  static const std::vector<SampleCommandText> list = {
      {kCmdGenerateSample, "&Generate Sample", "Generate the sample and close"},
      {kCmdExit, "E&xit", "Close, asking before changes are dropped"},
      {kCmdNewSample, "&New", "Start an empty sample"},
      {kCmdOpenSample, "&Open", "Open a sample file"},
      {kCmdSaveSample, "&Save", "Save the sample to a file"},
      {kCmdImport, "&Import", "Import a 3DS file"},
      {kCmdAddPlane, "Plane", "Create a new plane"},
      {kCmdAddBox, "Box", "Create a new box"},
      {kCmdAddTruncatedPyramid, "", "Create a truncated pyramid"},
      {kCmdAddSphere, "Sphere", "Create a new sphere"},
      {kCmdAddCylinder, "Cylinder", "Create a new cylinder"},
      {kCmdAddCone, "Cone", "Create a new cone"},
      {kCmdAddRoundedCube, "Rounded Cube", "Create a new rounded cube"},
      {kCmdCopyDisplay, "&Copy Display", "Copy the display to the clipboard"},
      {kCmdExportDisplay, "Export &Display", "Save the display as a bitmap"},
      {kCmdModify, "&Modify", "Modify"},
      {kCmdModifyUnique, "Modify Unique Attributes", "Modify unique attributes"},
      {kCmdPlaceOver, "Place Over Substrate", "Place over the substrate"},
      {kCmdPlaceUnder, "Place Under Substrate", "Place under the substrate"},
      {kCmdMergeWithSubstrate, "Merge with Substrate", "Merge with the substrate"},
      {kCmdCutOutOfSubstrate, "Cut out of Substrate", "Cut out of the substrate"},
      {kCmdInsertInSubstrate, "Insert in Substrate", "Insert in the substrate"},
      {kCmdDuplicate, "&Duplicate", "Duplicate"},
      {kCmdDelete, "&Delete", "Delete"},
      {kCmdDeleteAll, "Delete All", "Delete all"},
      {kCmdTranslate, "Translate object(s)", "Translate the selected objects"},
  };
  return list;
}

// Linear search over the static table. Unknown ids, including the separator 0, give nullptr.
const SampleCommandText* CreateSampleDlg::findCommand(int id) {
  for (const SampleCommandText& c : commandTexts())
    if (c.id == id) return &c;
  return nullptr;
}

bool CreateSampleDlg::isRemovedCommand(int id) {
  // In advanced mode nothing is removed. The separator 0 is never removed by this test.
  if (isAdvancedModeEnabled()) return false;
  return id == kCmdPlaceOver || id == kCmdPlaceUnder || id == kCmdMergeWithSubstrate || id == kCmdCutOutOfSubstrate ||
         id == kCmdInsertInSubstrate || id == kCmdImport;
}

// The popups are rebuilt on each call. Removing commands can leave a separator as the last item.
// In "&Edit" without advanced mode, the five substrate tools after the last 0 disappear, and the
// loop below pops that 0.
std::vector<SampleMenuPopup> CreateSampleDlg::menu() {
  std::vector<SampleMenuPopup> popups = {
      {"&File",
       {kCmdNewSample, kCmdOpenSample, kCmdSaveSample, kCmdImport, 0, kCmdCopyDisplay, kCmdExportDisplay, 0,
        kCmdGenerateSample, kCmdExit}},
      {"&Add", {kCmdAddPlane, kCmdAddBox, kCmdAddSphere, kCmdAddCylinder, kCmdAddCone, kCmdAddRoundedCube}},
      {"&Edit",
       {kCmdModify, kCmdModifyUnique, kCmdTranslate, 0, kCmdDuplicate, kCmdDelete, kCmdDeleteAll, 0, kCmdPlaceOver,
        kCmdPlaceUnder, kCmdMergeWithSubstrate, kCmdCutOutOfSubstrate, kCmdInsertInSubstrate}},
  };
  for (SampleMenuPopup& popup : popups) {
    auto& items = popup.items;
    items.erase(std::remove_if(items.begin(), items.end(), isRemovedCommand), items.end());
    // No separator left dangling at the end.
    while (!items.empty() && items.back() == 0) items.pop_back();
  }
  return popups;
}

// Without advanced mode the run "Modify, 0, [2 removed], 0, [3 removed], 0, Duplicate" shrinks to
// "Modify, 0, 0, 0, Duplicate". The std::unique pass below then collapses adjacent zeros to
// "Modify, 0, Duplicate". The first and last entries are never separators, so only inner runs need
// collapsing.
std::vector<int> CreateSampleDlg::toolBar() {
  std::vector<int> bar = {kCmdAddPlane,
                          kCmdAddBox,
                          kCmdAddTruncatedPyramid,
                          kCmdAddSphere,
                          kCmdAddCylinder,
                          kCmdAddCone,
                          kCmdAddRoundedCube,
                          0,
                          kCmdModify,
                          0,
                          kCmdPlaceOver,
                          kCmdPlaceUnder,
                          0,
                          kCmdMergeWithSubstrate,
                          kCmdCutOutOfSubstrate,
                          kCmdInsertInSubstrate,
                          0,
                          kCmdDuplicate,
                          kCmdDelete,
                          kCmdDeleteAll};
  bar.erase(std::remove_if(bar.begin(), bar.end(), isRemovedCommand), bar.end());
  // Hidden buttons leave their separators doubled.
  bar.erase(std::unique(bar.begin(), bar.end(), [](int a, int b) { return a == 0 && b == 0; }), bar.end());
  return bar;
}

CreateSampleDlg::CreateSampleDlg(ViewTransform* camera, quivex_simulator* simulator, quivex_sample& sample,
                                 simulation_options* options, SampleDialogHost& host)
    : camera_(camera), simulator_(simulator), sample_(sample), options_(options), host_(host) {}

// Row i is the i-th entry in the objects' iteration order; selectedIds relies on the same order to
// turn rows back into ids.
std::vector<std::string> CreateSampleDlg::rowNames() const {
  std::vector<std::string> names;
  for (const auto& entry : sample_.objects) names.push_back(entry.second->name);
  return names;
}

CreateSampleDlg::ExitAnswer CreateSampleDlg::onExit() {
  // With no change, the dialog leaves without asking. Answering "No" drops the changes; "Yes" must
  // pass acceptSample, otherwise the dialog stays open.
  if (!changed_) return ExitAnswer::Drop;
  if (!host_.askYesNo("Keep the changes made to the sample?", "Create Sample", false)) return ExitAnswer::Drop;
  return acceptSample() ? ExitAnswer::Keep : ExitAnswer::Stay;
}

bool CreateSampleDlg::acceptSample() {
  // Reset first, so a control refused by an earlier call is not reported after a later, successful
  // check.
  refusedControl_ = 0;
  std::string refusal;
  const SampleObject* refused = sample_.findRefusedObject(refusal);
  if (!refused) return true;
  // The substrate is recognised by its address. Any other refused object is found by walking the
  // objects in row order, and its row becomes the only selected row.
  if (refused == &sample_.substrate) {
    refusedControl_ = kControlSubstrateSize;
  } else {
    refusedControl_ = kControlObjectList;
    int row = 0;
    for (const auto& entry : sample_.objects) {
      if (entry.second.get() == refused) selection_ = {row};
      ++row;
    }
  }
  host_.showMessage(refusal, "Error");
  return false;
}

void CreateSampleDlg::setSelection(std::vector<int> rows) {
  // selectedIds advances an iterator by each row without a bounds check, so rows are passed
  // through validSelection against the current object count.
  selection_ = validSelection(std::move(rows), static_cast<int>(sample_.objects.size()));
}

// Each row costs a walk from the start of objects. A row at or past the object count would run
// past the end, which is why setSelection filters its rows.
std::vector<int32_t> CreateSampleDlg::selectedIds() const {
  std::vector<int32_t> ids;
  for (int row : selection_) {
    auto it = sample_.objects.begin();
    std::advance(it, row);
    ids.push_back(it->first);
  }
  return ids;
}

void CreateSampleDlg::repaint() {
  if (preview_) preview_->repaint();
}

void CreateSampleDlg::frame() {
  if (preview_) preview_->frameSample();
}

namespace {
// A new, opened or imported sample and a new object are brought into view.
bool bringsIntoView(int id) {
  switch (id) {
    case kCmdNewSample:
    case kCmdDeleteAll:
    case kCmdOpenSample:
    case kCmdImport:
    case kCmdAddPlane:
    case kCmdAddBox:
    case kCmdAddTruncatedPyramid:
    case kCmdAddSphere:
    case kCmdAddCylinder:
    case kCmdAddCone:
    case kCmdAddRoundedCube:
      return true;
    default:
      return false;
  }
}
}  // namespace

// Each handled command falls through to the optional framing and the repaint and returns true. Ids
// handled elsewhere, such as Exit, Generate Sample and the display commands, reach default and
// return false.
bool CreateSampleDlg::onCommand(int id) {
  switch (id) {
    case kCmdNewSample:
    case kCmdDeleteAll:
      // Clearing an already empty sample (no objects and no substrate polygons) does not count as
      // a change.
      if (!sample_.objects.empty() || !sample_.substrate.polygons.empty()) changed_ = true;
      sample_.clear();
      selection_.clear();
      break;
    case kCmdOpenSample:
      openSample();
      break;
    case kCmdSaveSample:
      saveSample();
      break;
    case kCmdImport:
      importFile();
      break;
    case kCmdAddPlane:
      addObject(SampleObjectTypePlane);
      break;
    case kCmdAddBox:
      addObject(SampleObjectTypeBox);
      break;
    case kCmdAddTruncatedPyramid:
      addObject(SampleObjectTypeTruncatedPyramid);
      break;
    case kCmdAddSphere:
      addObject(SampleObjectTypeSphere);
      break;
    case kCmdAddCylinder:
      addObject(SampleObjectTypeCylindre);
      break;
    case kCmdAddCone:
      addObject(SampleObjectTypeCone);
      break;
    case kCmdAddRoundedCube:
      addObject(SampleObjectTypeRoundRec);
      break;
    case kCmdModify:
      modifySelected();
      break;
    case kCmdDuplicate:
      duplicateSelected();
      break;
    case kCmdDelete:
      deleteSelected();
      break;
    case kCmdTranslate:
      translateSelected();
      return false;
    case kCmdPlaceOver:
    case kCmdPlaceUnder:
    case kCmdMergeWithSubstrate:
    case kCmdCutOutOfSubstrate:
    case kCmdInsertInSubstrate:
      substrateTool(id);
      break;
    default:
      return false;
  }
  if (bringsIntoView(id)) frame();
  repaint();
  return true;
}

void CreateSampleDlg::addObject(int32_t type) {
  SampleObject* object = createSampleObject(type);
  // A plane is scaled to cover the substrate in x and y while keeping a z scale of 1. For example,
  // substrateSize 100 gives (100, 100, 1).
  if (type == SampleObjectTypePlane) object->scale = Vector3(substrateSize, substrateSize, 1.0);
  sample_.addObject(object);
  changed_ = true;
  // The refill resets the list box and so its selection.
  selection_.clear();
}

void CreateSampleDlg::modifySelected() {
  for (int32_t id : selectedIds()) {
    SampleObject* object = sample_.getObject(id);
    if (!object) continue;
    std::unique_ptr<SampleObjectEditor> editor = makeSampleObjectEditor(*object);
    // Objects for which no editor is made are skipped silently.
    if (!editor) continue;
    // The editor is told the planned triangle count of everything except this object. For example,
    // a sample total of 5000 with 1200 for this object gives 3800.
    editor->setRestOfSample(sample_.plannedTriangleCount() - object->plannedTriangleCount());
    if (host_.runObjectEditor(*editor)) changed_ = true;
  }
  selection_.clear();
}

void CreateSampleDlg::deleteSelected() {
  if (selection_.empty()) return;
  changed_ = true;
  // Computed before the selection is cleared. A single selected row 5 gives k = 4, the row above
  // it, and selection {2, 5} gives 3. Deleting row 0 alone gives -1, which leaves nothing
  // selected.
  const int k = selection_.back() - static_cast<int>(selection_.size());
  // The ids must be read while selection_ still holds the rows, which is why the clear comes after
  // this call.
  sample_.removeObjects(selectedIds());
  selection_.clear();
  if (k >= 0) selection_.push_back(k);
}

void CreateSampleDlg::duplicateSelected() {
  // The ids are collected before the loop, so copies added during the loop are not themselves
  // duplicated.
  for (int32_t id : selectedIds()) {
    const SampleObject* object = sample_.getObject(id);
    if (!object) continue;
    ClonePtr<SampleObject> copy(object->clone());
    copy->name = sample_.makeUniqueObjectName(*copy);
    // Each copy gets a name unique in the sample and a free id, then is stored under that id.
    const int32_t freeId = sample_.getFreeObjectId();
    sample_.objects[freeId] = std::move(copy);
    changed_ = true;
  }
  selection_.clear();
}

void CreateSampleDlg::translateSelected() {
  Vector3 offset(0.0, 0.0, 0.0);
  // The offset starts at zero and is filled by the host. On cancel, no object moves and changed_
  // is untouched. The selection is kept, so translations can be repeated.
  if (!host_.runTranslate(offset)) return;
  for (int32_t id : selectedIds()) {
    SampleObject* object = sample_.getObject(id);
    if (!object) continue;
    object->translate(offset.x, offset.y, offset.z);
    changed_ = true;
  }
}

void CreateSampleDlg::substrateTool(int id) {
  // The ids are taken up front from the current selection, and the selection is cleared only after
  // all objects were processed.
  const std::vector<int32_t> ids = selectedIds();
  MergeRadiusValues values;
  // Only merge and cut ask for a radius and divisions. Cancelling that dialog aborts the tool
  // before any object is touched. The other tools ignore the default-constructed values.
  if ((id == kCmdMergeWithSubstrate || id == kCmdCutOutOfSubstrate) && !host_.runMergeOptions(values)) return;
  for (int32_t objectId : ids) {
    const SampleObject* object = sample_.getObject(objectId);
    if (!object) continue;
    // Set before the tool runs, so a tool that reports an error still counts as a change.
    changed_ = true;
    quivex_error error;
    if (id == kCmdPlaceOver) {
      // The object was fetched as const for the merge functions, so the placing calls fetch a
      // mutable pointer again.
      sample_.getObject(objectId)->placeOverSubstrate();
    } else if (id == kCmdPlaceUnder) {
      sample_.getObject(objectId)->placeUnderSubstrate();
    } else if (id == kCmdMergeWithSubstrate) {
      error = mergeObjectWithSubstrate(sample_, object, values.divisions, values.radius);
    } else if (id == kCmdCutOutOfSubstrate) {
      error = cutObjectOutOfSubstrate(sample_, object, values.divisions, values.radius);
    } else {
      error = insertObjectInSubstrate(sample_, object);
    }
    // Each object's error gets its own message, and the loop goes on with the next object.
    if (error.code != ErrorNone) host_.showMessage(getErrorMessage(error), "Error");
  }
  selection_.clear();
}

void CreateSampleDlg::openSample() {
  const std::string path = host_.chooseOpenFile(".sam", kSampleFilter);
  // A cancelled chooser or a missing simulator leaves the sample and changed_ untouched.
  if (path.empty() || !simulator_) return;
  try {
    // The reader fills the sample only when the whole file read.
    SimulatorFactory<quivex_simulator> factory(*simulator_);
    quivex_simulator_rw reader(factory);
    quivex_sample loaded;
    reader.loadSampleFile(path, loaded);
    // Reached only when loading threw nothing. On an error the current sample stays as it was and
    // changed_ is not set.
    sample_ = loaded;
    changed_ = true;
  } catch (const quivex_error& error) {
    host_.showMessage(getErrorMessage(error), "Open Sample Error!");
  } catch (const std::exception& error) {
    host_.showMessage(error.what(), "Open Sample Error!");
  }
  // Runs after success and failure alike, so the check box always matches the sample now held.
  useSubstrate = sample_.hasSubstrate;
  selection_.clear();
}

bool completeSampleSavePath(std::string& path, SampleDialogHost& host) {
  // For example, "run" becomes "run.sam" and is accepted. "run.txt" is refused, and so is
  // "run.SAM", because this comparison does not lower the case.
  if (pathExtension(path).empty()) path += ".sam";
  if (extensionWithoutDot(path) == "sam") return true;
  host.showMessage(kNothingSaved, "Save Sample Error!");
  return false;
}

void writeSampleFile(quivex_simulator* simulator, const std::string& path, const quivex_sample& sample,
                     SampleDialogHost& host) {
  // Without a simulator the call returns with no message.
  if (!simulator) return;
  try {
    SimulatorFactory<quivex_simulator> factory(*simulator);
    quivex_simulator_rw writer(factory);
    writer.saveSampleFile(path, sample);
  } catch (const quivex_error& error) {
    host.showMessage(getErrorMessage(error), "Save Sample Error!");
  } catch (const std::exception& error) {
    host.showMessage(error.what(), "Save Sample Error!");
  }
}

void CreateSampleDlg::saveSample() {
  std::string path = host_.chooseSaveFile(".sam", kSampleFilter);
  if (path.empty()) return;
  // Regions are generated and colored before writing. Colors are set only when generation
  // succeeded. A failure here is reported, but the file is still written.
  quivex_error error = sample_.generateRegions();
  if (error.code == ErrorNone) error = sample_.setRegionColors({});
  if (error.code != ErrorNone)
    host_.showMessage("Problem while generating the regions: " + getErrorMessage(error),
                      "Error while generating the regions");
  if (completeSampleSavePath(path, host_)) writeSampleFile(simulator_, path, sample_, host_);
  selection_.clear();
}

void CreateSampleDlg::importFile() {
  const std::string path = host_.chooseOpenFile(".3ds", "Samples (*.3ds)|*.3ds|Height Maps (*.jpg)|*.jpg||");
  if (path.empty()) return;
  // Lowered so that "MODEL.3DS" matches. Extensions other than the two listed change nothing
  // except the selection.
  const std::string extension = lowerCase(extensionWithoutDot(path));
  if (extension == "3ds") {
    // Even a failed import may have changed part of the sample.
    changed_ = true;
    const ThreeDSImportResult result = importThreeDSObjects(path, sample_);
    if (!result.warning.empty()) host_.showMessage(result.warning, "Import");
    if (result.error.code != ErrorNone) host_.showMessage(getErrorMessage(result.error), "Import Error");
  } else if (extension == "jpg") {
    host_.showMessage("ImportHeightMap is not implemented", "Import Error");
  }
  selection_.clear();
}

void CreateSampleDlg::onWireFrameChanged(int value) {
  // The value is stored even without a preview.
  wireFrame = value;
  if (preview_) {
    preview_->setWireFrame(value);
    preview_->repaint();
  }
}

void CreateSampleDlg::onUseSubstrateChanged(int value) {
  useSubstrate = value;
  // Only a real switch of the substrate counts as a change; the value is then written and the view
  // reframed.
  if (sample_.hasSubstrate != value) changed_ = true;
  sample_.hasSubstrate = value;
  frame();
  repaint();
}

bool CreateSampleDlg::onSubstrateSizeText(const std::string& text) {
  double size = 0.0;
  // On success the refused-control marker is cleared. On failure the substrate size keeps its old
  // value and the field becomes the control to refocus.
  if (parseFieldNumber(text, size)) {
    refusedControl_ = 0;
    onSubstrateSizeChanged(size);
    return true;
  }
  refusedControl_ = kControlSubstrateSize;
  host_.showMessage(namedFieldMessage(kSubstrateSizeLabel, kEnterNumberMessage), "Error");
  return false;
}

void CreateSampleDlg::onSubstrateSizeChanged(double size) {
  substrateSize = size;
  // The substrate is scaled uniformly, so size 50 gives (50, 50, 50).
  const Vector3 scale(size, size, size);
  // The field reports every time it loses the focus, typed in or not.
  if (sample_.substrate.scale != scale) changed_ = true;
  sample_.substrate.scale = scale;
  frame();
  repaint();
}
