#include "Displays/IntensityCurveRange.h"

#include "Options/OptionsGraph.h"
#include "Options/OptionsIntensity.h"
#include "Results/GraphData.h"

void applyIntensityCurveRange(GraphData& curve, const OptionsIntensity& intensity, OptionsGraph& graph) {
  if ((intensity.autoscaleMaximum || intensity.autoscaleMinimum) && !curve.statisticsValid) curve.computeStatistics();
  graph.userMaximumY = intensity.autoscaleMaximum ? curve.maximumValue : intensity.scaleMaximum;
  graph.userMinimumY = intensity.autoscaleMinimum ? curve.minimumValue : intensity.scaleMinimum;
}
