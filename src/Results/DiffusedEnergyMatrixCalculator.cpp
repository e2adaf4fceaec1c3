/*
 * Spreads the energy of each cell of a source energy matrix over the cells of a Cartesian
 * destination grid, on a thread item that the constructor creates with this object as its
 * executable. startIfNeeded asks needsUpdate whether the destination's recorded diffusion lengths
 * or surface recombination differ from the current ones. If so, it stops a queued or running
 * calculation, clears the destination and starts the item, whose thread runs execute. A completed
 * pass records the current parameters and then sums the energy of each region; a stopped pass does
 * neither. The destination's lock is taken for each phase, never across a whole pass.
 */
#include "Results/DiffusedEnergyMatrixCalculator.h"

#include <cmath>
#include <limits>
#include <string>

#include "Options/OptionsDistributions.h"
#include "Options/simulation_options.h"
#include "Platform/Log.h"
#include "Results/DiffusedEnergyMatrix.h"
#include "Results/EnergyMatrix.h"
#include "Sample/quivex_sample.h"
#include "Threads/QuivexUIMessageInterface.h"
#include "Threads/ThreadableItemInterface.h"
#include "Threads/ThreadableItemInterfaceCreator.h"

namespace {

// diffuseTo counts a nonzero step shorter than this as this long, so a face met a rounding error
// ahead still costs a little path.
constexpr double kStepFloor = 1e-8;

// A value read from a file may be NaN; it must still compare equal to itself, or
// the calculation would repeat for ever.
bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// A region energy can flow through: it exists, holds matter and diffuses.
bool diffusing(const Region_Info* region) {
  return region && !region->elements.empty() && region->diffusionLength != 0.0;
}

}  // namespace

DiffusedEnergyMatrixCalculator::DiffusedEnergyMatrixCalculator(DiffusedEnergyMatrix& destination,
                                                               ThreadableItemInterfaceCreator& creator,
                                                               const quivex_sample& sample,
                                                               const simulation_options& options,
                                                               const EnergyMatrix& source, QuivexUIMessageInterface* ui)
    : EnergyMatrixCalculator(destination),
      destination_(&destination),
      source_(&source),
      sample_(&sample),
      energyOptions_(&options.energyByPosition),
      ui_(ui) {
  item_.reset(creator.create(this));
  const OptionsDistributions& d = options.distributions;
  const int cx = d.cartesianDivisions[0], cy = d.cartesianDivisions[1], cz = d.cartesianDivisions[2];
  // The grid takes its divisions from the options, not from the destination;
  // createCartesianDiffusedMatrix and sumRegions compare them with nx, ny, nz before using it.
  // Other layouts build no grid.
  if (layout == GridCartesian) grid_ = buildRegionGrid(sample, cx, cy, cz, xmin, ymin, zmin, dx, dy, dz);
}

DiffusedEnergyMatrixCalculator::~DiffusedEnergyMatrixCalculator() = default;

// Regions with no recorded length, or with a null info, are skipped, so a newly added region does
// not by itself ask for a pass. Example: recorded {3: 50} with region 3 now at 60 gives true; with
// an empty record only the recombination is compared.
bool DiffusedEnergyMatrixCalculator::needsUpdate(const quivex_sample& sample, const DiffusedEnergyMatrix& matrix,
                                                 const OptionsEnergyByPosition& options) {
  const auto lock = matrix.lock();
  for (const auto& entry : sample.regions) {
    const auto recorded = matrix.recordedLengths.find(entry.first);
    if (recorded == matrix.recordedLengths.end() || !entry.second) continue;
    if (!sameValue(recorded->second, entry.second->diffusionLength)) return true;
  }
  return !sameValue(options.surfaceRecombination, matrix.recordedRecombination);
}

bool DiffusedEnergyMatrixCalculator::startIfNeeded() {
  if (!needsUpdate(*sample_, *destination_, *energyOptions_)) return false;
  // Waiting first: asked the other way round, a calculation leaving the queue for its
  // thread between the two questions would be missed and left running.
  if (item_->isWaiting() || item_->isRunning()) item_->stop(true);
  // Emptied before the start, so readers see no cells rather than those of the old parameters
  // while the pass runs.
  clearDestination();
  return item_->start(boost::any(0), -1) == 0;
}

