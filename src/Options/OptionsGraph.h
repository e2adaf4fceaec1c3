#pragma once
// How histograms are drawn.

#include <cstdint>

#include "Options/OptionsGroup.h"

enum GraphType : int32_t { GraphContinuousLine = 0, GraphBar = 1, GraphVerticalLines = 2, GraphPoints = 3 };

class OptionsGraph : public OptionsGroup {
 public:
  OptionsGraph() { reset(); }

  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  void reset() override;

  int32_t graphType = 0;
  int32_t showScales = 0;
  int32_t showAxisLabels = 0;
  int32_t showTitle = 0;
  int32_t showTabs = 0;
  int32_t tabsX = 0;
  int32_t tabsY = 0;
  int32_t normalize = 0;
  int32_t graphValue = 0;

  // The user's zoom of the graph shown: kept in memory, never stored, not reset.
  double userMinimumX = 0.0;
  double userMaximumX = 0.0;
  double userMinimumY = 0.0;
  double userMaximumY = 0.0;
  int32_t userFirstBin = 0;
  int32_t userLastBin = 0;
};
