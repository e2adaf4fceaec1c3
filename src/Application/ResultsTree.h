#pragma once
// The results tree's logic without its control: the nodes a build adds, the items
// behind them, selecting a simulation, clearing, and what a selection change does
// (the frame's selected item, the main view's display, menus and title). The
// windowing layer attaches a SectionTreeControl once the frame window exists; until
// then tree calls do nothing.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Displays/QuivexSectionView.h"
#include "Displays/SectionItem.h"
#include "Displays/SectionTree.h"

class QuivexMainFrame;
class ResultsView;

// The tree control as the tree's logic uses it. Nodes are opaque handles.
class SectionTreeControl {
 public:
  using Node = void*;
  virtual ~SectionTreeControl() = default;
  // Last among the top-level nodes.
  virtual Node appendRoot(const std::string& text, int image, SectionItem* item) = 0;
  // At index among parent's children.
  virtual Node insertChild(Node parent, std::size_t index, const std::string& text, int image, SectionItem* item) = 0;
  virtual void setText(Node node, const std::string& text) = 0;
  virtual void expand(Node node) = 0;
  // Selection changes while deleting are not reported.
  virtual void deleteAllNodes() = 0;
  // Selects node; the control reports the change through ResultsTree::onSelectionChanged.
  virtual void selectNode(Node node) = 0;
};

class ResultsTree : public QuivexSectionView {
 public:
  ResultsTree(QuivexMainFrame* frame, ResultsView* view);
  ~ResultsTree() override;

  void attachControl(SectionTreeControl* control);

  // The control's selection changed to the node of item (null: none).
  void onSelectionChanged(SectionItem* item);
  // True while nodes are being deleted: selection events then are not handled.
  bool clearing() const { return clearing_; }

  // QuivexSectionView
  void buildTree(quivex_simulator* simulator) override;
  void clearTree() override;
  void selectSimulationItem(simulation_* simulation) override;

 private:
  SectionItem* newItem(simulation_* simulation, int kind, const ScanPointHandle& scanPoint);
  void addChildren(SectionTreeControl::Node parent, const std::vector<SectionNode>& children, simulation_* simulation,
                   const ScanPointHandle& scanPoint);

  QuivexMainFrame* frame_;
  ResultsView* view_;
  SectionTreeControl* control_ = nullptr;
  SectionTreeIndex index_;
  std::map<const simulation_*, SectionTreeControl::Node> roots_;
  std::vector<std::unique_ptr<SectionItem>> items_;
  bool clearing_ = false;
};