void DiffusedEnergyMatrixCalculator::setOnExit(std::function<void()> callback) {
  item_->setOnExit(std::move(callback));
}

// The first pass needs no clear, because startIfNeeded did it. Later passes run only while
// needsUpdate still reports a difference and no stop was asked for, and they clear first. Any
// other layout computes nothing, and the redraw message goes out in every case.
int DiffusedEnergyMatrixCalculator::execute(boost::any) {
  if (layout == GridCartesian) {
    bool first = true;
    while (needsUpdate(*sample_, *destination_, *energyOptions_) && !item_->isStopRequested()) {
      if (!first) clearDestination();
      first = false;
      createCartesianDiffusedMatrix();
    }
  }
  if (ui_) ui_->passMsg(PassMsgRedraw);
  return 0;
}

void DiffusedEnergyMatrixCalculator::clearDestination() {
  const auto lock = destination_->lock();
  destination_->resetVoxels();
  destination_->regionTotals.clear();
}

void DiffusedEnergyMatrixCalculator::createCartesianDiffusedMatrix() {
  // Source-target pairs if every cell diffused, counted in 64 bits: a 100 x 100 x 100 grid gives
  // 10^12, beyond int.
  const int64_t cells = static_cast<int64_t>(nx) * ny * nz;
  QUIVEX_LOG(3, "Diffused Energy Matrix Calculator maximum number of calculations: " + std::to_string(cells * cells));
  // A quarter of the cell diagonal serves as the distance for a cell's share of its own energy.
  // Example: dx = dy = dz = 4 gives e ≈ 1.732; with a diffusion length of 10 the cell keeps energy
  // · exp(-0.173) / 1.732 ≈ 0.486 · energy.
  const double e = std::sqrt(dx * dx + dy * dy + dz * dz) / 4;
  // With mismatched source cells or region grid every energy reads as 0: nothing is diffused, yet
  // a full pass still records the parameters and sums the regions.
  const bool usableSource = source_->voxels.consistent() && source_->voxels.di == nx && source_->voxels.dj == ny &&
                            source_->voxels.dk == nz && grid_.di == nx && grid_.dj == ny && grid_.dk == nz;
  {
    const auto lock = destination_->lock();
    const VoxelArray& v = destination_->voxels;
    if (!(v.consistent() && v.di == nx && v.dj == ny && v.dk == nz)) destination_->resetVoxels();
  }
  int64_t calls = 0;
  for (int si = 0; si < nx; ++si)
    for (int sj = 0; sj < ny; ++sj)
      for (int sk = 0; sk < nz; ++sk) {
        const double energy = usableSource ? source_->voxels.at(si, sj, sk) : 0.0;
        const Region_Info* region = usableSource ? grid_.at(si, sj, sk) : nullptr;
        if (energy != 0.0 && diffusing(region)) {
          const auto lock = destination_->lock();
          for (int ti = 0; ti < nx; ++ti)
            for (int tj = 0; tj < ny; ++tj)
              for (int tk = 0; tk < nz; ++tk) {
                diffuseTo(ti, tj, tk, si, sj, sk, energy);
                ++calls;
              }
          destination_->voxels.at(si, sj, sk) += energy * std::exp(-e / region->diffusionLength) / e;
        }
        // A stop returns before recordParameters and leaves the old record in place, so
        // needsUpdate keeps reporting the change and a later start redoes the pass.
        if (item_->isStopRequested()) return;
      }
  QUIVEX_LOG(3, "Diffused Energy Matrix Calculator real number of calculations: " + std::to_string(calls));
  recordParameters();
  sumRegions();
}

