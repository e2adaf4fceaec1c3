#pragma once
// What the results tree shows, without the tree control: node texts, the children of
// a simulation and of a scan point, their order, and which nodes a new build adds.
// The tree view turns the updates into nodes and items.

#include <cstddef>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Simulation/ScanPosition.h"

class scan_point;
class simulation_;
class simulation_options;

// The tree's images: roots and scan points, simulation-level children and
// "Distribution", the distribution leaves.
enum SectionImage : int { SectionImagePoint = 0, SectionImageGroup = 1, SectionImageLeaf = 2 };

struct SectionNode {
  std::string label;
  int kind = -1;  // DisplayKind
  int image = SectionImagePoint;
  std::vector<SectionNode> children;
};

// "run1 [20.00 KeV]": the file name's last component without the part from its last
// '.', then the beam energy.
std::string simulationNodeText(const std::string& fileName, double beamEnergyKeV);
// "(1.00 nm,-2.50 nm,0.00 nm)".
std::string scanPointNodeText(const double position[3]);

// The children of a new simulation node, by the in-force options.
std::vector<SectionNode> simulationChildNodes(const simulation_options& inForce);
// A done scan point's node with its children, by the in-force options.
SectionNode scanPointSubtree(const double position[3], const simulation_options& inForce);

// Order of a simulation node's children; position is null for a child without a
// scan point. Negative when a comes first: children without a scan point first, then
// scan points by x, then y, then z.
int compareSectionItems(const double* a, const double* b);

// Whether an intensity scan is shown as a curve: the directions between successive
// positions, in x and y only, agree to 5 decimals whatever their sign. Fewer than 4
// positions always count as a line, and the last position is never looked at.
bool scanPointsOnOneLine(const ScanPositions& inForcePositions);

// What one build adds to the tree for one simulation.
struct SectionTreeUpdate {
  struct NewScanPoint {
    scan_point* point = nullptr;
    std::size_t pointIndex = 0;  // in the simulation's creation order
    std::size_t insertAt = 0;    // among the simulation node's children, once the earlier ones are in
    SectionNode subtree;
  };

  simulation_* simulation = nullptr;
  std::string text;         // the simulation node's text, new or replaced
  bool newRoot = false;     // insert a root last among the roots, then rootChildren in order
  std::vector<SectionNode> rootChildren;
  std::vector<NewScanPoint> newScanPoints;
};

// The tree's memory between builds: which simulations have a node and which of their
// scan points have one, in display order.
class SectionTreeIndex {
 public:
  // Remembers the list (which must outlive that memory) and returns what to add, one update per simulation in list
  // order. An existing simulation node only gets its text again; done scan points
  // without a node get one when the in-force options keep per-point data. Nothing for
  // an empty list.
  std::vector<SectionTreeUpdate> build(const std::list<simulation_*>& simulations);
  // Forgets every node. False, and nothing forgotten, before the first build.
  bool clear();

  bool everBuilt() const { return lastList_ != nullptr; }
  const std::list<simulation_*>* lastList() const { return lastList_; }
  bool hasNode(const simulation_* simulation) const { return roots_.count(simulation) != 0; }

 private:
  struct Root {
    // The scan point of each child in display order; null for the simulation-level
    // children.
    std::vector<const scan_point*> children;
    std::set<const scan_point*> points;
  };

  const std::list<simulation_*>* lastList_ = nullptr;
  std::map<const simulation_*, Root> roots_;
};
