#pragma once
// The vertical range of a line-scan intensity curve, set before every drawing of it:
// the curve's own extremes where the intensity options ask for automatic limits,
// else the limits stored in them.

class GraphData;
class OptionsGraph;
class OptionsIntensity;

// Computes the curve's statistics first when they are stale and a limit is automatic.
void applyIntensityCurveRange(GraphData& curve, const OptionsIntensity& intensity, OptionsGraph& graph);
