#include "Displays/Display_Graph.h"

#include "Displays/GraphDrawing.h"
#include "OpenDialogAction.h"
#include "Options/DisplaySettings.h"
#include "Results/GraphData.h"

Display_Graph::Display_Graph(int kind, DisplaySettings* settings, GraphData* data, int width, int height,
                             OpenDialogAction* opener)
    : Display(kind, settings, width, height),
      data_(data),
      graphOptions_(&settings->graph),
      opener_(opener) {}

void Display_Graph::draw(DrawTarget& target) {
  if (!target.canvas) return;
  fillWhiteRect(*target.canvas, {0, 0, width(), height()});
  drawGraph(*target.canvas, xOrigin_, yOrigin_, width(), height());
}

void Display_Graph::drawGraph(Canvas2D& canvas, int x0, int y0, int w, int h) {
  if (data_) ::drawGraph(canvas, *data_, *graphOptions_, x0, y0, w, h);
}

void Display_Graph::update() {
  if (data_) data_->build();
}

void Display_Graph::exportData(const std::string& path, char code) {
  if (data_) data_->writeFile(path, code);
}

void Display_Graph::copyDataToClipboard(std::string& clipboardText) {
  if (data_) data_->toText(clipboardText);
}

bool Display_Graph::editOptions() {
  if (!data_ || !opener_) return false;
  return opener_->showUserDefinedScales(*graphOptions_, *data_) == 0;
}

void Display_Graph::autoScale() {
  if (!data_) return;
  OptionsGraph& g = *graphOptions_;
  g.userFirstBin = 0;
  g.userLastBin = static_cast<int32_t>(data_->size()) - 1;
  g.userMinimumX = data_->getBinPosition(0);
  g.userMaximumX = data_->getBinPosition(g.userLastBin);
  if (!data_->statisticsValid) data_->computeStatistics();
  g.userMinimumY = data_->minimumValue;
  g.userMaximumY = data_->maximumValue;
}
