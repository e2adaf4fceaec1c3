// Oct-tree queries on a sphere resting on a substrate, about 10^4 triangles: point
// location, one ray step, and a transport-like walk (step, then relocate).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Sample/OctTree.h"
#include "Sample/TestScenes.h"

namespace {

struct Fixture {
  Fixture() {
    std::vector<CTriangle> list;
    scenes::addSubstrate(list, 300.0, 10);                  // 200 triangles
    scenes::addSphere(list, {0, 0, -100}, 100.0, 50, 100);  // 9800 triangles
    triangleCount = list.size();
    tree.build(21.0 * scenes::largestCoordinate(list), list);
    tree.root().computeBounds();
    std::vector<CTriangle*> all;
    tree.getTriangles(all);
    for (CTriangle* t : all) t->computeEdges();

    // Points in the busy part of the scene, around the sphere and the surface.
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> xy(-150.0, 150.0), z(-220.0, 80.0);
    std::normal_distribution<double> n(0.0, 1.0);
    for (int i = 0; i < kQueries; ++i) {
      points.emplace_back(xy(gen), xy(gen), z(gen));
      Vector3 d(n(gen), n(gen), n(gen));
      directions.push_back(d * (1.0 / length(d)));
      leaves.push_back(tree.root().findLeaf(points.back()));
    }
  }
  static constexpr int kQueries = 1 << 14;
  OctTree tree;
  size_t triangleCount = 0;
  std::vector<Vector3> points;
  std::vector<Vector3> directions;
  std::vector<const OctTreeNode*> leaves;
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

void BM_FindLeaf(benchmark::State& state) {
  const Fixture& f = fixture();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.tree.root().findLeaf(f.points[i]));
    i = (i + 1) & (Fixture::kQueries - 1);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["triangles"] = static_cast<double>(f.triangleCount);
  state.counters["nodes"] = static_cast<double>(f.tree.countNodes());
}
BENCHMARK(BM_FindLeaf);

void BM_RayStep(benchmark::State& state) {
  const Fixture& f = fixture();
  size_t i = 0;
  for (auto _ : state) {
    const CTriangle* last = nullptr;
    Vector3 Q;
    double d = 0;
    benchmark::DoNotOptimize(OctTreeNode::rayStep(f.points[i], f.directions[i], f.leaves[i], last, Q, d));
    benchmark::DoNotOptimize(Q);
    i = (i + 1) & (Fixture::kQueries - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RayStep);

// One boundary stop of the transport: the step to the next crossing or leaf face,
// then the push and relocation; restarts from a fresh point after leaving the scene.
void BM_StepAndRelocate(benchmark::State& state) {
  const Fixture& f = fixture();
  const OctTreeNode& root = f.tree.root();
  size_t i = 0;
  Vector3 P = f.points[0];
  Vector3 D = f.directions[0];
  const OctTreeNode* leaf = f.leaves[0];
  const CTriangle* last = nullptr;
  for (auto _ : state) {
    Vector3 Q;
    double d = 0;
    if (!OctTreeNode::rayStep(P, D, leaf, last, Q, d) || !root.contains(Q)) {
      i = (i + 1) & (Fixture::kQueries - 1);
      P = f.points[i];
      D = f.directions[i];
      leaf = f.leaves[i];
      last = nullptr;
      continue;
    }
    P = Q;
    OctTreeNode::stepAndRelocate(P, D, leaf);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepAndRelocate);

}  // namespace
