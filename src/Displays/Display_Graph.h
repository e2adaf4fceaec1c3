#pragma once
// One result curve shown as a graph: a distribution of a scan point (kinds 10 to
// 16, 21, 22) or the line-scan intensity curve (kind 30). The ranges and style are
// the view's graph options, shared by every graph display.
//
// The ranges follow the data: after autoScale (when the display is shown, or on
// "Auto-Adjust Scale") every update fits them again, so a run's progress shows at
// once. Limits the user sets in the scales dialog stay until the user changes them;
// for the intensity curve, a change of what it shows (value kind, "Normalize data")
// or of the intensity options' limits takes the curve back to those options.

#include <functional>

#include "Displays/Display.h"
#include "Displays/GraphDrawing.h"

class GraphData;
class OptionsGraph;

class Display_Graph : public Display {
 public:
  // The scales dialog ("User Defined Scales") for the graph's data and axis titles: 0
  // when the user's limits were taken.
  using ScalesDialog = std::function<int(OptionsGraph& graph, GraphData& data, const GraphLook& look)>;

  // data is not owned and must outlive the display (a scan point's distribution, or
  // the view's intensity curve). settings must not be null. scalesDialog runs the
  // scales dialog; without one the options cannot be edited.
  Display_Graph(int kind, DisplaySettings* settings, GraphData* data, int width, int height,
                ScalesDialog scalesDialog = nullptr);

  void draw(DrawTarget& target) override;
  void update() override;
  void exportData(const std::string& path, char code) override;
  void copyDataToClipboard(std::string& clipboardText) override;
  bool editOptions() override;
  void autoScale() override;

  // The plot alone, at (x0, y0) in a w by h area; fontHeight 0 sizes the text by h.
  void drawGraph(Canvas2D& canvas, int x0, int y0, int w, int h, int fontHeight = 0);

  // False while the user's own limits are in force.
  bool followsData() const { return followsData_; }

  GraphData* data() const { return data_; }

 private:
  int xOrigin_ = 0;
  int yOrigin_ = 0;
  // What the intensity curve's range was last fitted for.
  struct CurveSource {
    int intensityType = -1;
    int normalise = 0;
    int autoscaleMaximum = 0;
    int autoscaleMinimum = 0;
    float maximum = 0;
    float minimum = 0;
    bool operator==(const CurveSource& o) const {
      return intensityType == o.intensityType && normalise == o.normalise && autoscaleMaximum == o.autoscaleMaximum &&
             autoscaleMinimum == o.autoscaleMinimum && maximum == o.maximum && minimum == o.minimum;
    }
  };
  bool isIntensityCurve() const;
  CurveSource curveSource() const;
  // The axis titles as the plot shows them.
  GraphLook look() const;

  GraphData* data_;
  OptionsGraph* graphOptions_;
  ScalesDialog scalesDialog_;
  bool followsData_ = true;
  CurveSource fittedFor_;
};
