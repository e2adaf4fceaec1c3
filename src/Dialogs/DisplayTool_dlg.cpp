/*
 * Keeps a check state per button in checked_, seeded false for all eight buttons. press applies a
 * button to the target's camera or display options, updates the checks and calls checksChanged.
 * The projection, flat, reset and box presses also call invalidate to request a redraw.
 * updateButtons reads the checks back from the current camera and the display options. The three
 * mouse-mode buttons map to leftButtonAction values 0, 1 and 2 through kMouseButtons.
 */
#include "Dialogs/DisplayTool_dlg.h"

#include "Options/OptionsDisplay.h"
#include "Options/ViewTransform.h"

namespace {

// Index is the leftButtonAction value: 0 translation, 1 rotation, 2 zoom.
constexpr int kMouseButtons[] = {DisplayTool_dlg::kTranslationId, DisplayTool_dlg::kRotationId,
                                 DisplayTool_dlg::kZoomId};

}  // namespace

DisplayTool_dlg::DisplayTool_dlg(DisplayToolTarget& target) : target_(target) {
  for (int id : {kProjectionId, kFlatId, kTranslationId, kRotationId, kZoomId, kResetId, kLegendId, kScaleId})
    checked_[id] = false;
}

bool DisplayTool_dlg::isChecked(int controlId) const {
  const auto it = checked_.find(controlId);
  // An id that was never seeded reads as unchecked and is not inserted.
  return it != checked_.end() && it->second;
}

void DisplayTool_dlg::setMouseMode(int mode) {
  ViewTransform* camera = target_.currentCamera();
  if (camera) camera->leftButtonAction = mode;
  // The checks follow the mode even without a camera. A mode outside 0..2 leaves all three
  // unchecked.
  for (int i = 0; i < 3; ++i) checked_[kMouseButtons[i]] = i == mode;
}

void DisplayTool_dlg::press(int controlId, bool checked) {
  ViewTransform* camera = target_.currentCamera();
  OptionsDisplay& display = target_.displayOptions();
  switch (controlId) {
    case kProjectionId:
      if (camera) camera->projectionMode = 0;
      checked_[kProjectionId] = true;
      checked_[kFlatId] = false;
      break;
    case kFlatId:
      // A second press on an orthographic view turns it to the next axis.
      if (camera) {
        // Axes cycle 0, 1, 2, 0: a view on axis 2 goes to 0.
        if (camera->projectionMode == 1)
          camera->orthographicView = (camera->orthographicView + 1) % 3;
        else
          camera->projectionMode = 1;
      }
      checked_[kProjectionId] = false;
      break;
    case kTranslationId:
      // Mouse-mode presses return before invalidate, so no redraw is requested for them.
      setMouseMode(0);
      checksChanged();
      return;
    case kRotationId:
      setMouseMode(1);
      checksChanged();
      return;
    case kZoomId:
      setMouseMode(2);
      checksChanged();
      return;
    case kResetId:
      if (camera) camera->reset();
      break;
    case kLegendId:
      display.displayValue2 = checked;
      checked_[kLegendId] = checked;
      break;
    case kScaleId:
      display.displayValue1 = checked;
      checked_[kScaleId] = checked;
      break;
    default:
      // An unknown id changes nothing and notifies no one.
      return;
  }
  checksChanged();
  target_.invalidate();
}

void DisplayTool_dlg::updateButtons() {
  // Without a camera, the projection and mouse checks keep their last values; only the two boxes
  // are refreshed.
  if (const ViewTransform* camera = target_.currentCamera()) {
    for (int i = 0; i < 3; ++i) checked_[kMouseButtons[i]] = i == camera->leftButtonAction;
    checked_[kProjectionId] = camera->projectionMode == 0;
    checked_[kFlatId] = camera->projectionMode == 1;
  }
  const OptionsDisplay& display = target_.displayOptions();
  checked_[kLegendId] = display.displayValue2 != 0;
  checked_[kScaleId] = display.displayValue1 != 0;
  checksChanged();
}

int DisplayTool_dlg::iconResource(int controlId) {
  switch (controlId) {
    case kFlatId: return 216;
    case kProjectionId: return 217;
    case kTranslationId: return 209;
    case kRotationId: return 210;
    case kZoomId: return 214;
    case kResetId: return 218;
    // 0 for the two boxes and for any unknown id.
    default: return 0;
  }
}

const char* DisplayTool_dlg::tooltip(int controlId) {
  switch (controlId) {
    case kProjectionId: return "Projection";
    case kFlatId: return "Flat";
    case kTranslationId: return "Translation";
    case kRotationId: return "Rotation";
    case kZoomId: return "Zoom";
    case kResetId: return "Reset";
    default: return nullptr;
  }
}
