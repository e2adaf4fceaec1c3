/*
 * Turns kept electron trajectories and the sample into coloured geometry for the 3-D display. That
 * geometry covers segments between successive collisions, markers at the collision kinds the
 * display mode asks for, the substrate's box and colour, axis ticks with their labels, and the
 * energy legend's labels. buildTrajectoryScene first counts trajectories against a limit on
 * primaries and a draw-cost budget, then emits geometry only for those that fit. A segment's
 * colour comes from the display options: backscatter highlight, region, energy ratio to the
 * trajectory's first collision, or trajectory order.
 */
#include "Displays/TrajectoryScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Base/Constants.h"
#include "Base/Utilities.h"
#include "Options/OptionsDisplay.h"
#include "Results/electron_trajectory.h"
#include "Geometry/CTriangle.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"

// Folds t = 1 - x around 0.5 so b runs 0 to 1 on each half: x = 1 gives (1, 1, 0), x = 0.75 gives
// (1, 0.35, 0), x = 0.5 gives (1, 0, 0), x = 0.25 gives (0, 0.6, 0.325), and x = 0 gives (0, 0,
// 0.65).
Rgb energyToColour(double x) {
  const double t = 1.0 - x;
  const double s = t < 0.5 ? -1.0 : 1.0;
  const double b = (t - 0.5) * s * 2.0;
  if (s > 0.0)
    return {b < 0.5 ? 1.0 - 2.0 * b : 0.0, b < 0.5 ? 1.2 * b : 1.2 * (1.0 - b), 0.65 * b};
  return {1.0, b <= 0.5 ? 0.7 * b : (2.0 * b - 1.0) * 0.65 + 0.35, 0.0};
}

const char* applicationName() { return "WinQuivex"; }
const char* applicationVersion() { return "3.3.0.4"; }

