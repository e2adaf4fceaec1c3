/*
 * Decides which display the main view builds for a results-tree node kind, and what the shown
 * display's kind means for copying and exporting. Kind 30 (intensity scans) is handled in code
 * before the fixed table is searched, because its class depends on the scan points. Every other
 * kind is looked up by its first matching table row, and a kind with no row gets a default, blank
 * choice.
 */
#include "Displays/DisplayKind.h"

namespace {

// One table row: the node kind that is looked up, and the choice returned for it unchanged.
struct DisplayRow {
  int kind;
  DisplayChoice choice;
};

// Kind 30 is missing: its class depends on the scan points. Unlisted kinds are blank.
constexpr DisplayRow kDisplayTable[] = {
    {DisplayKind::Trajectories, {DisplayClass::Trajectories, DisplayKind::Trajectories, false}},
    {DisplayKind::AllDistributions, {DisplayClass::GraphAll, DisplayKind::AllDistributions, false}},
    {DisplayKind::ZMax, {DisplayClass::Graph, DisplayKind::ZMax, false}},
    {DisplayKind::ZMaxBackscattered, {DisplayClass::Graph, DisplayKind::ZMaxBackscattered, false}},
    {DisplayKind::BackscatteredEnergy, {DisplayClass::Graph, DisplayKind::BackscatteredEnergy, false}},
    {DisplayKind::TransmittedEnergy, {DisplayClass::Graph, DisplayKind::TransmittedEnergy, false}},
    {DisplayKind::SurfaceRadiusBE, {DisplayClass::Graph, DisplayKind::SurfaceRadiusBE, false}},
    {DisplayKind::EnergySurfaceRadiusBE, {DisplayClass::Graph, DisplayKind::EnergySurfaceRadiusBE, false}},
    {DisplayKind::UntitledDistribution, {DisplayClass::Graph, DisplayKind::UntitledDistribution, false}},
    {DisplayKind::BackscatteredAngle, {DisplayClass::Graph, DisplayKind::BackscatteredAngle, false}},
    {DisplayKind::DetectedBackscatteredAngle, {DisplayClass::Graph, DisplayKind::DetectedBackscatteredAngle, false}},
    {DisplayKind::EnergyByPosition, {DisplayClass::EnergyDensity, DisplayKind::EnergyScan, false}},
    {DisplayKind::EnergyScan, {DisplayClass::EnergyDensity, DisplayKind::EnergyScan, true}},
};

}  // namespace

// Example: kind 17 finds its row and gives an energy-density display that carries kind 20 with
// wholeScan false, while kind 20 gives the same class with wholeScan true. Kind 63 has no row and
// falls through to the default choice: class Blank, kind -1.
DisplayChoice chooseDisplay(int kind, bool hasScanPoints, bool onOneLine) {
  if (kind == DisplayKind::IntensityScans) {
    if (!hasScanPoints) return {};
    // The returned display keeps kind 30 whether it is a line-scan graph or an intensity map.
    return {onOneLine ? DisplayClass::Graph : DisplayClass::Intensity, kind, false};
  }
  for (const DisplayRow& row : kDisplayTable)
    if (row.kind == kind) return row.choice;
  return {};
}

std::string displayClassName(DisplayClass displayClass) {
  switch (displayClass) {
    case DisplayClass::Blank:
      return "DisplayBlank";
    case DisplayClass::Trajectories:
      return "Display_Trajectories";
    case DisplayClass::GraphAll:
      return "Display_GraphAll";
    case DisplayClass::Graph:
      return "Display_Graph";
    case DisplayClass::EnergyDensity:
      return "Display_Energy_Density";
    case DisplayClass::Intensity:
      return "Display_Intensity";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "DisplayBlank";
}

// An energy-by-position display carries kind 20, so the EnergyScan test covers it too. For kind
// 30, onOneLine true means a graph (true) and false means an intensity map (false).
bool isGdiOnly(int displayKind, bool onOneLine) {
  if (displayKind == DisplayKind::Trajectories || displayKind == DisplayKind::EnergyScan) return false;
  if (displayKind == DisplayKind::IntensityScans) return onOneLine;
  return true;
}

int exportFileDialogKind(int displayKind, bool onOneLine) {
  return (displayKind == DisplayKind::IntensityScans && !onOneLine) ? 5 : 4;
}

// Every file kind other than 0, negatives included, gets the text code.
char exportCodeForFileKind(int fileKind) { return fileKind == 0 ? '*' : '\n'; }
