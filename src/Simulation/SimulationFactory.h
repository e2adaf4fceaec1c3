#pragma once
// Where the simulation file reader and writer get the simulations it creates and
// gives back those it drops: the simulator in the programs, a plain factory in tests.

class SwapHolder;
class ThreadableItemInterfaceCreator;
class simulation_;

class SimulationFactory {
 public:
  virtual ~SimulationFactory() = default;
  // A new simulation, not in any list; the caller owns it.
  virtual simulation_* newSimulation() = 0;
  // Deletes a simulation made by newSimulation.
  virtual void deleteSimulation(simulation_* simulation) = 0;
};

// Adapts any simulator offering newSimulation() and deleteSimulation(simulation_*).
template <typename Simulator>
class SimulatorFactory : public SimulationFactory {
 public:
  explicit SimulatorFactory(Simulator& simulator) : simulator_(simulator) {}
  simulation_* newSimulation() override { return simulator_.newSimulation(); }
  void deleteSimulation(simulation_* simulation) override { simulator_.deleteSimulation(simulation); }

 private:
  Simulator& simulator_;
};

// Simulations made with newSimulationHandle: their points in holder's swappable group,
// or in a plain vector when holder is null. Holder and creator must outlive them.
class HandleSimulationFactory : public SimulationFactory {
 public:
  HandleSimulationFactory(SwapHolder* holder, ThreadableItemInterfaceCreator* creator)
      : holder_(holder), creator_(creator) {}
  simulation_* newSimulation() override;
  void deleteSimulation(simulation_* simulation) override;

 private:
  SwapHolder* holder_;
  ThreadableItemInterfaceCreator* creator_;
};
