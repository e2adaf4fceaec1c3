/*
 * Runs the layer dialog's commands on a sample and options held by reference, so every edit lands
 * in the caller's objects at once; the copies taken at construction are what a dropped change
 * restores. onCommand dispatches the buttons, acceptSample gates Done, Next and Finish, and
 * changed_ records whether anything was edited, for result and onClose to read. Geometry edits and
 * unmerging rebuild the regions through generateAndColour, and the preview, when set, is
 * retargeted and repainted after them.
 */
#include "Dialogs/Layer_dlg.h"

#include <algorithm>

#include "Dialogs/CreateSampleDlg.h"
#include "Dialogs/Element_Composition_Dlg.h"
#include "Dialogs/ListSelection.h"
#include "Dialogs/SampleDialogHost.h"
#include "Dialogs/SamplePreview.h"
#include "Dialogs/ThreeDSImport.h"
#include "Dialogs/FileDialogResult.h"
#include "Options/simulation_options.h"

Layer_dlg::Layer_dlg(int* wizardMode, quivex_simulator* simulator, quivex_sample& sample, simulation_options& options,
                     ViewTransform* camera, Region_Library& library, SampleDialogHost& host)
    : wizardMode_(wizardMode),
      simulator_(simulator),
      sample_(sample),
      options_(options),
      camera_(camera),
      library_(library),
      host_(host),
      openedSample_(sample),
      openedOptions_(options) {}

const std::vector<quivex_sample::Color>& Layer_dlg::regionPalette() {
  // Twenty colours, handed to setRegionColors and to the 3DS import.
  static const std::vector<quivex_sample::Color> palette = {
      {0.235, 0.235, 1.0}, {0.313, 0.313, 1.0},  {0.313, 0.99, 0.032}, {0.396, 1.0, 0.11},   {1.0, 0.5, 0.0},
      {1.0, 0.58, 0.08},   {0.92, 0.92, 0.0},    {1.0, 1.0, 0.08},     {0.5, 0.0, 1.0},      {0.58, 0.08, 1.0},
      {0.039, 0.5, 0.478}, {0.117, 0.58, 0.556}, {0.121, 0.894, 0.5},  {0.51, 0.973, 0.58},  {0.902, 0.643, 0.67},
      {0.98, 0.722, 0.75}, {0.5, 0.98, 0.98},    {0.58, 1.0, 1.0},     {0.745, 0.117, 0.87}, {0.824, 0.2, 0.556},
  };
  return palette;
}

std::vector<unsigned char> Layer_dlg::regionImage(const quivex_sample::Color& colour) {
  constexpr int kSide = 16;
  std::vector<unsigned char> pixels(kSide * kSide * 3, 0);
  // The loops skip the outer rows and columns, leaving a one-pixel black border. Pixels are
  // row-major RGB at index (y * 16 + x) * 3 + c.
  for (int y = 1; y < kSide - 1; ++y)
    for (int x = 1; x < kSide - 1; ++x)
      for (int c = 0; c < 3; ++c) pixels[(y * kSide + x) * 3 + c] = static_cast<unsigned char>(colour[c] * 255.0);
  return pixels;
}

std::vector<Layer_dlg::Row> Layer_dlg::rows() const {
  std::vector<Row> list;
  for (const auto& entry : sample_.regions) {
    const Region_Info& region = *entry.second;
    list.push_back({entry.first, region.name, {region.color[0], region.color[1], region.color[2]}});
  }
  return list;
}

void Layer_dlg::setSelection(std::vector<int> rows) {
  selection_ = validSelection(std::move(rows), static_cast<int>(sample_.regions.size()));
}

void Layer_dlg::repaint() {
  if (preview_) preview_->repaint();
}

bool Layer_dlg::onCommand(int id) {
  switch (id) {
    case kLayerDone:
      return acceptSample();
    case kLayerNext:
    case kLayerFinish:
    case kLayerCancel:
      if (id != kLayerCancel && !acceptSample()) return false;
      // Next, Finish and Cancel set the wizard mode to 1, 3 and 4. Next and Finish do so only
      // after acceptSample passes, Cancel always does, and the dialog ends once the mode is set.
      if (wizardMode_) *wizardMode_ = id == kLayerNext ? 1 : id == kLayerFinish ? 3 : 4;
      return true;
    case kLayerCreateOrModify:
      createOrModify();
      break;
    case kLayerImport:
      importFile();
      break;
    case kLayerSave:
      save();
      break;
    case kLayerSaveAs:
      saveAs();
      break;
    case kLayerMerge:
      merge();
      break;
    case kLayerUnmerge:
      unmerge();
      break;
    // Every other command, the display copy and export ids included, leaves the dialog open.
    default:
      break;
  }
  return false;
}

bool Layer_dlg::onClose() {
  // In the wizard, the close box behaves as Cancel and sets mode 4.
  if (isWizard()) return onCommand(kLayerCancel);
  if (!changed_) return true;
  // Yes keeps the edits but still needs acceptSample, so a refused object keeps the dialog open.
  // No, the default answer, restores the opening copies.
  if (host_.askYesNo("Keep the changes made to the layers?", "Edit Layers", false)) return acceptSample();
  sample_ = openedSample_;
  options_ = openedOptions_;
  changed_ = false;
  return true;
}

bool Layer_dlg::acceptSample() {
  std::string refusal;
  // A false return means no object is refused; otherwise the text it filled in is shown.
  if (!sample_.findRefusedObject(refusal)) return true;
  host_.showMessage(refusal, "Error");
  return false;
}

