/*
 * Draws every enabled distribution of one scan point in a grid of cells. enabledDistributionKinds
 * lists the kinds in a fixed order, and readableGraphGrid picks the column and row counts. For
 * each cell, a temporary Display_Graph is built on the distribution from distributionOfKind,
 * autoscaled and drawn into the cell. The temporary graphs share the display's settings, so each
 * one writes its ranges into the same graph options.
 */
#include "Displays/Display_GraphAll.h"

#include <algorithm>

#include "Displays/DisplayKind.h"
#include "Displays/Display_Graph.h"
#include "Displays/GraphDrawing.h"
#include "Options/simulation_options.h"
#include "Results/scan_point_results.h"

// Maps a graph kind to the matching distribution in the scan point's results; any other kind gives
// null.
GraphData* distributionOfKind(scan_point_results& results, int kind) {
  switch (kind) {
    case DisplayKind::ZMax:
      return results.zMax.get();
    case DisplayKind::ZMaxBackscattered:
      return results.zMaxBackscattered.get();
    case DisplayKind::BackscatteredEnergy:
      return results.backscatteredEnergy.get();
    case DisplayKind::TransmittedEnergy:
      return results.transmittedEnergy.get();
    case DisplayKind::SurfaceRadiusBE:
      return results.surfaceRadius.get();
    case DisplayKind::EnergySurfaceRadiusBE:
      return results.surfaceRadiusEnergy.get();
    // No node shows the untitled kind; it names the distribution after kind 15's.
    case DisplayKind::UntitledDistribution:
    case DisplayKind::BackscatteredAngle:
      return results.backscatteredAngle.get();
    case DisplayKind::DetectedBackscatteredAngle:
      return results.detectedBackscatteredAngle.get();
    default:
      return nullptr;
  }
}

// Example: with every distribution enabled and the sensor in use, eight kinds are returned. The
// detected-angle kind is added only when the angle distribution is enabled and the sensor is used.
std::vector<int> enabledDistributionKinds(const simulation_options& options) {
  const OptionsDistributions& d = options.distributions;
  std::vector<int> kinds;
  if (d.maximumDepth.enabled) kinds.insert(kinds.end(), {DisplayKind::ZMax, DisplayKind::ZMaxBackscattered});
  if (d.backscatteredEnergy.enabled) kinds.push_back(DisplayKind::BackscatteredEnergy);
  if (d.transmittedEnergy.enabled) kinds.push_back(DisplayKind::TransmittedEnergy);
  if (d.backscatteredRadius.enabled)
    kinds.insert(kinds.end(), {DisplayKind::SurfaceRadiusBE, DisplayKind::EnergySurfaceRadiusBE});
  if (d.backscatteredAngle.enabled) {
    kinds.push_back(DisplayKind::BackscatteredAngle);
    if (options.advBackSet.useSensor) kinds.push_back(DisplayKind::DetectedBackscatteredAngle);
  }
  return kinds;
}

// Example: 5 cells in 900 by 600 pixels. One column gives 5 rows and room min(600, 120) = 120. Two
// columns give 3 rows and min(300, 200) = 200. Three columns give 2 rows and min(200, 300) = 200,
// which is not larger, so 2 columns by 3 rows are kept. Ties keep the fewer columns, and 0 or 1
// cells give 1 by 1.
GraphGrid readableGraphGrid(int cells, int width, int height) {
  if (cells <= 1) return {1, 1};
  // A plot reads best about one and a half times as wide as high.
  constexpr double kAspect = 1.5;
  GraphGrid best{1, cells};
  double bestRoom = -1;
  for (int columns = 1; columns <= std::min(cells, 3); ++columns) {
    const int rows = (cells + columns - 1) / columns;
    const double room = std::min(width / columns / kAspect, static_cast<double>(height / rows));
    if (room > bestRoom) {
      bestRoom = room;
      best = {columns, rows};
    }
  }
  return best;
}

// Example: a 400-pixel cell gives 20, capped at 15. Small cells get kLegibleGraphFontHeight, which
// std::clamp requires to be at most 15.
int graphCellFontHeight(int cellHeight) { return std::clamp(cellHeight / 20, kLegibleGraphFontHeight, 15); }

Display_GraphAll::Display_GraphAll(DisplaySettings* settings, const ScanPointLock& lock,
                                   const simulation_options* options, int width, int height)
    : Display(DisplayKind::AllDistributions, settings, width, height),
      options_(options),
      scanPoint_(lock) {}

void Display_GraphAll::draw(DrawTarget& target) {
  if (!target.canvas) return;
  fillWhiteRect(*target.canvas, {0, 0, width(), height()});
  // The background is cleared even when there is nothing to draw.
  if (!options_ || !scanPoint_) return;

  const std::vector<int> kinds = enabledDistributionKinds(*options_);
  const GraphGrid grid = readableGraphGrid(static_cast<int>(kinds.size()), width(), height());
  const int cellWidth = width() / grid.columns;
  const int cellHeight = height() / grid.rows;
  const int fontHeight = graphCellFontHeight(cellHeight);
  for (size_t cell = 0; cell < kinds.size(); ++cell) {
    GraphData* data = distributionOfKind(scanPoint_->results, kinds[cell]);
    // A distribution missing from the results leaves its cell empty.
    if (!data) continue;
    // Built without a scales dialog and only for this draw call, so it cannot edit options.
    Display_Graph graph(kinds[cell], settings(), data, cellWidth, cellHeight);
    graph.autoScale();
    // Cells fill row by row by their index in kinds, so a missing distribution leaves a gap at its
    // place and does not move the rest.
    const int column = static_cast<int>(cell) % grid.columns;
    const int row = static_cast<int>(cell) / grid.columns;
    graph.drawGraph(*target.canvas, column * cellWidth + kGraphCellMargin, row * cellHeight + kGraphCellMargin,
                    cellWidth - 2 * kGraphCellMargin, cellHeight - 2 * kGraphCellMargin, fontHeight);
  }
}
