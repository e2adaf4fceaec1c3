/*
 * Shows one GraphData as a plot, with ranges and style held in the view's shared graph options.
 * update rebuilds the data, then refits the ranges with autoScale while followsData_ is set.
 * Accepting the scales dialog clears that flag, so the user's limits are kept. For the intensity
 * curve, curveSource takes a snapshot of the options that decide what the curve shows. A snapshot
 * that differs from fittedFor_ switches following back on.
 */
#include "Displays/Display_Graph.h"

#include <tuple>
#include <utility>

#include "Displays/DisplayKind.h"
#include "Displays/GraphDrawing.h"
#include "Displays/IntensityCurveRange.h"
#include "Options/DisplaySettings.h"
#include "Results/GraphData.h"

Display_Graph::Display_Graph(int kind, DisplaySettings* settings, GraphData* data, int width, int height,
                             ScalesDialog scalesDialog)
    : Display(kind, settings, width, height),
      data_(data),
      graphOptions_(&settings->graph),
      scalesDialog_(std::move(scalesDialog)) {}

void Display_Graph::draw(DrawTarget& target) {
  if (!target.canvas) return;
  fillWhiteRect(*target.canvas, {0, 0, width(), height()});
  // The origin stays at zero here, and fontHeight takes its default of 0.
  drawGraph(*target.canvas, xOrigin_, yOrigin_, width(), height());
}

bool Display_Graph::isIntensityCurve() const { return kind() == DisplayKind::IntensityScans; }

Display_Graph::CurveSource Display_Graph::curveSource() const {
  const OptionsIntensity& intensity = settings()->intensity;
  return {intensity.intensityType,     graphOptions_->normalize,   intensity.autoscaleMaximum,
          intensity.autoscaleMinimum, intensity.scaleMaximum, intensity.scaleMinimum};
}

GraphLook Display_Graph::look() const {
  GraphLook shown;
  if (isIntensityCurve()) {
    shown.xTitle = intensityCurveXTitle();
    shown.yTitle = intensityCurveYTitle(settings()->intensity.intensityType, graphOptions_->normalize != 0);
  } else if (data_) {
    shown.xTitle = data_->xLabel();
    shown.yTitle = data_->yLabel();
  }
  return shown;
}

void Display_Graph::drawGraph(Canvas2D& canvas, int x0, int y0, int w, int h, int fontHeight) {
  if (!data_) return;
  GraphLook shown = look();
  shown.fontHeight = fontHeight;
  ::drawGraph(canvas, *data_, *graphOptions_, x0, y0, w, h, shown);
}

void Display_Graph::update() {
  if (!data_) return;
  data_->build();
  // The user's limits were for another quantity once the curve shows something else.
  if (isIntensityCurve() && !(curveSource() == fittedFor_)) followsData_ = true;
  if (followsData_) autoScale();
}

void Display_Graph::exportData(const std::string& path, char code) {
  if (data_) data_->writeFile(path, code);
}

void Display_Graph::copyDataToClipboard(std::string& clipboardText) {
  if (data_) data_->toText(clipboardText);
}

bool Display_Graph::editOptions() {
  if (!data_ || !scalesDialog_) return false;
  // A nonzero result means the dialog was not accepted, and followsData_ keeps its value.
  if (scalesDialog_(*graphOptions_, *data_, look()) != 0) return false;
  followsData_ = false;
  return true;
}

void Display_Graph::autoScale() {
  if (!data_) return;
  OptionsGraph& g = *graphOptions_;
  g.userFirstBin = 0;
  // An empty curve gives a last bin of -1.
  g.userLastBin = static_cast<int32_t>(data_->size()) - 1;
  std::tie(g.userMinimumX, g.userMaximumX) = data_->axisSpan();
  followsData_ = true;
  if (isIntensityCurve()) {
    // Recorded before fitting, so a later update refits only once these options change.
    fittedFor_ = curveSource();
    applyIntensityCurveRange(*data_, settings()->intensity, g);
    return;
  }
  // Statistics are computed only when they are not already valid, and the Y range then spans the
  // data's minimum and maximum.
  if (!data_->statisticsValid) data_->computeStatistics();
  g.userMinimumY = data_->minimumValue;
  g.userMaximumY = data_->maximumValue;
  widenEmptyRange(g.userMinimumY, g.userMaximumY);
}
