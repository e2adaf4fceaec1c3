#pragma once
// Fills a diffused energy matrix from an energy matrix on a thread item of its own:
// each cell's energy spreads to every other cell, decaying along the straight path
// between the cell centres with the diffusion length of the regions crossed.

#include <boost/any.hpp>
#include <functional>
#include <memory>

#include "Results/EnergyMatrixCalculator.h"
#include "Results/RegionGrid.h"
#include "Threads/IExecutable.h"
#include "Threads/IOnThreadExit.h"

class DiffusedEnergyMatrix;
class EnergyMatrix;
class OptionsEnergyByPosition;
class QuivexUIMessageInterface;
class ThreadableItemInterface;
class ThreadableItemInterfaceCreator;
class quivex_sample;
class simulation_options;

class DiffusedEnergyMatrixCalculator : public IExecutable, public IOnThreadExit, public EnergyMatrixCalculator {
 public:
  // None of the arguments is owned; all must outlive the calculation. The region
  // grid is built here, on the calling thread.
  DiffusedEnergyMatrixCalculator(DiffusedEnergyMatrix& destination, ThreadableItemInterfaceCreator& creator,
                                 const quivex_sample& sample, const simulation_options& options,
                                 const EnergyMatrix& source, QuivexUIMessageInterface* ui);
  ~DiffusedEnergyMatrixCalculator() override;

  // True when a recorded diffusion length of a region of the sample, or the
  // recorded surface recombination, differs from the current one (NaN equals NaN).
  static bool needsUpdate(const quivex_sample& sample, const DiffusedEnergyMatrix& matrix,
                          const OptionsEnergyByPosition& options);

  // Starts a calculation when the matrix needs one; true when it was started (the
  // exit callback will then run), false when nothing was started.
  bool startIfNeeded();
  int execute(boost::any param) override;
  void setOnExit(std::function<void()> callback) override;

  ThreadableItemInterface& threadItem() { return *item_; }
  const RegionGrid& regionGrid() const { return grid_; }

 private:
  void clearDestination();
  void createCartesianDiffusedMatrix();
  void diffuseTo(int ti, int tj, int tk, int si, int sj, int sk, double energy);
  void recordParameters();
  void sumRegions();

  std::unique_ptr<ThreadableItemInterface> item_;
  DiffusedEnergyMatrix* destination_;
  RegionGrid grid_;
  const EnergyMatrix* source_;
  const quivex_sample* sample_;
  const OptionsEnergyByPosition* energyOptions_;
  QuivexUIMessageInterface* ui_;
};
