#pragma once
// "Toolbox": the modeless strip of buttons beside the main view that switches the
// current display's projection and left-button mouse mode, resets its camera and
// toggles the energy legend and the scale. This class holds the buttons' check
// marks and their actions; the window shows them.

#include <map>

class OptionsDisplay;
class ViewTransform;

// What the toolbox acts on: the view's current display and its settings.
class DisplayToolTarget {
 public:
  virtual ~DisplayToolTarget() = default;
  // The current display's camera record; null when there is no display.
  virtual ViewTransform* currentCamera() = 0;
  virtual OptionsDisplay& displayOptions() = 0;
  // Asks the view to redraw.
  virtual void invalidate() = 0;
};

class DisplayTool_dlg {
 public:
  static constexpr int kProjectionId = 1085;
  static constexpr int kFlatId = 1282;
  static constexpr int kTranslationId = 1281;
  static constexpr int kRotationId = 1286;
  static constexpr int kZoomId = 155;
  static constexpr int kResetId = 156;
  static constexpr int kLegendId = 1417;
  static constexpr int kScaleId = 1440;

  explicit DisplayTool_dlg(DisplayToolTarget& target);
  virtual ~DisplayTool_dlg() = default;

  // A button pressed; for the two boxes, checked is their new state.
  void press(int controlId, bool checked = false);
  // Check marks from the current display and the display settings.
  void updateButtons();
  bool isChecked(int controlId) const;

  // The icon and the tooltip text of a button (none for the two boxes).
  static int iconResource(int controlId);
  static const char* tooltip(int controlId);

 protected:
  // Tells the window that the check marks changed; nothing headless.
  virtual void checksChanged() {}

 private:
  void setMouseMode(int mode);

  DisplayToolTarget& target_;
  std::map<int, bool> checked_;
};
