/*
 * Builds what the results tree shows, apart from the tree control: node texts with two decimals,
 * the children a simulation node or a done scan point gets from the in-force options, and the
 * order of a simulation node's children. SectionTreeIndex::build walks the simulation list. It
 * gives a simulation without a node its root and simulation-level children, then slots each done
 * scan point not yet indexed into that root's child list by compareSectionItems, recording where
 * each one went so the tree view can insert nodes in the same order. Per simulation, the index
 * keeps the scan point of each child in display order and the set of points already given a node.
 */
#include "Displays/SectionTree.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "Displays/DisplayKind.h"
#include "Models/NormalizeVector.h"
#include "Options/simulation_options.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"

namespace {

// "%.2f" whatever locale the windowing toolkit installed.
std::string fixed2(double value) {
  std::ostringstream out;
  // The stream gets the classic locale, so the decimal separator is always '.': 1.5 prints as
  // "1.50".
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed);
  out.precision(2);
  out << value;
  return out.str();
}

// A node without children; the arguments follow SectionNode's field order of label, DisplayKind
// and image.
SectionNode leaf(const char* label, int kind, int image) { return {label, kind, image, {}}; }

// The direction truncated to 5 decimals, without its sign, as the comparison sees it.
int truncatedComponent(double component) { return static_cast<int>(std::trunc(std::fabs(component * 100000.0))); }

}  // namespace

std::string simulationNodeText(const std::string& fileName, double beamEnergyKeV) {
  // Only '/' separates folders, and the stem is cut before the dot is sought, so a dot in a folder
  // name is never reached: "data/run1.v2.qvx" gives "run1.v2", then "run1.v2 [20.00 KeV]".
  const std::size_t slash = fileName.find_last_of('/');
  std::string stem = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = stem.find_last_of('.');
  // A name without a dot keeps its whole last component.
  if (dot != std::string::npos) stem.erase(dot);
  return stem + " [" + fixed2(beamEnergyKeV) + " KeV]";
}

std::string scanPointNodeText(const double position[3]) {
  return "(" + fixed2(position[0]) + " nm," + fixed2(position[1]) + " nm," + fixed2(position[2]) + " nm)";
}

std::vector<SectionNode> simulationChildNodes(const simulation_options& inForce) {
  using namespace DisplayKind;
  // Intensity Scans is always first; the other two follow only when their distributions are on, so
  // a root has one to three simulation-level children.
  std::vector<SectionNode> children{leaf("Intensity Scans", IntensityScans, SectionImageGroup)};
  if (inForce.distributions.energyByPositionEnabled)
    children.push_back(leaf("Energy Scan", EnergyScan, SectionImageGroup));
  if (inForce.distributions.pointSpreadFunction)
    children.push_back(leaf("Point Spread Function", PointSpreadFunction, SectionImageGroup));
  return children;
}

SectionNode scanPointSubtree(const double position[3], const simulation_options& inForce) {
  using namespace DisplayKind;
  const OptionsDistributions& d = inForce.distributions;
  // The Distribution group is always made, even with no leaves, and becomes the point node's first
  // child.
  SectionNode distribution = leaf("Distribution", AllDistributions, SectionImageGroup);
  std::vector<SectionNode>& leaves = distribution.children;
  // The two depth leaves come and go together, as do the two surface-radius leaves below.
  if (d.maximumDepth.enabled) {
    leaves.push_back(leaf("ZMax", ZMax, SectionImageLeaf));
    leaves.push_back(leaf("ZMax Backscattered", ZMaxBackscattered, SectionImageLeaf));
  }
  if (d.backscatteredEnergy.enabled) leaves.push_back(leaf("Backscattered Energy", BackscatteredEnergy, SectionImageLeaf));
  if (d.transmittedEnergy.enabled) leaves.push_back(leaf("Transmitted Energy", TransmittedEnergy, SectionImageLeaf));
  if (d.backscatteredRadius.enabled) {
    leaves.push_back(leaf("Surface Radius of BE", SurfaceRadiusBE, SectionImageLeaf));
    leaves.push_back(leaf("Energy of Surface Radius of BE", EnergySurfaceRadiusBE, SectionImageLeaf));
  }
  if (d.backscatteredAngle.enabled) {
    leaves.push_back(leaf("Backscattered Angle", BackscatteredAngle, SectionImageLeaf));
    // The detected angle needs both the angle distribution and the sensor.
    if (inForce.advBackSet.useSensor)
      leaves.push_back(leaf("Detected Backscattered Angle", DetectedBackscatteredAngle, SectionImageLeaf));
  }

  // The scan point node itself opens the Trajectories display.
  SectionNode node{scanPointNodeText(position), Trajectories, SectionImagePoint, {std::move(distribution)}};
  if (d.energyByPositionEnabled) node.children.push_back(leaf("Energy by Position", EnergyByPosition, SectionImageGroup));
  if (d.pointSpreadFunction) node.children.push_back(leaf("PSF by Position", PsfByPosition, SectionImageGroup));
  return node;
}

