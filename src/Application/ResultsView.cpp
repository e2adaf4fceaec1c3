/*
 * Holds the one Display the view shows and rebuilds it whenever an item is shown or the view is
 * resized. createDisplay picks a display class, runs the builder registered for it, and falls back
 * to the blank display on refusal or failure. It then swaps the new display in before the data the
 * old one pointed into is dropped. display_ is set in the constructor and on every rebuild or
 * clear, so the other methods call it without a null check. The mouse handlers and commands
 * forward to the current display and only request a repaint. Without an attached window,
 * invalidation, clipboard and capture do nothing, and errors go through the frame's dialog opener.
 */
#include "Application/ResultsView.h"

#include <map>
#include <new>

#include "Displays/DisplayAction.h"
#include "Displays/GLSurface.h"
#include "Displays/SectionTree.h"
#include "Dialogs/FileDialogResult.h"
#include "Application/OpenDialogAction.h"
#include "Application/QuivexMainFrame.h"
#include "Simulation/simulation_.h"
#include "Base/SimulationFileRefusal.h"
#include "Base/quivex_error.h"

namespace {

// A function-local static is built on its first call, so builders registered from other files'
// static initializers find the table ready whatever order those files start in.
std::map<DisplayClass, DisplayBuilder>& builders() {
  static std::map<DisplayClass, DisplayBuilder> table;
  return table;
}

}  // namespace

// Registering a class again replaces its builder; an empty builder is skipped by createDisplay, as
// if none were registered.
void setDisplayBuilder(DisplayClass displayClass, DisplayBuilder builder) {
  builders()[displayClass] = std::move(builder);
}

ResultsView::ResultsView(QuivexMainFrame* frame)
    : frame_(frame), display_(std::make_unique<DisplayBlank>(&settings_, width_, height_)) {}

// Members are destroyed in reverse declaration order, which would free displayData_ before
// display_; the explicit resets put the display first.
ResultsView::~ResultsView() {
  // The display may point into its data.
  display_.reset();
  displayData_.reset();
}

// A newly attached or detached window holds no mouse capture, so the drag state starts over; the
// GL surface is shown unless the display draws in 2-D only.
void ResultsView::attachWindow(ResultsViewWindow* window) {
  window_ = window;
  captured_ = false;
  if (window_) window_->showGLSurface(!gdiOnly());
}

// False while nothing is displayed, including after a failed build, because createDisplay then
// records no simulation.
bool ResultsView::onOneLine() const {
  return displayedSimulation_ && scanPointsOnOneLine(displayedSimulation_->data().inForcePositions);
}

bool ResultsView::gdiOnly() const { return isGdiOnly(display_->kind(), onOneLine()); }

// The chosen class depends on the node kind, whether the simulation has scan points and whether
// they lie on one line; a null simulation counts as neither.
void ResultsView::createDisplay(int kind, simulation_* simulation, ScanPointLock& scanPoint) {
  const bool hasScanPoints = simulation && simulation->scanPointCount() > 0;
  const bool line = simulation && scanPointsOnOneLine(simulation->data().inForcePositions);
  DisplayBuildRequest request;
  request.choice = chooseDisplay(kind, hasScanPoints, line);
  request.nodeKind = kind;
  request.simulation = simulation;
  request.scanPoint = &scanPoint;
  request.settings = &settings_;
  request.width = width_;
  request.height = height_;

  std::unique_ptr<Display> built;
  const auto found = builders().find(request.choice.displayClass);
  // A display refused for its size (judged before it was built) leaves the view blank.
  try {
    // The blank class, a class with no builder and an empty builder all skip building, leaving
    // built null for the fallback below.
    if (request.choice.displayClass != DisplayClass::Blank && found != builders().end() && found->second)
      built = found->second(request);
  } catch (const quivex_error& error) {
    built.reset();
    showRefusal(getErrorMessage(error));
  } catch (const std::bad_alloc&) {
    built.reset();
    showRefusal(getErrorMessage(quivex_error(ErrorMemoryAllocation)));
  }
  if (!built) {
    built = std::make_unique<DisplayBlank>(&settings_, width_, height_);
    // A builder may have filled ownedData before failing or returning null; the blank display uses
    // none of it.
    request.ownedData.reset();
    // Clearing the simulation makes displayedSimulation_ null, so onOneLine and gdiOnly judge the
    // blank display alone.
    simulation = nullptr;
  }
  // The old display may point into the old data: it goes first.
  display_ = std::move(built);
  displayData_ = std::move(request.ownedData);
  displayedSimulation_ = simulation;
  // Switching the surface after the swap lets gdiOnly see the new display's kind.
  if (window_) window_->showGLSurface(!gdiOnly());
}

void ResultsView::showSection(SectionItem* item) {
  // The scan point stays locked until showSection returns, which covers the build, the mouse
  // settings copy and autoScale; a null item takes an empty lock and the blank kind.
  ScanPointLock scanPoint = item ? frame_->lockSelectedScanPoint() : ScanPointLock();
  createDisplay(item ? item->displayKind : DisplayKind::Blank, item ? item->simulation : nullptr, scanPoint);
  // Every rebuild starts the new camera from the view transform's mouse settings, which
  // editDisplaySettings keeps current.
  copyMouseSettings(settings_.viewTransform, display_->camera());
  display_->autoScale();
  // The toolbox goes with the frame window, as the view's window does.
  if (toolbox_ && window_) toolbox_->updateButtons();
  if (window_) window_->invalidate();
}

void ResultsView::paint(DrawTarget& target) { display_->draw(target); }

void ResultsView::resize(int width, int height) {
  // Sizes of zero or below (for example resize(0, 300) from a minimized window) and an unchanged
  // size return without rebuilding.
  if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
  width_ = width;
  height_ = height;
  // Displays are built at width_ and height_, so a new size means building the selected item's
  // display again.
  showSection(frame_->selectedItem());
}

