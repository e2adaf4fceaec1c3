#pragma once
// What the application's frame and menu actions need of the results tree. The tree
// sets the frame's selected item (QuivexMainFrame::setSelectedItem) whenever its
// selection changes, and back to null when it is cleared.

class quivex_simulator;
class simulation_;

class QuivexSectionView {
 public:
  virtual ~QuivexSectionView() = default;

  // Adds what is new in the simulator's simulations (roots, scan points, result
  // kinds); existing nodes keep their place.
  virtual void buildTree(quivex_simulator* simulator) = 0;
  // Removes every node; the frame's selected item is null afterwards.
  virtual void clearTree() = 0;
  // Selects the simulation's root node, which makes it the displayed simulation.
  virtual void selectSimulationItem(simulation_* simulation) = 0;
};
