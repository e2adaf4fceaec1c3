#pragma once
// What the application's frame and menu actions need of the main view: clearing and
// redrawing its display, its display settings (camera record, intensity and graph
// options handed to dialogs) and the view commands of the menus. The view that
// draws implements it; headless tests use a recording one.

class DisplaySettings;

class QuivexView {
 public:
  virtual ~QuivexView() = default;

  // Drops the current display (and whatever it holds of a simulation) for a blank one.
  virtual void clearDisplay() = 0;
  // Rebuilds the current display from its data, then draws it.
  virtual void updateDisplay() = 0;
  // Draws the current display as it stands.
  virtual void draw() = 0;
  // Owned by the view for its whole life; dialogs edit its groups in place.
  virtual DisplaySettings& displaySettings() = 0;

  // Menu commands.
  virtual void copyDisplayToClipboard() = 0;
  virtual void copyDataToClipboard() = 0;
  virtual void saveDisplayAsBitmap() = 0;
  virtual void exportDisplayData() = 0;
  virtual void editDisplayOptions() = 0;
  virtual void resetDisplay() = 0;
  virtual void editDisplaySettings() = 0;
  virtual void toggleToolbox() = 0;
};