void DiffusedEnergyMatrixCalculator::diffuseTo(int ti, int tj, int tk, int si, int sj, int sk, double energy) {
  if (ti == si && tj == sj && tk == sk) return;
  const Region_Info* target = grid_.at(ti, tj, tk);
  if (!diffusing(target)) return;

  const double lower[3] = {xmin, ymin, zmin};
  const double cellSize[3] = {dx, dy, dz};
  const int n[3] = {nx, ny, nz};
  const int targetIndex[3] = {ti, tj, tk};
  int index[3] = {si, sj, sk};
  double p[3], u[3], boundary[3];
  int step[3];
  double length = 0.0;
  for (int a = 0; a < 3; ++a) {
    p[a] = lower[a] + (index[a] + 0.5) * cellSize[a];
    u[a] = (targetIndex[a] - index[a]) * cellSize[a];
    length += u[a] * u[a];
  }
  length = std::sqrt(length);
  for (int a = 0; a < 3; ++a) {
    u[a] /= length;
    step[a] = u[a] > 0 ? 1 : (u[a] < 0 ? -1 : 0);
    boundary[a] = lower[a] + (index[a] + (step[a] > 0 ? 1 : 0)) * cellSize[a];
  }

  double sum = 0.0;
  const int maxSteps = nx + ny + nz + 3;
  for (int s = 0; !(index[0] == ti && index[1] == tj && index[2] == tk); ++s) {
    const Region_Info* region = grid_.at(index[0], index[1], index[2]);
    // A cell that does not diffuse, the source included, blocks the path: the target then gets
    // nothing from this source.
    if (!diffusing(region) || s > maxSteps) return;
    double t[3];
    for (int a = 0; a < 3; ++a)
      t[a] = step[a] != 0 ? (boundary[a] - p[a]) / u[a] : std::numeric_limits<double>::infinity();
    // One axis per step: y wins a tie with x, z only moves when strictly nearest.
    int axis = t[1] <= t[0] ? 1 : 0;
    if (t[2] < t[axis]) axis = 2;
    double walked = t[axis];
    if (walked < 0.0) walked = 0.0;
    if (walked != 0.0 && walked < kStepFloor) walked = kStepFloor;
    sum += walked * region->negativeInverseDiffusionLength;
    for (int a = 0; a < 3; ++a) p[a] += walked * u[a];
    index[axis] += step[axis];
    boundary[axis] += step[axis] * cellSize[axis];
    if (index[axis] < 0 || index[axis] >= n[axis]) return;
  }
  // The last leg, from where the walk entered the target cell to its centre, is charged with the
  // target's own value.
  double rest = 0.0;
  for (int a = 0; a < 3; ++a) {
    const double c = lower[a] + (targetIndex[a] + 0.5) * cellSize[a];
    rest += (c - p[a]) * (c - p[a]);
  }
  sum += std::sqrt(rest) * target->negativeInverseDiffusionLength;
  destination_->voxels.at(ti, tj, tk) += energy * std::exp(sum);
}

void DiffusedEnergyMatrixCalculator::recordParameters() {
  const auto lock = destination_->lock();
  destination_->recordedRecombination = energyOptions_->surfaceRecombination;
  destination_->recordedLengths.clear();
  for (const auto& entry : sample_->regions)
    if (entry.second) destination_->recordedLengths[entry.first] = entry.second->diffusionLength;
}

// One total per sample region, in the sample's map order, each starting at 0. Cells without a
// region or in vacuum add nothing; on a grid or voxel mismatch every total stays 0.
void DiffusedEnergyMatrixCalculator::sumRegions() {
  const auto lock = destination_->lock();
  auto& totals = destination_->regionTotals;
  totals.clear();
  std::map<int32_t, size_t> slot;
  for (const auto& entry : sample_->regions) {
    slot[entry.first] = totals.size();
    totals.push_back(RegionEnergy{entry.first, 0.0, 0.0});
  }
  if (grid_.di != nx || grid_.dj != ny || grid_.dk != nz || !destination_->voxels.consistent() ||
      destination_->voxels.values.size() != grid_.cells.size())
    return;
  for (size_t c = 0; c < grid_.cells.size(); ++c) {
    const Region_Info* region = grid_.cells[c];
    if (!region || region->elements.empty()) continue;
    const auto found = slot.find(region->regionId);
    if (found != slot.end()) totals[found->second].energy += destination_->voxels.values[c];
  }
}
