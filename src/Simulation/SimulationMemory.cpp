#include "Simulation/SimulationMemory.h"

#include "Results/electron_trajectory.h"
#include "Results/simulation_results.h"
#include "Sample/OctTree.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/MeshObject.h"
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

std::int64_t trajectoryBytes(const electron_trajectory& trajectory) {
  return static_cast<std::int64_t>(sizeof(electron_trajectory)) + kBlockOverhead + vectorBytes(trajectory.collisions) +
         static_cast<std::int64_t>(trajectory.collisions.size()) *
             (static_cast<std::int64_t>(sizeof(trajectory_collision)) + kBlockOverhead);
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
// every collision of it.
std::int64_t scanPointBytes(const scan_point& point) {
  std::int64_t bytes = point.memorySize() + static_cast<std::int64_t>(sizeof(scan_point)) -
                       electron_trajectory::kMemorySize * static_cast<std::int64_t>(point.keptTrajectories.size());
  for (const electron_trajectory* trajectory : point.keptTrajectories)
    if (trajectory) bytes += trajectoryBytes(*trajectory);
  return bytes + vectorBytes(point.keptTrajectories);
}

}  // namespace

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
