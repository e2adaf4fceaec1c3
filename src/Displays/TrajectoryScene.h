#pragma once
// What the trajectory display draws, decided without OpenGL: the colour ramp, the
// coloured segments and collision markers of the kept trajectories, the sample's
// triangle colours, the axis ticks and the legend labels.

#include <array>
#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CTriangle;
class OptionsDisplay;
class quivex_sample;
struct electron_trajectory;

struct Rgb {
  double r = 0.0, g = 0.0, b = 0.0;
};
struct Rgba {
  double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
};
using Point3 = std::array<double, 3>;

// The energy ramp, x from 0 to 1: dark blue at 0, red at 0.5, yellow at 1.
Rgb energyToColour(double x);

// The names the results text export writes in its header.
const char* applicationName();
const char* applicationVersion();

// printf into at most 255 characters: a label of a huge coordinate is cut, never
// overflows.
std::string formatLabel(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatLabelV(const char* format, va_list args);

struct TrajectoryMarker {
  Point3 at{};
  Rgba colour;
};
struct TrajectorySegment {
  Point3 from{};
  Point3 to{};
  Rgba colour;
};
struct TrajectoryScene {
  std::vector<TrajectoryMarker> markers;
  std::vector<TrajectorySegment> segments;
  // Trajectories taken and those limit asked for (secondaries not counted), and what
  // all of these would cost (below).
  int shown = 0;
  int wanted = 0;
  uint64_t wantedCost = 0;
};

// What a trajectory display draws is counted in segments, a collision marker (a small
// sphere) costing as much as kMarkerDrawCost of them. A display draws at most
// kMostDrawnSegments: a run may keep tens of millions of segments, whose scene and
// compiled drawing take gigabytes and several seconds at every paint. One costs
// about kDrawnSegmentBytes of memory, scene and drawing together.
constexpr uint64_t kMarkerDrawCost = 10;
constexpr uint64_t kMostDrawnSegments = 1000000;
constexpr uint64_t kDrawnSegmentBytes = 250;

// The kept trajectories in order while fewer than limit non-secondary ones were
// taken (secondaries never count) and the next one keeps the cost within mostCost,
// coloured by the display options. The cost is judged from the kept collisions before
// any segment is made.
TrajectoryScene buildTrajectoryScene(const std::vector<electron_trajectory*>& kept, int limit,
                                     const OptionsDisplay& display, uint64_t mostCost = kMostDrawnSegments);

// A sample triangle's colour by the "Sample Coloration" mode, nothing when hidden.
std::optional<Rgb> sampleTriangleColour(const CTriangle& triangle, const quivex_sample& sample, int colouring);

// The substrate as a solid: its rectangle at z = 0 and the material under it, as deep
// as the rectangle is half wide, turned with the sample (tilt, then rotation). Corner
// k has x high when bit 0 is set, y high with bit 1 and lies at the bottom with bit 2.
// Nothing without a substrate or with a flat or unusable rectangle.
std::optional<std::array<Point3, 8>> substrateBox(const quivex_sample& sample);
// The substrate's colour by the "Sample Coloration" mode (by region: the colour of the
// material under its surface), nothing when hidden.
std::optional<Rgb> substrateColour(const quivex_sample& sample, int colouring);

// One labelled tick of the axes: a line, and its text named at the anchor near one of
// the line's ends (labelEnd), past which the screen layout writes it.
struct AxisTick {
  Point3 from{};
  Point3 to{};
  Point3 anchor{};
  Point3 labelEnd{};
  std::string text;
};
// The 18 ticks around the pan centre, spanning distance x factor each way.
std::vector<AxisTick> axisTicks(const double centre[3], double distance, double factor);

// The legend's five labels for a beam energy in keV, bottom to top, at y -6 to 6.
struct LegendLabel {
  double y = 0.0;
  std::string text;
};
std::array<LegendLabel, 5> legendLabels(double beamEnergy);
