#pragma once
// "Toolbox" of the microscope dialog: chooses what the left mouse button does in the
// scan-point preview (the camera record's left-button mode), changes the highlighted
// region and resets the camera.

#include <vector>

class ScanPointPreview;
class ViewTransform;
class quivex_sample;

// The preview's left-button modes beyond the camera's own pan (0), rotate (1) and
// zoom (2).
enum ScanPointTool : int { ToolSinglePoint = 8, ToolLine = 16, ToolArea = 32, ToolDelete = 64 };

class MicroTools_dlg {
 public:
  enum Control : int {
    IdZoom = 155,
    IdReset = 156,
    IdChangeView = 1229,
    IdSinglePoint = 1277,
    IdLine = 1278,
    IdArea = 1279,
    IdDelete = 1280,
    IdTranslation = 1281,
  };
  struct Tool {
    int id;
    int mode;
    const char* label;
  };
  // The six tool buttons, one pressed at a time.
  static const std::vector<Tool>& tools();

  MicroTools_dlg(ScanPointPreview& preview, quivex_sample& sample, ViewTransform& camera);

  // The window's creation: rotate becomes pan, then the current tool shows pressed.
  void create();
  // A tool button, "Change View" or "Reset".
  void onButton(int id);

  bool isPressed(int id) const;

 private:
  void pressTool(int mode);
  ScanPointPreview& preview_;
  quivex_sample& sample_;
  ViewTransform& camera_;
  int pressed_ = 0;  // id of the pressed tool button, 0 for none
  bool changeViewPressed_ = false;
};
