#pragma once
// How the line-scan intensity curve is shown: its vertical range, the curve's own
// extremes where the intensity options ask for automatic limits, else the limits
// stored in them; and the axis titles that say which value it shows and whether it
// is a count or a value per electron.

#include <string>

class GraphData;
class OptionsGraph;
class OptionsIntensity;

// Computes the curve's statistics first when they are stale and a limit is automatic.
// Equal limits (a flat or one-point curve) are widened so that the curve shows.
void applyIntensityCurveRange(GraphData& curve, const OptionsIntensity& intensity, OptionsGraph& graph);

// The y-axis title of the curve for a value kind, raw (counts, total energy) or
// normalised (per electron) as "Normalize data" makes it.
std::string intensityCurveYTitle(int intensityType, bool normalised);

// The x-axis title: the curve's positions are distances along the scan.
std::string intensityCurveXTitle();
