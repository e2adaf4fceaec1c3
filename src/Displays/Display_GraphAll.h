#pragma once
// Every enabled distribution of one scan point, each in a cell of a grid, drawn as
// the single graph display draws its curve.

#include <vector>

#include "Displays/Display.h"
#include "Displays/SectionItem.h"

class simulation_options;
class scan_point_results;
class GraphData;

// The distribution a graph kind (10 to 16, 21, 22) shows, or null (also for kinds
// that are not distributions).
GraphData* distributionOfKind(scan_point_results& results, int kind);

// The graph kinds of the enabled distributions, in the order they fill the cells.
std::vector<int> enabledDistributionKinds(const simulation_options& options);

struct GraphGrid {
  int columns;
  int rows;
};
// The grid a view of width x height shows cells in: as many columns (at most three)
// as leave each plot the most room, so a small or narrow view gets fewer columns and
// more rows.
GraphGrid readableGraphGrid(int cells, int width, int height);

// The text height in a cell of that height: a little larger in large cells, never
// below legible.
int graphCellFontHeight(int cellHeight);

// The blank border inside each cell, so that one cell's texts never touch the next's.
constexpr int kGraphCellMargin = 4;

class Display_GraphAll : public Display {
 public:
  // Copies the lock, so the point stays in memory while shown. options are the
  // simulation's in-force options and must outlive the display.
  Display_GraphAll(DisplaySettings* settings, const ScanPointLock& lock, const simulation_options* options,
                   int width, int height);

  // Each cell sets the shared graph ranges to its own data, so the last cell's
  // ranges remain in the graph options afterwards.
  void draw(DrawTarget& target) override;


 private:
  const simulation_options* options_;
  ScanPointLock scanPoint_;
};
