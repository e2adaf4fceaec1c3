#pragma once
// Fixtures for the scan-point and diffused-matrix tests: a sample of axis-aligned
// boxes with real regions and an oct-tree, energy-grid options, and a stand-in for
// the simulation record that owns scan points.

#include <atomic>
#include <boost/any.hpp>
#include <memory>
#include <mutex>
#include <vector>

#include "Options/simulation_options.h"
#include "Sample/OctTree.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "Results/ScanPointOwner.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"

namespace sptest {

struct Box {
  Vector3 lo, hi;
  int inside, outside;
};

inline void addQuad(std::vector<CTriangle>& out, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                    int idA, int idB) {
  for (const CTriangle& base : {CTriangle(a, b, c), CTriangle(a, c, d)}) {
    CTriangle t = base;
    t.regionIdA = idA;
    t.regionIdB = idB;
    out.push_back(t);
  }
}

// Box faces with normals pointing inwards: a ray entering the box enters "inside".
inline void addBox(std::vector<CTriangle>& out, const Box& box) {
  const Vector3 &lo = box.lo, &hi = box.hi;
  const Vector3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  auto face = [&](const Vector3& a, const Vector3& b, const Vector3& d) {
    addQuad(out, a, b, b + (d - a), d, box.inside, box.outside);
  };
  face(p[0], p[1], p[3]);
  face(p[4], p[7], p[5]);
  face(p[0], p[4], p[1]);
  face(p[3], p[2], p[7]);
  face(p[0], p[3], p[4]);
  face(p[1], p[5], p[2]);
}

// Regions: every box's inside holds matter (diffusion length 50 nm, checked), its
// outside is vacuum; an id already made by an earlier box is kept as it is.
inline std::unique_ptr<quivex_sample> boxSample(const std::vector<Box>& boxes) {
  auto sample = std::make_unique<quivex_sample>();
  std::vector<CTriangle> triangles;
  for (const Box& box : boxes) {
    addBox(triangles, box);
    for (int id : {box.inside, box.outside}) {
      if (sample->regions.count(id)) continue;  // shared with an earlier box
      auto* region = new Region_Info();
      region->regionId = id;
      if (id == box.inside) {
        region->setVirtualElement(14.0, 28.0, 2.33);
        region->checkedFlag = 1;
      }
      sample->regions[id].reset(region);
    }
  }
  sample->tree = std::make_unique<OctTree>();
  sample->tree->build(1000.0, triangles);
  sample->tree->root().computeBounds();
  std::vector<CTriangle*> list;
  sample->tree->getTriangles(list);
  for (CTriangle* t : list) t->computeEdges();
  sample->linkTriangleRegions();
  return sample;
}

inline void setDiffusionLength(quivex_sample& sample, int id, double length) {
  Region_Info* region = sample.findRegion(id);
  region->diffusionLength = length;
  region->negativeInverseDiffusionLength = -1.0 / length;
}

// A Cartesian grid of n cells of `cell` nm per axis, its lower corner at `lower`.
inline simulation_options cartesianGrid(int nx, int ny, int nz, double cell, const Vector3& lower) {
  simulation_options options;
  OptionsDistributions& d = options.distributions;
  d.energyGridLayout = GridCartesian;
  const int n[3] = {nx, ny, nz};
  const double low[3] = {lower.x, lower.y, lower.z};
  for (int a = 0; a < 3; ++a) {
    d.cartesianDivisions[a] = n[a];
    d.cartesianSize[a] = n[a] * cell;
    d.gridCentre[a] = low[a] + n[a] * cell / 2;
  }
  d.gridRelativeToScanPoint = 0;
  options.energyByPosition.surfaceRecombination = -1.0;
  return options;
}

// Plain thread items that do not delete themselves.
class PlainItemCreator : public ThreadableItemInterfaceCreator {
 public:
  ThreadableItemInterface* create(IExecutable* executable) override {
    ++created;
    return new ThreadableItem(executable, boost::any(false));
  }
  std::atomic<int> created{0};
};

class TestOwner : public ScanPointOwner {
 public:
  TestOwner(simulation_options options, std::unique_ptr<quivex_sample> sample)
      : options(std::move(options)), sample(std::move(sample)) {}

  const simulation_options& inForceOptions() const override { return options; }
  const quivex_sample& inForceSample() const override { return *sample; }
  std::recursive_mutex& recordMutex() override { return mutex; }
  void setCoefficients(double backscattered, double secondary) override {
    ++coefficientCalls;
    backscatteredCoefficient = backscattered;
    secondaryYield = secondary;
  }
  ThreadableItemInterfaceCreator& threadItemCreator() override { return *creator; }

  simulation_options options;
  std::unique_ptr<quivex_sample> sample;
  std::recursive_mutex mutex;
  std::unique_ptr<ThreadableItemInterfaceCreator> creator = std::make_unique<PlainItemCreator>();
  int coefficientCalls = 0;
  double backscatteredCoefficient = -1.0;
  double secondaryYield = -1.0;
};

}  // namespace sptest