int compareSectionItems(const double* a, const double* b) {
  // A null position sorts before any real one: (null, p) gives 0 - 1 = -1, (p, null) gives 1, and
  // two nulls give 0, so simulation-level children stay ahead of every scan point.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  // Exact comparisons, x first: (1,5,0) comes before (2,0,0), and only equal x lets y decide.
  for (int axis = 0; axis < 3; ++axis) {
    if (a[axis] < b[axis]) return -1;
    if (a[axis] > b[axis]) return 1;
  }
  return 0;
}

bool scanPointsOnOneLine(const ScanPositions& positions) {
  const std::size_t n = positions.size();
  // Zero or one position counts as a line.
  if (n < 2) return true;
  // z is dropped, so only the direction in x and y is compared.
  double d[3] = {positions[1][0] - positions[0][0], positions[1][1] - positions[0][1], 0.0};
  normalizeVector(d);
  // The bound i + 1 < n - 1 means that with n = 3 the loop never runs; with n = 4 it only compares
  // step 1 to 2 with step 0 to 1.
  for (std::size_t i = 1; i + 1 < n - 1; ++i) {
    double e[3] = {positions[i + 1][0] - positions[i][0], positions[i + 1][1] - positions[i][1], 0.0};
    normalizeVector(e);
    // Absolute truncated values let a reversed direction match: (0.6, 0.8) and (-0.6, -0.8) both
    // give 60000 and 80000.
    if (truncatedComponent(e[0]) != truncatedComponent(d[0]) || truncatedComponent(e[1]) != truncatedComponent(d[1]))
      return false;
    // Each step is compared with the one before it, not with the first.
    d[0] = e[0];
    d[1] = e[1];
  }
  return true;
}

std::vector<SectionTreeUpdate> SectionTreeIndex::build(const std::list<simulation_*>& simulations) {
  // Set before the loop, so an empty list still counts as built and clear then succeeds.
  lastList_ = &simulations;
  std::vector<SectionTreeUpdate> updates;
  for (simulation_* simulation : simulations) {
    SectionTreeUpdate update;
    update.simulation = simulation;
    simulation_data& data = simulation->data();
    const simulation_options& inForce = data.inForceOptions();
    // The text is sent for every simulation, new or not, so a changed energy or file name reaches
    // an existing node.
    update.text = simulationNodeText(data.getFileName(), data.beamEnergy);

    auto found = roots_.find(simulation);
    // A new root gets one null slot per simulation-level child; nulls sort first, so scan points
    // always land after them.
    if (found == roots_.end()) {
      update.newRoot = true;
      update.rootChildren = simulationChildNodes(inForce);
      found = roots_.emplace(simulation, Root{}).first;
      found->second.children.assign(update.rootChildren.size(), nullptr);
    }
    Root& root = found->second;

    // Without per-point distributions no scan point ever gets a node.
    if (inForce.microscope.keepPointDistributions) {
      std::size_t index = 0;
      // State and position never leave memory: nothing is swapped in here.
      simulation->forEachScanPointUnlocked([&](scan_point& point) {
        // Counted before the filter, so pointIndex is the point's place among all points, done or
        // not.
        const std::size_t pointIndex = index++;
        // Unfinished points are left for a later build; a failed set insert means the point
        // already has a node, so no point gets two.
        if (point.state.load() != ScanPointDone || !root.points.insert(&point).second) return;
        // After every child that does not come after it: equal positions keep the
        // order they were added in.
        const auto at = std::upper_bound(root.children.begin(), root.children.end(), &point,
                                         [](const scan_point* added, const scan_point* child) {
                                           // upper_bound passes the new point first; against a
                                           // null child the result is 1, so a point is never put
                                           // before a simulation-level child.
                                           return compareSectionItems(added->position,
                                                                      child ? child->position : nullptr) < 0;
                                         });
        // Taken before the insert moves the elements: with three simulation-level children and one
        // earlier point at smaller x, insertAt is 4.
        const std::size_t insertAt = static_cast<std::size_t>(at - root.children.begin());
        root.children.insert(at, &point);
        // Each insertAt assumes the points recorded before it are already in, so the view must
        // apply them in this order.
        update.newScanPoints.push_back({&point, pointIndex, insertAt, scanPointSubtree(point.position, inForce)});
      });
    }
    updates.push_back(std::move(update));
  }
  return updates;
}

bool SectionTreeIndex::clear() {
  // Before any build there is nothing to forget; after a clear lastList_ stays set, so everBuilt
  // remains true.
  if (!lastList_) return false;
  roots_.clear();
  return true;
}
