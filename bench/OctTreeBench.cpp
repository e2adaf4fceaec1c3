// Oct-tree queries on a sphere resting on a substrate, about 10^4 triangles: point
// location, one ray step, and a transport-like walk (step, then relocate); then the
// build and a walk against the triangle count, 10^3 to 10^6.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Sample/OctTree.h"
#include "Sample/TestScenes.h"
#include "SampleObjects/Sphere.h"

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

// Growing meshes: the tree's build and a transport-like walk against the triangle
// count. The shape is the gold-sphere example's: a sphere of radius 50 nm resting on
// a 20 um substrate, triangulated by the sample's own sphere with 4 rings per octant
// and as many divisions around as the count asks (1e6 triangles: 17 857), so its
// triangles are long slivers meeting in fans at the poles, the hardest case for the
// tree. The "even" family cuts the same sphere into near-square triangles.
struct GrownScene {
  std::vector<CTriangle> list;
  std::unique_ptr<OctTree> tree;
  std::vector<Vector3> starts;

  GrownScene(size_t count, bool slivers) {
    scenes::addSubstrate(list, 10000.0, 4);
    const Vector3 centre(0.0, 0.0, -51.0);
    if (slivers) {
      Sphere sphere;
      sphere.radius = 50.0;
      sphere.translation = centre;
      sphere.divisionsPhi = 4;
      sphere.divisionsTheta = std::max(1, static_cast<int>(count / 56));
      sphere.GenerateTriangles(list, nullptr, nullptr);
    } else {
      // 2 phi (theta - 1) triangles with phi = 2 theta.
      const int theta = std::max(2, static_cast<int>(std::sqrt(count / 4.0)));
      scenes::addSphere(list, centre, 50.0, theta, 2 * theta);
    }
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> radius(45.0, 55.0), cosine(-1.0, 1.0), turn(0.0, 2.0 * scenes::kPi);
    for (int i = 0; i < kWalks; ++i) {
      const double r = radius(gen), c = cosine(gen), s = std::sqrt(1.0 - c * c), a = turn(gen);
      starts.push_back(centre + Vector3(r * s * std::cos(a), r * s * std::sin(a), r * c));
    }
  }

  void build() {
    tree = std::make_unique<OctTree>();
    tree->build(21.0 * scenes::largestCoordinate(list), list);
  }

  void prepare() {
    tree->root().computeBounds();
    std::vector<CTriangle*> all;
    tree->getTriangles(all);
    for (CTriangle* t : all) t->computeEdges();
  }

  static constexpr int kWalks = 256;
};

// A one-entry cache of scenes: the walk reuses the scene its build benchmark grew. One
// at a time, as the largest takes gigabytes.
GrownScene& grownScene(size_t count, bool slivers) {
  static std::unique_ptr<GrownScene> scene;
  static size_t sceneCount = 0;
  static bool sceneSlivers = false;
  if (!scene || sceneCount != count || sceneSlivers != slivers) {
    scene.reset();
    scene = std::make_unique<GrownScene>(count, slivers);
    sceneCount = count;
    sceneSlivers = slivers;
  }
  return *scene;
}

void leafCounters(benchmark::State& state, const OctTree& tree) {
  size_t leaves = 0, largest = 0, held = 0;
  std::vector<const OctTreeNode*> pending{&tree.root()};
  while (!pending.empty()) {
    const OctTreeNode* node = pending.back();
    pending.pop_back();
    if (node->isSplit) {
      for (const auto& child : node->children) pending.push_back(child.get());
      continue;
    }
    ++leaves;
    held += node->triangles.size();
    largest = std::max(largest, node->triangles.size());
  }
  state.counters["triangles"] = static_cast<double>(tree.triangleCount());
  state.counters["nodes"] = static_cast<double>(tree.countNodes());
  state.counters["largest leaf"] = static_cast<double>(largest);
  state.counters["held/leaf"] = static_cast<double>(held) / static_cast<double>(leaves);
}

void BM_BuildGrown(benchmark::State& state) {
  GrownScene& scene = grownScene(static_cast<size_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) scene.build();
  leafCounters(state, *scene.tree);
}

// Steps of 2 nm (about an elastic mean free path in gold at 15 keV) in random
// directions from points within 5 nm of the sphere's surface, each cut at the first
// crossing as the transport does, with the room the transport keeps.
void BM_WalkGrown(benchmark::State& state) {
  GrownScene& scene = grownScene(static_cast<size_t>(state.range(0)), state.range(1) != 0);
  if (!scene.tree) scene.build();
  scene.prepare();
  const OctTreeNode& root = scene.tree->root();
  std::mt19937 gen(3);
  std::normal_distribution<double> n(0.0, 1.0);
  constexpr double kStep = 2.0;
  int walk = 0, taken = 0;
  Vector3 P = scene.starts[0];
  const OctTreeNode* leaf = root.findLeaf(P);
  const CTriangle* last = nullptr;
  RayRoom room;
  size_t steps = 0, held = 0;
  for (auto _ : state) {
    Vector3 D(n(gen), n(gen), n(gen));
    D = D * (1.0 / length(D));
    Vector3 Q;
    double d = 0.0;
    held += leaf->triangles.size();
    const int found = OctTreeNode::rayStepWithin(P, D, leaf, last, Q, d, kStep, room);
    if (found == 1 && d < kStep) {
      P = Q;
      OctTreeNode::stepAndRelocate(P, D, leaf);
    } else {
      P += D * kStep;
      last = nullptr;
      if (const OctTreeNode* next = leaf->findLeafFrom(P)) leaf = next;
    }
    ++steps;
    // A fresh start every 50 steps keeps the walk near the surface.
    if (++taken == 50 || !root.contains(P)) {
      taken = 0;
      walk = (walk + 1) % GrownScene::kWalks;
      P = scene.starts[walk];
      leaf = root.findLeaf(P);
      last = nullptr;
      room = RayRoom();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["triangles/step"] = static_cast<double>(held) / static_cast<double>(steps);
  leafCounters(state, *scene.tree);
}

// Each count's walk right after its build, so the scene is built once for both.
const bool grownRegistered = [] {
  for (int slivers : {1, 0})
    for (int64_t count : {1000, 10000, 100000, 1000000}) {
      benchmark::RegisterBenchmark("BM_BuildGrown", BM_BuildGrown)
          ->Args({count, slivers})
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("BM_WalkGrown", BM_WalkGrown)->Args({count, slivers});
    }
  return true;
}();

}  // namespace
