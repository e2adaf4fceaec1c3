#pragma once
// The main view's logic without its window: it holds the one display shown, builds
// the display of the selected tree node, hands the display its drawing targets and
// the mouse, and carries out the view commands (copies, picture and data exports,
// option dialogs). The windowing layer attaches a ResultsViewWindow once the frame
// window exists; until then drawing and invalidation do nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Dialogs/DisplayTool_dlg.h"
#include "Displays/Display.h"
#include "Displays/DisplayBitmap.h"
#include "Displays/DisplayKind.h"
#include "Displays/QuivexView.h"
#include "Displays/SectionItem.h"
#include "Options/DisplaySettings.h"

class QuivexMainFrame;
class simulation_;

// What the view needs of its window.
class ResultsViewWindow {
 public:
  virtual ~ResultsViewWindow() = default;
  // Repaints soon; the paint calls ResultsView::paint.
  virtual void invalidate() = 0;
  // Shows the OpenGL surface (true) or the 2-D canvas (false).
  virtual void showGLSurface(bool gl) = 0;
  // The OpenGL surface, or null when there is no usable context.
  virtual GLSurface* glSurface() = 0;
  // Draws into an off-screen 2-D canvas of the given size and returns its picture.
  virtual std::optional<RgbImage> capture2D(int width, int height, const std::function<void(Canvas2D&)>& draw) = 0;
  // False when the clipboard could not be opened.
  virtual bool putTextOnClipboard(const std::string& text) = 0;
  virtual bool putImageOnClipboard(const RgbImage& image) = 0;
  // An error box with an error icon.
  virtual void showError(const std::string& text, const std::string& caption) = 0;
  // The save dialog of a picture, with its overwrite prompt; nothing when cancelled.
  virtual std::optional<std::string> askBitmapPath() = 0;
};

// What a display builder gets: the node, the view's settings and size, the held scan
// point. Data the display points at and the view must own (the intensity curve or
// map of kind 30) goes into ownedData; the view drops it only after the display.
struct DisplayBuildRequest {
  DisplayChoice choice;
  int nodeKind = DisplayKind::Blank;
  simulation_* simulation = nullptr;
  ScanPointLock* scanPoint = nullptr;
  DisplaySettings* settings = nullptr;
  int width = 0;
  int height = 0;
  std::shared_ptr<void> ownedData;
};
using DisplayBuilder = std::function<std::unique_ptr<Display>(DisplayBuildRequest& request)>;

// The displays of later classes register here (trajectories, graphs, energy density,
// intensity); a class without a builder, or a builder returning null, shows the blank
// display.
void setDisplayBuilder(DisplayClass displayClass, DisplayBuilder builder);

class ResultsView : public QuivexView, public DisplayToolTarget {
 public:
  explicit ResultsView(QuivexMainFrame* frame);
  ~ResultsView() override;

  // The window comes and goes with the frame window; null detaches it.
  void attachWindow(ResultsViewWindow* window);
  ResultsViewWindow* window() const { return window_; }

  // Shows item (null: the blank display): keeps its scan point in memory, builds the
  // display, hands it the view camera's mouse settings, scales it and repaints.
  void showSection(SectionItem* item);
  // The window's paint: the current display into target.
  void paint(DrawTarget& target);
  // Every resize: the new size, and the current node shown again at it.
  void resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  const Display& display() const { return *display_; }
  // Whether a copy needs only the 2-D picture.
  bool gdiOnly() const;

  // The mouse, in client coordinates.
  void buttonDown(bool left, unsigned flags, int x, int y);
  void buttonUp(bool left, unsigned flags, int x, int y);
  void mouseMove(unsigned flags, int x, int y);
  void captureLost() { captured_ = false; }
  void mouseWheel(unsigned flags, int delta, int x, int y);
  bool captured() const { return captured_; }

  // QuivexView
  void clearDisplay() override;
  void updateDisplay() override;
  void draw() override;
  DisplaySettings& displaySettings() override { return settings_; }
  void copyDisplayToClipboard() override;
  void copyDataToClipboard() override;
  // Export Display and Export Data refuse, under "Error!", a file that holds a
  // simulation (Base/SimulationFileRefusal): Export Data judges it after its file
  // dialog, and both as the file is written. The file stays as it was.
  void saveDisplayAsBitmap() override;
  void exportDisplayData() override;
  void editDisplayOptions() override;
  void resetDisplay() override;
  void editDisplaySettings() override;
  void toggleToolbox() override;

  // DisplayToolTarget: what the toolbox acts on.
  ViewTransform* currentCamera() override { return &display_->camera(); }
  OptionsDisplay& displayOptions() override { return settings_.display; }
  void invalidate() override { draw(); }

  // The picture a copy takes: the display drawn again off screen, never what the
  // screen shows.
  std::optional<RgbImage> captureDisplay();

 private:
  // Builds the display of kind first, then lets the old one and its data go.
  void createDisplay(int kind, simulation_* simulation, ScanPointLock& scanPoint);
  bool onOneLine() const;
  // An error box over the view (a message without the window).
  void showRefusal(const std::string& text);
  // Shows why the display's data cannot be exported or copied; true when they cannot.
  bool refusesData();

  QuivexMainFrame* frame_;
  ResultsViewWindow* window_ = nullptr;
  DisplaySettings settings_;
  std::unique_ptr<Display> display_;
  std::shared_ptr<void> displayData_;
  simulation_* displayedSimulation_ = nullptr;
  int width_ = 640;
  int height_ = 480;
  bool captured_ = false;
  DisplayTool_dlg* toolbox_ = nullptr;  // the opener's, made on the first toggle
};
