#pragma once
// The kinds of the results tree's nodes, which display each one builds, and the
// choices the main view makes from the kind of the display it shows.

#include <string>

namespace DisplayKind {
enum : int {
  Blank = -1,
  Trajectories = 0,
  AllDistributions = 9,
  ZMax = 10,
  ZMaxBackscattered = 11,
  BackscatteredEnergy = 12,
  TransmittedEnergy = 13,
  SurfaceRadiusBE = 14,
  EnergySurfaceRadiusBE = 15,
  UntitledDistribution = 16,
  EnergyByPosition = 17,
  EnergyScan = 20,
  BackscatteredAngle = 21,
  DetectedBackscatteredAngle = 22,
  IntensityScans = 30,
  PointSpreadFunction = 63,
  PsfByPosition = 64,
};
}  // namespace DisplayKind

enum class DisplayClass {
  Blank,         // DisplayBlank
  Trajectories,  // Display_Trajectories
  GraphAll,      // Display_GraphAll
  Graph,         // Display_Graph over a distribution, or over a line scan for kind 30
  EnergyDensity, // Display_Energy_Density
  Intensity,     // Display_Intensity over an intensity map
};

// What the main view builds for a node kind.
struct DisplayChoice {
  DisplayClass displayClass = DisplayClass::Blank;
  int displayKind = DisplayKind::Blank;  // the kind the built display carries
  bool wholeScan = false;                // energy density: the whole scan, not one point
};

// hasScanPoints: a simulation is given and has scan points. onOneLine: its in-force
// positions pass scanPointsOnOneLine; only read for the intensity kind.
DisplayChoice chooseDisplay(int kind, bool hasScanPoints, bool onOneLine);

// The class name, for messages and logs.
std::string displayClassName(DisplayClass displayClass);

// Whether a copy of the shown display needs only its 2-D picture: false for the
// trajectory and energy-density displays and for an intensity map (kind 30 whose
// points are not on one line), true for the rest, blank included.
bool isGdiOnly(int displayKind, bool onOneLine);

// The file dialog of "Export Data": 5 (text or TIFF) for an intensity map, else 4
// (text only).
int exportFileDialogKind(int displayKind, bool onOneLine);

// The export code for a chosen file's kind (fileKindFromExtension): '*' writes a
// TIFF image for kind 0 (".tiff", ".tif"), '\n' writes text for everything else.
char exportCodeForFileKind(int fileKind);
