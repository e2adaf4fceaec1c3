#pragma once
// The state of the sample toolbox beside every dialog with a sample preview:
// projection, flat axis, wire frame and the mouse mode of the shared camera, and
// which of its seven buttons show pressed. Steps that need an absent preview or
// camera are skipped.
#include <map>
#include <vector>

class SamplePreview;
class ViewTransform;
class quivex_sample;

struct ToolboxButton {
  int id;
  const char* text;
  const char* tooltip;
};

class SampleTools_dlg {
 public:
  enum ButtonId {
    Projection = 1085,
    Flat = 1282,
    Wire = 1283,
    Translation = 1281,
    Rotation = 1286,
    Zoom = 155,
    Reset = 156
  };

  // Top to bottom.
  static const std::vector<ToolboxButton>& buttons();
  // Where the toolbox goes: right edge on the parent's left edge, tops level; (60, 80)
  // without a parent.
  static void placement(bool hasParent, int parentLeft, int parentTop, int toolboxWidth, int& x, int& y);

  SampleTools_dlg(SamplePreview* preview, const quivex_sample* sample, ViewTransform* camera);

  void onButton(int id);
  // Pressed states from the current modes; only with both preview and sample.
  void updateButtons();
  bool isPressed(int id) const;

  // The owners point the toolbox at a new preview or sample.
  void setPreview(SamplePreview* preview) { preview_ = preview; }

 private:
  double octTreeSize() const;
  void repaint();
  void frame();

  SamplePreview* preview_;
  const quivex_sample* sample_;
  ViewTransform* camera_;
  std::map<int, bool> pressed_;
};
