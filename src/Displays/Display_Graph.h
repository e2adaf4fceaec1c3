#pragma once
// One result curve shown as a graph: a distribution of a scan point (kinds 10 to
// 16, 21, 22) or the line-scan intensity curve (kind 30). The ranges and style are
// the view's graph options, shared by every graph display.

#include "Displays/Display.h"

class GraphData;
class OpenDialogAction;
class OptionsGraph;

class Display_Graph : public Display {
 public:
  // data is not owned and must outlive the display (a scan point's distribution, or
  // the view's intensity curve). settings must not be null. opener runs the scales
  // dialog; without one the options cannot be edited.
  Display_Graph(int kind, DisplaySettings* settings, GraphData* data, int width, int height,
                OpenDialogAction* opener = nullptr);

  void draw(DrawTarget& target) override;
  void update() override;
  void exportData(const std::string& path, char code) override;
  void copyDataToClipboard(std::string& clipboardText) override;
  bool editOptions() override;
  void autoScale() override;

  // The plot alone, at (x0, y0) in a w by h area.
  void drawGraph(Canvas2D& canvas, int x0, int y0, int w, int h);

  GraphData* data() const { return data_; }

 private:
  int xOrigin_ = 0;
  int yOrigin_ = 0;
  GraphData* data_;
  OptionsGraph* graphOptions_;
  OpenDialogAction* opener_;
};
