#pragma once
// Deposited energy spread by carrier diffusion: an energy matrix whose cells hold
// the diffused energy, with the per-region totals and the parameters (diffusion
// lengths by region, surface recombination) it was computed with.
//
// A calculation may fill the matrix on its own thread while others read it: every
// access to the cells, the totals or the recorded parameters made while a
// calculation may run goes through lock().

#include <cstdint>
#include <iosfwd>
#include <map>
#include <mutex>
#include <vector>

#include "Base/ClonePtr.h"
#include "Results/EnergyMatrix.h"

class quivex_sample;

struct RegionEnergy {
  int32_t regionId = 0;
  double energy = 0.0;       // keV
  double secondValue = 0.0;  // 0 unless read from a file
};

class DiffusedEnergyMatrix : public EnergyMatrix {
 public:
  // Version of the block, older than the file version on purpose.
  static constexpr int32_t kBlockVersion = 30107000;

  DiffusedEnergyMatrix() = default;
  // Geometry as the energy matrix of the same options and point; zero cells over
  // the layout's own counts, no totals, nothing recorded.
  DiffusedEnergyMatrix(const simulation_options& options, double x, double y, double z);
  DiffusedEnergyMatrix(const OptionsDistributions& distributions, double x, double y, double z);
  DiffusedEnergyMatrix(const DiffusedEnergyMatrix& other);
  DiffusedEnergyMatrix& operator=(const DiffusedEnergyMatrix& other);

  int64_t memorySize() const override;
  // nx x ny x nz zero cells.
  void resetVoxels();
  // Sum of the totals of the sample's regions whose checked flag is set.
  double absorbedEnergy(const quivex_sample& sample) const;

  void writeBlock(std::ostream& out) const;
  // Expects the opening tag, reads the version, then readBlockBody.
  void readBlock(std::istream& in);
  // The block after its tag and version. Throws {9, ...} for blocks older than
  // 3.1.5.0 (after reading their cells and parameters), {10, ...} for a damaged or
  // truncated block, {11, ...} for a missing end tag.
  void readBlockBody(std::istream& in, int32_t version);

  std::unique_lock<std::mutex> lock() const { return std::unique_lock<std::mutex>(mutex_); }

  std::vector<RegionEnergy> regionTotals;
  double recordedRecombination = 0.0;
  std::map<int32_t, double> recordedLengths;

 private:
  mutable std::mutex mutex_;
};

// Null stays null; operation non-zero returns a heap copy, 0 deletes and returns null.
DiffusedEnergyMatrix* manageDiffusedEnergyMatrix(const DiffusedEnergyMatrix* matrix, int operation);

template <>
struct CloneManager<DiffusedEnergyMatrix> {
  static DiffusedEnergyMatrix* manage(const DiffusedEnergyMatrix* matrix, int operation) {
    return manageDiffusedEnergyMatrix(matrix, operation);
  }
};
