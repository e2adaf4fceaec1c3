/*
 * Sets the line-scan intensity curve's vertical range and names its axes. applyIntensityCurveRange
 * takes each limit from the curve's extremes when that limit is automatic, otherwise from the
 * stored scale, then widens equal limits. The title functions return fixed texts chosen by value
 * kind.
 */
#include "Displays/IntensityCurveRange.h"

#include "Displays/GraphDrawing.h"
#include "Options/OptionsGraph.h"
#include "Options/OptionsIntensity.h"
#include "Results/GraphData.h"
#include "Results/IntensityType.h"

void applyIntensityCurveRange(GraphData& curve, const OptionsIntensity& intensity, OptionsGraph& graph) {
  // Statistics are recomputed only when at least one limit is automatic and they are stale.
  if ((intensity.autoscaleMaximum || intensity.autoscaleMinimum) && !curve.statisticsValid) curve.computeStatistics();
  graph.userMaximumY = intensity.autoscaleMaximum ? curve.maximumValue : intensity.scaleMaximum;
  graph.userMinimumY = intensity.autoscaleMinimum ? curve.minimumValue : intensity.scaleMinimum;
  // Both limits at 3 become 0 to 6, and both at 0 become 0 to 1.
  widenEmptyRange(graph.userMinimumY, graph.userMaximumY);
}

std::string intensityCurveYTitle(int intensityType, bool normalised) {
  struct Titles {
    const char* raw;
    const char* normalised;
  };
  // The diffused absorbed energy is always the total: "Normalize data" leaves it.
  static const Titles titles[] = {
      {"Backscattered Electrons (count)", "Backscattered Coefficient (per electron)"},
      {"Backscattered Sensor Signal (count)", "Backscattered Coefficient with Sensor (per electron)"},
      {"Secondary Electrons (count)", "Secondary Yield (per electron)"},
      {"Absorbed Energy (keV, total)", "Absorbed Energy (keV per electron)"},
      {"Absorbed Energy with Diffusion (keV, total)", "Absorbed Energy with Diffusion (keV, total)"},
      {"Transmitted Electrons (count)", "Transmitted Coefficient (per electron)"},
      {"Detected Transmitted Electrons (count)", "Detected Transmitted Coefficient (per electron)"},
  };
  // A kind that isIntensityType rejects gets an empty title instead of a table row.
  if (!isIntensityType(intensityType)) return "";
  return normalised ? titles[intensityType].normalised : titles[intensityType].raw;
}

std::string intensityCurveXTitle() { return "Distance along the Scan (nm)"; }
