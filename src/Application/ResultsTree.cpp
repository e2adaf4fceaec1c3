/*
 * Mirrors the simulator's simulations in a tree control: one root per simulation with its fixed
 * children, plus one subtree per scan point, and every node carries a SectionItem owned here.
 * buildTree applies the updates index_ computes, so a root is made once and later builds only
 * retitle it and insert new scan-point subtrees. clearTree removes every node and then resets the
 * frame's selection, the view and the titles. A selection made in the control reaches the frame
 * and the results view through onSelectionChanged.
 */
#include "Application/ResultsTree.h"

#include "Application/ResultsView.h"
#include "Application/MainFrameAction.h"
#include "Application/QuivexMainFrame.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/simulation_impl.h"

namespace {

// The index-th scan point (creation order) and its swap manager, not locked; nothing
// when the simulation keeps its points in memory anyway.
ScanPointHandle scanPointHandle(simulation_* simulation, std::size_t index) {
  auto* swapping = dynamic_cast<SwappingSimulation*>(simulation);
  if (!swapping || index >= swapping->container().size()) return {};
  auto& points = swapping->container();
  auto at = points.begin();
  // The container is walked from its start, so the point at index 2 takes two steps to reach.
  for (std::size_t i = 0; i < index; ++i) ++at;
  return {points.swapManagerReference(), at.item()};
}

}  // namespace

ResultsTree::ResultsTree(QuivexMainFrame* frame, ResultsView* view) : frame_(frame), view_(view) {}

ResultsTree::~ResultsTree() = default;

void ResultsTree::attachControl(SectionTreeControl* control) {
  control_ = control;
  if (!control_) {
    // The control's nodes went with its window.
    roots_.clear();
    index_.clear();
  }
}

SectionItem* ResultsTree::newItem(simulation_* simulation, int kind, const ScanPointHandle& scanPoint) {
  auto item = std::make_unique<SectionItem>();
  item->simulation = simulation;
  item->displayKind = kind;
  item->scanPoint = scanPoint;
  // items_ owns every item, while the control holds only the raw pointer, which stays valid until
  // clearTree empties items_.
  items_.push_back(std::move(item));
  return items_.back().get();
}

void ResultsTree::addChildren(SectionTreeControl::Node parent, const std::vector<SectionNode>& children,
                              simulation_* simulation, const ScanPointHandle& scanPoint) {
  std::size_t index = 0;
  for (const SectionNode& child : children) {
    SectionItem* item = newItem(simulation, child.kind, scanPoint);
    // Children go in at positions 0, 1, 2 under parent, and each recurses into its own children
    // with the same simulation and scan-point handle.
    const SectionTreeControl::Node node = control_->insertChild(parent, index++, child.label, child.image, item);
    addChildren(node, child.children, simulation, scanPoint);
  }
}

void ResultsTree::buildTree(quivex_simulator* simulator) {
  if (!control_ || !simulator || simulator->simulations.empty()) return;
  for (const SectionTreeUpdate& update : index_.build(simulator->simulations)) {
    SectionTreeControl::Node root;
    if (update.newRoot) {
      root = control_->appendRoot(update.text, SectionImagePoint, newItem(update.simulation, 0, ScanPointHandle()));
      roots_[update.simulation] = root;
      addChildren(root, update.rootChildren, update.simulation, ScanPointHandle());
      control_->expand(root);
    } else {
      // A known root keeps its node and subtree; only its text is refreshed.
      root = roots_[update.simulation];
      control_->setText(root, update.text);
    }
    for (const SectionTreeUpdate::NewScanPoint& point : update.newScanPoints) {
      // Each new scan-point subtree goes in at the position the index chose, and every node below
      // it shares that point's handle.
      const ScanPointHandle handle = scanPointHandle(update.simulation, point.pointIndex);
      SectionItem* item = newItem(update.simulation, point.subtree.kind, handle);
      const SectionTreeControl::Node node =
          control_->insertChild(root, point.insertAt, point.subtree.label, point.subtree.image, item);
      addChildren(node, point.subtree.children, update.simulation, handle);
    }
  }
}

void ResultsTree::clearTree() {
  if (!control_ || !index_.everBuilt()) return;
  // While nodes are deleted, clearing_ makes onSelectionChanged ignore the selection changes the
  // control reports, which would otherwise hand the frame items that are about to go.
  clearing_ = true;
  control_->deleteAllNodes();
  clearing_ = false;
  roots_.clear();
  index_.clear();
  frame_->setSelectedItem(nullptr);
  view_->showSection(nullptr);
  frame_->frameAction().refreshMainFrame();
  frame_->setFileNameTitle();
  // Only now that no node refers to them.
  items_.clear();
}

void ResultsTree::selectSimulationItem(simulation_* simulation) {
  const auto found = roots_.find(simulation);
  if (control_ && found != roots_.end()) control_->selectNode(found->second);
}

void ResultsTree::onSelectionChanged(SectionItem* item) {
  if (clearing_) return;
  frame_->setSelectedItem(item);
  view_->showSection(item);
  frame_->frameAction().refreshMainFrame();
  frame_->setFileNameTitle();
}