void Layer_dlg::onListClick(int row, int column) {
  // A click outside the rows clears the highlight and skips the repaint.
  if (row < 0 || row >= static_cast<int>(sample_.regions.size())) {
    if (preview_) preview_->setHighlightedRegion(-1);
    return;
  }
  if (column == 0 && preview_) preview_->setHighlightedRegion(rows()[row].regionId);
  repaint();
}

std::vector<Region_Info*> Layer_dlg::selectedRegions() {
  std::vector<Region_Info*> regions;
  if (selection_.empty()) {
    host_.showMessage("No Selected Layer", "Layer Dialog Error");
    return regions;
  }
  // Rows are passed to getRegion as they stand. With no selection, the message above is shown and
  // callers get an empty list.
  for (int row : selection_) regions.push_back(&sample_.getRegion(row));
  return regions;
}

void Layer_dlg::openComposition(int row) {
  if (row < 0 || row >= static_cast<int>(sample_.regions.size())) {
    host_.showMessage("No Selected Layer", "Layer Composition Error");
    return;
  }
  Element_Composition_Dlg dialog(options_, sample_.getRegion(row), library_, host_);
  if (host_.runComposition(dialog)) changed_ = true;
}

void Layer_dlg::merge() {
  const std::vector<Region_Info*> regions = selectedRegions();
  // Every other selected region is merged into the first, so a single selected region changes
  // nothing. The selection is cleared either way.
  for (size_t i = 1; i < regions.size(); ++i) sample_.mergeRegions(regions[i], regions[0]);
  if (regions.size() > 1) changed_ = true;
  selection_.clear();
}

void Layer_dlg::unmerge() {
  const std::vector<Region_Info*> regions = selectedRegions();
  if (regions.empty()) return;
  changed_ = true;
  for (Region_Info* region : regions) sample_.unmergeRegion(region);
  // Unmerging regenerates and recolours the regions before the repaint.
  generateAndColour(sample_);
  repaint();
  selection_.clear();
}

bool Layer_dlg::generateAndColour(quivex_sample& sample) {
  quivex_error error = sample.generateRegions();
  // Colouring runs only after generation succeeds, so the message shows the first error.
  if (error.code == ErrorNone) error = sample.setRegionColors(regionPalette());
  if (error.code == ErrorNone) return true;
  host_.showMessage("Problem while generating the regions: " + getErrorMessage(error),
                    "Error while generating the regions");
  return false;
}

void Layer_dlg::aimPreview() {
  if (!preview_ || !sample_.tree) return;
  const Vector3& low = sample_.tree->extentMin();
  const Vector3& high = sample_.tree->extentMax();
  // The preview also gets the tree's size before frameSample fits the view.
  preview_->setViewTarget(Vector3((low.x + high.x) / 2, (low.y + high.y) / 2, -(low.z + high.z) / 2),
                          sample_.tree->size());
  preview_->frameSample();
}

void Layer_dlg::createOrModify() {
  // The create dialog works on a copy of the sample, so cancelling it leaves the sample untouched.
  quivex_sample working(sample_);
  CreateSampleDlg dialog(camera_, simulator_, working, &options_, host_);
  dialog.substrateSize = sample_.substrate.scale.x;
  dialog.useSubstrate = sample_.hasSubstrate;
  if (!host_.runCreateSample(dialog)) return;
  generateAndColour(working);
  // Once the dialog is accepted, the copy replaces the sample; any generation error has already
  // been shown.
  sample_ = working;
  changed_ = true;
  if (preview_) preview_->applyProjection();
  aimPreview();
  repaint();
  selection_.clear();
}

void Layer_dlg::save() {
  // A path is chosen first: "Untitled" in whatever the current folder is would be
  // a file nobody finds, or a write that fails.
  if (!pathChosen_) {
    saveAs();
    return;
  }
  // sampleExtension holds the extension without its dot, as saveAs sets it.
  if (sampleExtension != "sam") {
    host_.showMessage("Nothing was saved: a sample file name must end in .sam", "Save Sample Error!");
    return;
  }
  writeSampleFile(simulator_, samplePath, sample_, host_);
}

void Layer_dlg::saveAs() {
  std::string path = host_.chooseSaveFile(".sam", "Simulation Sample (*.sam)|*.sam||");
  if (path.empty()) return;
  // A name without an extension gets ".sam". A name with a different extension is kept, and save
  // then refuses it.
  if (pathExtension(path).empty()) path += ".sam";
  samplePath = path;
  sampleExtension = pathExtension(path).substr(1);
  pathChosen_ = true;
  // pathChosen_ is set first, so this save writes the file instead of reopening the chooser.
  save();
}

void Layer_dlg::importFile() {
  const std::string path = host_.chooseOpenFile(".3ds", "Samples (*.3ds)|*.3ds||");
  if (path.empty()) return;
  // Even a failed import may have changed part of the sample.
  changed_ = true;
  const ThreeDSImportResult result = importThreeDSLayers(path, regionPalette(), sample_, options_.distributions);
  // A warning is shown even when the import also fails.
  if (!result.warning.empty()) host_.showMessage(result.warning, "Import");
  if (result.error.code != ErrorNone) {
    host_.showMessage(getErrorMessage(result.error), "Import Error");
  } else if (preview_) {
    // Only a successful import retargets the preview, to the target and extent the import reports.
    preview_->setViewTarget(result.viewTarget, result.viewExtent);
    preview_->frameSample();
  }
  repaint();
  selection_.clear();
}