std::string formatLabelV(const char* format, va_list args) {
  // vsnprintf cuts text longer than 255 characters and always ends the buffer with a terminator.
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

std::string formatLabel(const char* format, ...) {
  va_list args;
  // The va_list is started and ended here so that formatLabelV can serve callers holding their own
  // list.
  va_start(args, format);
  std::string text = formatLabelV(format, args);
  va_end(args);
  return text;
}

namespace {

Rgba withAlpha(const Rgb& c, double alpha) { return {c.r, c.g, c.b, alpha}; }

std::optional<Rgb> markerColour(CollisionKind type, int mode) {
  // Region boundaries show in two modes; each other kind shows only in its one mode, and anything
  // else gets no marker.
  if (type == CollisionKind::RegionBoundary && (mode == CollisionsAllIntersections || mode == CollisionsRegionIntersect))
    return Rgb{0, 1, 0};
  if (type == CollisionKind::NodeBoundary && mode == CollisionsAllIntersections) return Rgb{1, 1, 0};
  if (type == CollisionKind::Recalc && mode == CollisionsInelastic) return Rgb{1, 0, 1};
  if (type == CollisionKind::Atom && mode == CollisionsElastic) return Rgb{0.5, 0, 1};
  return std::nullopt;
}

Rgb regionColour(const Region_Info* region) {
  // A collision without a region is drawn grey.
  if (!region) return {0.7, 0.7, 0.7};
  return {region->color[0], region->color[1], region->color[2]};
}

Rgb segmentColour(const electron_trajectory& trajectory, const trajectory_collision& point, double e0,
                  const OptionsDisplay& display) {
  const bool secondary = trajectory.flags & TrajectorySecondary;
  // Backscatter highlighting wins over every colouring mode: purple for secondaries, red for
  // primaries.
  if ((trajectory.flags & TrajectoryBackscattered) && display.highlightBackscattered)
    return secondary ? Rgb{0.5, 0, 0.5} : Rgb{1, 0, 0};
  if (display.trajectoryColouring == TrajectoryByRegion) return regionColour(point.region);
  if (display.trajectoryColouring == TrajectoryByEnergy) {
    // A first collision without energy would make every ratio meaningless.
    const double ratio = point.energy / e0;
    // A zero or non-finite first energy gives ratio 0, which draws as (0, 0, 0.65).
    return energyToColour(e0 > 0.0 && std::isfinite(ratio) ? ratio : 0.0);
  }
  // Any other colouring: blue for order 1, green otherwise.
  return trajectory.order == 1 ? Rgb{0, 0, 1} : Rgb{0, 1, 0};
}

Point3 pointOf(const trajectory_collision& c) { return {c.x, c.y, c.z}; }

}  // namespace

namespace {

uint64_t drawCost(const electron_trajectory& trajectory, const OptionsDisplay& display) {
  const std::vector<trajectory_collision*>& points = trajectory.collisions;
  // One unit per segment (collisions - 1), none when lines are hidden, plus kMarkerDrawCost per
  // marker: 10 collisions with 2 markers cost 9 + 2 * kMarkerDrawCost.
  uint64_t cost = display.trajectoryColouring == TrajectoryInvisible || points.empty() ? 0 : points.size() - 1;
  for (const trajectory_collision* point : points)
    if (markerColour(point->type, display.collisionDisplay)) cost += kMarkerDrawCost;
  return cost;
}

}  // namespace

TrajectoryScene buildTrajectoryScene(const std::vector<electron_trajectory*>& kept, int limit,
                                     const OptionsDisplay& display, uint64_t mostCost) {
  TrajectoryScene scene;
  // Counted first, so that the scene is never made larger than it may be.
  std::size_t taken = 0;
  uint64_t cost = 0;
  bool full = false;
  for (const electron_trajectory* trajectory : kept) {
    // The limit caps primaries: once limit primaries are counted, the loop stops before any later
    // trajectory, secondary or not.
    if (scene.wanted >= limit) break;
    if (!trajectory) continue;
    const bool primary = !(trajectory->flags & TrajectorySecondary);
    const uint64_t more = drawCost(*trajectory, display);
    // wantedCost adds every counted trajectory, shown or not.
    scene.wantedCost += more;
    // Once one trajectory does not fit, full stays true and later, cheaper ones are not taken
    // either, so the shown ones are a prefix of the non-null trajectories.
    full = full || cost + more > mostCost;
    if (!full) {
      cost += more;
      ++taken;
      if (primary) ++scene.shown;
    }
    if (primary) ++scene.wanted;
  }
  const double alpha = display.trajectoryOpacity;
  // Walks kept again, skipping nulls the same way, until the taken count is reached, so exactly
  // the accepted prefix is drawn.
  for (std::size_t i = 0, seen = 0; seen < taken; ++i) {
    const electron_trajectory* trajectory = kept[i];
    if (!trajectory) continue;
    ++seen;
    const std::vector<trajectory_collision*>& points = trajectory->collisions;
    if (points.empty()) continue;
    // The first collision's energy is the reference for energy colouring of every segment of this
    // trajectory.
    const double e0 = points.front()->energy;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const trajectory_collision& point = *points[k];
      if (const std::optional<Rgb> marker = markerColour(point.type, display.collisionDisplay))
        scene.markers.push_back({pointOf(point), withAlpha(*marker, alpha)});
      // The last collision can still get a marker but starts no segment.
      if (display.trajectoryColouring == TrajectoryInvisible || k + 1 == points.size()) continue;
      scene.segments.push_back(
          {pointOf(point), pointOf(*points[k + 1]), withAlpha(segmentColour(*trajectory, point, e0, display), alpha)});
    }
  }
  return scene;
}

std::optional<Rgb> sampleTriangleColour(const CTriangle& triangle, const quivex_sample& sample, int colouring) {
  switch (colouring) {
    case SampleGray:
      return Rgb{0.7, 0.7, 0.7};
    case SampleByRegion: {
      Rgb colour{0.7, 0.7, 0.7};
      // Every region is checked, so with repeated ids the last match in map order sets the colour;
      // no match leaves grey.
      for (const auto& entry : sample.regions)
        if (entry.second && entry.second->regionId == triangle.regionIdB) colour = regionColour(entry.second.get());
      return colour;
    }
    case SampleWireFrame:
      return Rgb{0, 0, 0};
    default:
      // Other colourings draw no triangles.
      return std::nullopt;
  }
}

