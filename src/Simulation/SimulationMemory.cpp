#include "Simulation/SimulationMemory.h"

#include <algorithm>
#include <mutex>
#include <sstream>

#include "Options/OptionsRuntime.h"
#include "Results/electron_trajectory.h"
#include "Results/simulation_results.h"
#include "Sample/OctTree.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/MeshObject.h"
#include "Simulation/ScanPointBlock.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"

namespace {

// What the allocator adds to every block, and a node of a std::map besides its value.
constexpr std::int64_t kBlockOverhead = 16;
constexpr std::int64_t kMapNodeBytes = 48;
// A sample object or a region besides the vectors counted on their own: the largest
// shapes hold a few hundred bytes of fields, a region its composition.
constexpr std::int64_t kObjectBytes = 512;
constexpr std::int64_t kRegionBytes = 1024;

template <typename T>
std::int64_t vectorBytes(const std::vector<T>& list) {
  return list.capacity() == 0 ? 0 : static_cast<std::int64_t>(list.capacity() * sizeof(T)) + kBlockOverhead;
}

std::int64_t nodeBytes(const OctTreeNode& node) {
  std::int64_t bytes = static_cast<std::int64_t>(sizeof(OctTreeNode)) + kBlockOverhead + vectorBytes(node.triangles);
  for (const auto& child : node.children)
    if (child) bytes += nodeBytes(*child);
  return bytes;
}

std::int64_t treeBytes(const OctTree& tree) {
  return static_cast<std::int64_t>(sizeof(OctTree) + tree.triangleCount() * sizeof(CTriangle)) + nodeBytes(tree.root());
}

std::int64_t graphBytes(const GraphData& graph) {
  return static_cast<std::int64_t>(sizeof(GraphData)) + vectorBytes(graph.values()) + vectorBytes(graph.positions());
}

std::int64_t resultsBytes(const simulation_results& results) {
  std::int64_t bytes = sizeof(simulation_results);
  if (results.pointSpreadFunction) bytes += graphBytes(*results.pointSpreadFunction);
  if (results.totalEnergyMatrix) bytes += results.totalEnergyMatrix->memorySize();
  if (results.totalDiffusedEnergyMatrix) bytes += results.totalDiffusedEnergyMatrix->memorySize();
  return bytes;
}

// The point's own estimate counts a kept trajectory as its record; the copy holds
// every collision of it. Under the point's lock: a worker that has not done with the
// point yet (its state is what it is until then) may still release or add to it.
std::int64_t scanPointBytes(const scan_point& point) {
  std::lock_guard<std::recursive_mutex> lock(point.mutex);
  std::int64_t bytes = point.memorySize() + static_cast<std::int64_t>(sizeof(scan_point)) -
                       electron_trajectory::kMemorySize * static_cast<std::int64_t>(point.keptTrajectories.size());
  for (const electron_trajectory* trajectory : point.keptTrajectories)
    if (trajectory) bytes += keptTrajectoryBytes(*trajectory);
  return bytes + vectorBytes(point.keptTrajectories);
}

// A kept trajectory before its run: its record and list, and each point with its
// place in the list.
double plannedTrajectoryBytes(double points) {
  return static_cast<double>(sizeof(electron_trajectory) + kBlockOverhead + kBlockOverhead) +
         points * static_cast<double>(sizeof(trajectory_collision) + kBlockOverhead + sizeof(void*));
}

constexpr double kGraphBytes = 216.0 + 64.0;  // besides its bins, with its titles
constexpr double kRegionDepositBytes = kMapNodeBytes + 24.0;

double nonNegative(double value) { return std::max(value, 0.0); }

// Cells of the energy grid the options lay out (EnergyMatrix::allocate).
double gridCells(const OptionsDistributions& d) {
  switch (d.energyGridLayout) {
    case GridCartesian:
      return nonNegative(d.cartesianDivisions[0]) * nonNegative(d.cartesianDivisions[1]) *
             nonNegative(d.cartesianDivisions[2]);
    case GridCylindric:
      return nonNegative(d.cylindricRadiusDivisions) * nonNegative(d.cylindricDepthDivisions);
    case GridSpheric:
      return nonNegative(d.sphericDivisions);
    default:
      return 0.0;
  }
}

// Bins of the simulation's point-spread function (simulation_results::prepare), at most.
double spreadFunctionBins(const OptionsDistributions& d) {
  switch (d.energyGridLayout) {
    case GridCartesian:
      return std::max(nonNegative(d.cartesianDivisions[0]), nonNegative(d.cartesianDivisions[1]));
    case GridCylindric:
      return nonNegative(d.cylindricRadiusDivisions);
    case GridSpheric:
      return nonNegative(d.sphericDivisions);
    default:
      return 0.0;
  }
}

// An energy matrix and its diffused companion over the grid.
double matrixPairBytes(const OptionsDistributions& d) { return 140.0 + 292.0 + 2.0 * 8.0 * gridCells(d); }

// The sum of graphBytes(bins) over the distribution graphs one scan point fills
// (ScanPointCalculator::prepareResults).
template <typename GraphBytes>
double sumPointGraphs(const simulation_options& options, GraphBytes graphBytes) {
  const OptionsDistributions& d = options.distributions;
  const auto graphs = [&graphBytes](const DistributionRange& range, double count) {
    return range.enabled ? count * graphBytes(nonNegative(range.divisions)) : 0.0;
  };
  return graphs(d.maximumDepth, 2) + graphs(d.backscatteredEnergy, 1) + graphs(d.transmittedEnergy, 1) +
         graphs(d.backscatteredRadius, 2) + graphs(d.backscatteredAngle, options.advBackSet.useSensor ? 2 : 1);
}

// The distribution graphs of one scan point in memory, a value a bin.
double pointGraphBytes(const simulation_options& options) {
  return sumPointGraphs(options, [](double bins) { return kGraphBytes + 8.0 * bins; });
}

// The block of a scan point in a results file before its deposits, distributions,
// matrices, detector angles and trajectories: measured once on an empty point.
double emptyPointBlockBytes() {
  static const double bytes = [] {
    scan_point point(0.0, 0.0, 0.0, nullptr);
    std::ostringstream block;
    writeScanPointBlock(block, point);
    return static_cast<double>(block.tellp());
  }();
  return bytes;
}

// A region deposit record in a scan point's block, and a scan position in the list.
constexpr double kDepositFileBytes = 24.0;
constexpr double kPositionFileBytes = 24.0;

// The detector's kept angles of one point: a histogram, or every transmitted electron's angle.
double detectorBytes(const simulation_options& options) {
  const OptionsADFSet& adf = options.adf;
  if (!adf.enabled || !adf.keepAngles) return 0.0;
  return adf.maxKeptAngles > 0 ? 4.0 * adf.maxKeptAngles : 8.0 * nonNegative(options.microscope.electronCount);
}

}  // namespace