void ResultsView::buttonDown(bool left, unsigned flags, int x, int y) {
  // While captured_ is set, mouseMove repaints on each move; buttonUp and captureLost clear it.
  captured_ = true;
  if (left)
    display_->OnLButtonDown(flags, x, y);
  else
    display_->OnRButtonDown(flags, x, y);
  draw();
}

void ResultsView::buttonUp(bool left, unsigned flags, int x, int y) {
  captured_ = false;
  if (left)
    display_->OnLButtonUp(flags, x, y);
  else
    display_->OnRButtonUp(flags, x, y);
  draw();
}

void ResultsView::mouseMove(unsigned flags, int x, int y) {
  display_->OnMouseMove(flags, x, y);
  if (captured_) draw();
}

void ResultsView::mouseWheel(unsigned flags, int delta, int x, int y) {
  const PixelRect client{0, 0, width_, height_};
  const PixelPoint at{x, y};
  // A wheel position outside the client rectangle is ignored, so the display never zooms about a
  // point it does not show.
  if (!client.contains(at)) return;
  display_->OnMouseWheel(flags, delta, at, client);
  draw();
}

void ResultsView::clearDisplay() {
  display_ = std::make_unique<DisplayBlank>(&settings_, width_, height_);
  displayData_.reset();
  displayedSimulation_ = nullptr;
  if (window_) {
    // The blank display needs no GL surface, so the 2-D canvas is shown directly.
    window_->showGLSurface(false);
    window_->invalidate();
  }
}

void ResultsView::updateDisplay() {
  display_->update();
  draw();
}

void ResultsView::draw() {
  if (window_) window_->invalidate();
}

std::optional<RgbImage> ResultsView::captureDisplay() {
  if (!window_) return std::nullopt;
  // A 2-D-only display is drawn into an off-screen canvas with no GL surface in the target;
  // otherwise the display is rendered into the window's GL surface and read back.
  if (gdiOnly())
    return window_->capture2D(width_, height_, [this](Canvas2D& canvas) {
      DrawTarget target{&canvas, nullptr};
      display_->draw(target);
    });
  GLSurface* surface = window_->glSurface();
  // No usable GL context gives no picture, and the copy and save commands then do nothing with it.
  if (!surface) return std::nullopt;
  return renderAndCapture(*surface, [this, surface] {
    DrawTarget target{nullptr, surface};
    display_->draw(target);
  });
}

void ResultsView::copyDisplayToClipboard() {
  const std::optional<RgbImage> picture = captureDisplay();
  if (window_ && picture) window_->putImageOnClipboard(*picture);
}

void ResultsView::copyDataToClipboard() {
  if (!window_) return;
  // A refusal is shown in an error box and nothing goes to the clipboard.
  if (refusesData()) return;
  std::string text;
  display_->copyDataToClipboard(text);
  window_->putTextOnClipboard(text);
}

void ResultsView::saveDisplayAsBitmap() {
  if (!window_) return;
  // The lambdas capture the window pointer, checked non-null above, rather than reaching it
  // through this view.
  ResultsViewWindow* window = window_;
  saveDisplayPicture(captureDisplay(), {[window] { return window->askBitmapPath(); },
                                        [window](const std::string& text, const std::string& caption) {
                                          window->showError(text, caption);
                                        }});
}

void ResultsView::showRefusal(const std::string& text) {
  // Errors from a build before the window is attached still reach the user through the frame's
  // dialog opener.
  if (window_)
    window_->showError(text, "Error!");
  else
    frame_->dialogOpener().showMessage(text, "Error!");
}

bool ResultsView::refusesData() {
  // An empty refusal text means the display's data may be copied or exported.
  const std::string refusal = display_->dataRefusal();
  if (!refusal.empty()) showRefusal(refusal);
  return !refusal.empty();
}

void ResultsView::exportDisplayData() {
  if (refusesData()) return;
  OpenDialogAction& opener = frame_->dialogOpener();
  const FileDialogResult file = opener.showSaveFileDialog(exportFileDialogKind(display_->kind(), onOneLine()));
  // A cancelled dialog or an empty path ends the command silently.
  if (file.cancelled || file.path.empty()) return;
  try {
    // Before the export's own work (a trajectory export's options dialog, a TIFF's
    // grid); its save judges the file again as it writes it.
    refuseSimulationFile(file.path);
    display_->exportData(file.path, exportCodeForFileKind(file.kind));
  } catch (const quivex_error& error) {
    // Both the simulation-file refusal and export failures arrive as quivex_error and end in the
    // same message box.
    opener.showMessage(getErrorMessage(error), "Error!");
  }
}

void ResultsView::editDisplayOptions() {
  // Repaints only when editOptions reports that the options changed.
  if (display_->editOptions()) draw();
}

void ResultsView::resetDisplay() {
  display_->update();
  display_->autoScale();
  draw();
}

void ResultsView::editDisplaySettings() {
  // Any dialog result other than 0 leaves the settings, camera and toolbox untouched.
  if (frame_->dialogOpener().showDisplayOptions(settings_) != 0) return;
  copyMouseSettings(settings_.display, display_->camera());
  // The new mouse settings go into both the current camera and the view transform, so displays
  // rebuilt later by showSection keep them.
  copyMouseSettings(settings_.display, settings_.viewTransform);
  if (toolbox_ && window_) toolbox_->updateButtons();
  draw();
}

void ResultsView::toggleToolbox() {
  // The opener makes the toolbox window once and shows or hides it on later calls.
  toolbox_ = frame_->dialogOpener().createDisplayToolbox(this);
}