std::optional<std::array<Point3, 8>> substrateBox(const quivex_sample& sample) {
  if (!sample.hasSubstrate) return std::nullopt;
  const double halfX = std::fabs(sample.substrate.scale.x) / 2, halfY = std::fabs(sample.substrate.scale.y) / 2;
  // Depth is the larger half side: a scale of 100 by 40 gives half sides 50 and 20 and a depth of
  // 50.
  const double depth = std::max(halfX, halfY);
  // Zero, NaN or infinite sides give no box.
  if (!(halfX > 0 && halfY > 0 && std::isfinite(halfX) && std::isfinite(halfY))) return std::nullopt;
  // The turn the sample's triangles took: tilt in the x-z plane, then rotation in x-y,
  // whole turns taken away in degrees, where it is exact.
  const double tilt = withinOneTurn(sample.tilt) * MathConstants::kPi / 180;
  const double rotation = withinOneTurn(sample.rotation) * MathConstants::kPi / 180;
  std::array<Point3, 8> box;
  for (int k = 0; k < 8; ++k) {
    // The bits of k pick the corner: bit 0 for +x, bit 1 for +y, bit 2 for the face at depth, so k
    // = 5 is (halfX, -halfY, depth).
    double x = k & 1 ? halfX : -halfX, y = k & 2 ? halfY : -halfY, z = k & 4 ? depth : 0.0;
    // tx holds the tilted x because z is overwritten before x is rotated.
    const double tx = x * std::cos(tilt) - z * std::sin(tilt);
    z = x * std::sin(tilt) + z * std::cos(tilt);
    x = tx * std::cos(rotation) - y * std::sin(rotation);
    y = tx * std::sin(rotation) + y * std::cos(rotation);
    box[k] = {x, y, z};
  }
  return box;
}

std::optional<Rgb> substrateColour(const quivex_sample& sample, int colouring) {
  // These modes never read the triangle, so a default one serves.
  if (colouring != SampleByRegion) return sampleTriangleColour(CTriangle(), sample, colouring);
  for (const auto& entry : sample.regions)
    if (entry.second)
      for (const ObjectSide& side : entry.second->objectSides)
        if (side.object == &sample.substrate && side.side == 1) return regionColour(entry.second.get());
  return Rgb{0.7, 0.7, 0.7};
}

std::vector<AxisTick> axisTicks(const double centre[3], double distance, double factor) {
  const double cx = centre[0], cy = centre[1], cz = centre[2];
  // d is the half length of each line: distance 100 and factor 0.5 give lines from -50 to 50 about
  // the centre, with ticks at offsets -25, 0 and 25.
  const double d = distance * factor;
  std::vector<AxisTick> ticks;
  // Each label is named at 0.95 of the way out, next to the line's end it stands by.
  auto add = [&](const Point3& from, const Point3& to, const Point3& anchor, bool nearFrom, std::string text) {
    ticks.push_back({from, to, anchor, nearFrom ? from : to, std::move(text)});
  };
  // Three offsets with six lines each make 18 ticks.
  for (int i = -1; i <= 1; ++i) {
    const double w = i * d / 2;
    // "%.f" rounds to a whole nanometre, and the axis letter follows the number, as in "25x nm".
    add({cx + w, cy + d, cz}, {cx + w, cy - d, cz}, {cx + w, cy + 0.95 * d, cz}, true, formatLabel("%.fx nm", cx + w));
    add({cx + d, cy + w, cz}, {cx - d, cy + w, cz}, {cx + 0.95 * d, cy + w, cz}, true, formatLabel("%.fy nm", cy + w));
    add({cx, cy + d, cz + w}, {cx, cy - d, cz + w}, {cx, cy + 0.95 * d, cz + w}, true, formatLabel("%.fz nm", cz + w));
    // Lines running along z are anchored near their -d end, so their labels go past the to point.
    add({cx, cy + w, cz + d}, {cx, cy + w, cz - d}, {cx, cy + w, cz - 0.95 * d}, false, formatLabel("%.fy nm", cy + w));
    add({cx + d, cy, cz + w}, {cx - d, cy, cz + w}, {cx + 0.95 * d, cy, cz + w}, true, formatLabel("%.fz nm", cz + w));
    add({cx + w, cy, cz + d}, {cx + w, cy, cz - d}, {cx + w, cy, cz - 0.95 * d}, false, formatLabel("%.fx nm", cx + w));
  }
  return ticks;
}

std::array<LegendLabel, 5> legendLabels(double beamEnergy) {
  // The positions -6 to 6 match the bar's height, and only the ends carry the unit: a beam of 20
  // gives "0.00 KeV", "5.00", "10.00", "15.00" and "20.00 KeV".
  return {{{-6, formatLabel("%.2f KeV", 0.0)},
           {-3, formatLabel("%.2f", beamEnergy / 4)},
           {0, formatLabel("%.2f", beamEnergy / 2)},
           {3, formatLabel("%.2f", 3 * beamEnergy / 4)},
           {6, formatLabel("%.2f KeV", beamEnergy)}}};
}