std::int64_t keptTrajectoryBytes(const electron_trajectory& trajectory) {
  return static_cast<std::int64_t>(sizeof(electron_trajectory)) + kBlockOverhead + vectorBytes(trajectory.collisions) +
         static_cast<std::int64_t>(trajectory.collisions.size()) *
             (static_cast<std::int64_t>(sizeof(trajectory_collision)) + kBlockOverhead);
}

double estimatedTrajectoryPoints(double beamEnergy) { return 6.0 + 18.0 * nonNegative(beamEnergy); }

std::int64_t estimateSampleBytes(const quivex_sample& sample) {
  std::int64_t bytes = sizeof(quivex_sample);
  for (const auto& entry : sample.objects) {
    bytes += kMapNodeBytes + kObjectBytes;
    if (const auto* mesh = dynamic_cast<const MeshObject*>(entry.second.get())) bytes += vectorBytes(mesh->triangles);
  }
  for (const auto& entry : sample.regions)
    bytes += kMapNodeBytes + kRegionBytes + (entry.second ? vectorBytes(entry.second->objectSides) : 0);
  if (sample.tree) bytes += treeBytes(*sample.tree);
  return bytes;
}

std::int64_t estimateCopyBytes(const simulation_& simulation) {
  const simulation_data& data = simulation.data();
  std::int64_t bytes = static_cast<std::int64_t>(2 * sizeof(simulation_options) + sizeof(simulation_data)) +
                       estimateSampleBytes(data.definedSample()) + estimateSampleBytes(data.inForceSample()) +
                       vectorBytes(data.inForcePositions) + vectorBytes(data.definedPositions) +
                       resultsBytes(data.results());
  simulation.forEachScanPointUnlocked([&bytes](scan_point& point) { bytes += scanPointBytes(point); });
  return bytes;
}

