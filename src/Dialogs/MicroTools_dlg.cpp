/*
 * Keeps the toolbox's pressed button in step with the camera's left-button mode: a tool button
 * writes its mode to the camera, and pressTool then presses whichever listed tool has that mode,
 * or none. Change View toggles on its own and is released whenever Translation becomes pressed;
 * Reset presses nothing.
 */
#include "Dialogs/MicroTools_dlg.h"

#include "Dialogs/ScanPointPreview.h"
#include "Options/ViewTransform.h"
#include "Sample/quivex_sample.h"

const std::vector<MicroTools_dlg::Tool>& MicroTools_dlg::tools() {
  // Change View and Reset are not listed, so onButton handles them before the lookup.
  static const std::vector<Tool> list{
      {IdTranslation, MousePan, "Translation"}, {IdZoom, MouseZoom, "Zoom"}, {IdSinglePoint, ToolSinglePoint, "Single Pt"},
      {IdLine, ToolLine, "Line"},               {IdArea, ToolArea, "Area"},  {IdDelete, ToolDelete, "Delete"},
  };
  return list;
}

MicroTools_dlg::MicroTools_dlg(ScanPointPreview& preview, quivex_sample& sample, ViewTransform& camera)
    : preview_(preview), sample_(sample), camera_(camera) {}

void MicroTools_dlg::create() {
  if (camera_.leftButtonAction == MouseRotate) camera_.leftButtonAction = MousePan;
  pressTool(camera_.leftButtonAction);
}

void MicroTools_dlg::pressTool(int mode) {
  pressed_ = 0;
  for (const Tool& tool : tools())
    if (tool.mode == mode) pressed_ = tool.id;
  if (pressed_ == IdTranslation) changeViewPressed_ = false;
}

bool MicroTools_dlg::isPressed(int id) const { return id == IdChangeView ? changeViewPressed_ : id == pressed_; }

void MicroTools_dlg::onButton(int id) {
  if (id == IdChangeView) {
    changeViewPressed_ = !changeViewPressed_;
    preview_.showNextRegion();
    return;
  }
  if (id == IdReset) {
    camera_.reset();
    // The eye backs off by two thirds of the tree's size: a size of 30 puts it at 20.
    if (sample_.tree) camera_.eyeTranslation[2] = sample_.tree->size() / 1.5;
    preview_.frameView();
    preview_.redraw();
    return;
  }
  for (const Tool& tool : tools()) {
    if (tool.id != id) continue;
    camera_.leftButtonAction = tool.mode;
    pressTool(tool.mode);
  }
}
