/*
 * Checks, over all four autoscale flag pairs, that applyIntensityCurveRange takes each graph Y
 * limit from the curve's extreme when its flag is set, otherwise from the stored scale float.
 */
#include "Displays/IntensityCurveRange.h"

#include <gtest/gtest.h>

#include "Options/OptionsGraph.h"
#include "Options/OptionsIntensity.h"
#include "Results/GraphData.h"

TEST(IntensityCurveRange, EachLimitComesFromTheCurveOrTheStoredFloat) {
  struct Case {
    int autoMaximum, autoMinimum;
    double maximum, minimum;
  };
  // Curve values 2, 7, -1; stored limits 5.5 and 0.25.
  const Case cases[] = {{1, 1, 7.0, -1.0}, {1, 0, 7.0, 0.25}, {0, 1, 5.5, -1.0}, {0, 0, 5.5, 0.25}};
  for (const Case& c : cases) {
    // The trace names a case by its flags, e.g. "10" for an automatic maximum only.
    SCOPED_TRACE(std::to_string(c.autoMaximum) + std::to_string(c.autoMinimum));
    GraphData curve(3, "t", "x", "y");
    curve.at(0) = 2.0;
    curve.at(1) = 7.0;
    curve.at(2) = -1.0;
    OptionsIntensity intensity;
    intensity.autoscaleMaximum = c.autoMaximum;
    intensity.autoscaleMinimum = c.autoMinimum;
    intensity.scaleMaximum = 5.5f;
    intensity.scaleMinimum = 0.25f;
    OptionsGraph graph;
    applyIntensityCurveRange(curve, intensity, graph);
    // Exact comparison holds because 5.5f and 0.25f convert to double without rounding.
    EXPECT_EQ(graph.userMaximumY, c.maximum);
    EXPECT_EQ(graph.userMinimumY, c.minimum);
  }
}