std::int64_t estimateResultsBytes(const simulation_& simulation) {
  std::int64_t bytes = resultsBytes(simulation.data().results());
  simulation.forEachScanPointUnlocked([&bytes](scan_point& point) { bytes += scanPointBytes(point); });
  return bytes;
}

RunMemoryEstimate estimateRunBytes(const simulation_& simulation, const OptionsRuntime& runtime, bool pointsSwapped,
                                   RunSettings settings) {
  const simulation_data& data = simulation.data();
  const bool defined = settings == RunSettings::Defined;
  const simulation_options& options = defined ? data.definedOptions() : data.inForceOptions();
  const quivex_sample& sample = defined ? data.definedSample() : data.inForceSample();
  const ScanPositions& positions = defined ? data.definedPositions : data.inForcePositions;
  const OptionsDistributions& d = options.distributions;
  // A run without positions gets one at (0, 0, 0).
  const double points = static_cast<double>(std::max<std::size_t>(positions.size(), 1));
  const double electrons = nonNegative(options.microscope.electronCount);
  const bool perPoint = options.microscope.keepPointDistributions != 0;

  const double matrices = d.energyByPositionEnabled ? matrixPairBytes(d) : 0.0;
  const double graphs = pointGraphBytes(options);
  const double detector = detectorBytes(options);

  double trajectories = 0.0;
  if (runtime.keepTrajectoriesMode == KeepAll) {
    trajectories = electrons * points;
  } else if (runtime.keepTrajectoriesMode == KeepDisplayedOnly) {
    const double displayed = nonNegative(runtime.displayedTrajectories);
    trajectories = perPoint ? std::min(displayed, electrons) * points : std::min(displayed, electrons * points);
  }

  const double eachPointSwapped = (perPoint ? matrices : 0.0) + detector;
  const double eachPoint = static_cast<double>(sizeof(scan_point) + scan_point::kBaseMemorySize) +
                           kRegionDepositBytes * static_cast<double>(sample.getRegionCount()) +
                           (perPoint ? graphs : 0.0) + (pointsSwapped ? 0.0 : eachPointSwapped);
  RunMemoryEstimate estimate;
  estimate.swapped = pointsSwapped ? points * eachPointSwapped : 0.0;
  estimate.points = points;
  estimate.electrons = electrons;
  estimate.beamEnergy = options.microscope.beamEnergy;
  estimate.trajectories = trajectories;
  estimate.trajectoryBytes = trajectories * plannedTrajectoryBytes(estimatedTrajectoryPoints(estimate.beamEnergy));
  estimate.leastTrajectoryBytes = trajectories * plannedTrajectoryBytes(kLeastTrajectoryPoints);
  // The simulation's own matrices and point-spread function (a value and a position a
  // bin) are made whatever the options (simulation_results::prepare).
  estimate.kept = matrixPairBytes(d) + kGraphBytes + 16.0 * spreadFunctionBins(d) + points * eachPoint +
                  estimate.trajectoryBytes;
  // The file's values: 8 bytes a graph's bin or a matrix's cell (the simulation's two
  // matrices are written whatever the options), 4 a bin of the detector's histogram.
  const OptionsADFSet& adf = options.adf;
  const double histogram = adf.enabled && adf.keepAngles && adf.maxKeptAngles > 0 ? 4.0 * adf.maxKeptAngles : 0.0;
  const double pointFile = emptyPointBlockBytes() + kPositionFileBytes +
                           kDepositFileBytes * static_cast<double>(sample.getRegionCount()) + histogram +
                           (perPoint ? sumPointGraphs(options, [](double bins) { return 8.0 * bins; }) +
                                           (d.energyByPositionEnabled ? 16.0 * gridCells(d) : 0.0)
                                     : 0.0);
  estimate.leastFileBytes = 16.0 * gridCells(d) + points * pointFile;
  const double threads = std::min(points, static_cast<double>(std::max(runtime.maxThreads, 1)));
  estimate.working = threads * (graphs + matrices + detector);
  estimate.workerThreads = static_cast<std::size_t>(threads);
  return estimate;
}
