/*
 * A scan_point holds one beam position's results and derives its coefficients from counts divided
 * by the electrons done. Dark-field values are recounted lazily when kept angles exist and the
 * owner's in-force detector settings differ from those counted. Swap-out writes the bulky data to
 * a stream and frees it; swap-in reads it back in the same order. The owner supplies the in-force
 * sample and options: without one, region sums are 0, no recount happens and no diffused
 * calculation starts.
 */
#include "Simulation/scan_point.h"

#include <istream>
#include <ostream>

#include "Options/simulation_options.h"
#include "Sample/quivex_sample.h"
#include "Results/DiffusedCalculationRequest.h"
#include "Results/ScanPointOwner.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"

// owner may be null; every owner-dependent method checks it first.
scan_point::scan_point(double x, double y, double z, ScanPointOwner* owner) : owner(owner) {
  position[0] = x;
  position[1] = y;
  position[2] = z;
}

scan_point::~scan_point() {
  // The calculation reads and writes the matrices: they must outlive it.
  diffusionGate.waitUntilFree();
  deleteKeptTrajectories();
}

void scan_point::deleteKeptTrajectories() {
  // Swapping first leaves keptTrajectories empty during the deletes, and the list's buffer is
  // freed with the local vector.
  std::vector<electron_trajectory*> kept;
  kept.swap(keptTrajectories);
  for (electron_trajectory* trajectory : kept) delete trajectory;
}

int64_t scan_point::memorySize() const {
  // For example, results of 1000 bytes and 3 kept trajectories give 1000 + 3 × kMemorySize + 432.
  return results.memorySize() + electron_trajectory::kMemorySize * static_cast<int64_t>(keptTrajectories.size()) +
         kBaseMemorySize;
}

void scan_point::computeCoefficients() {
  // The atomic is read once, so every division uses the same n even while a worker updates it.
  const int32_t n = electronsDone;
  // With no electrons the coefficients are zeroed to avoid dividing by zero; the owner is not
  // told, and the per-region energies are left as they were.
  if (n == 0) {
    results.backscatteredCoefficient = results.backscatteredCoefficientWithSensor = results.secondaryYield = 0.0;
    results.transmittedCoefficient = results.detectedTransmittedCoefficient = 0.0;
    return;
  }
  results.backscatteredCoefficient = static_cast<double>(results.backscatteredCount) / n;
  results.secondaryYield = static_cast<double>(results.secondaryCount) / n;
  results.backscatteredCoefficientWithSensor = results.sensorSignal / n;
  // For example, 250 transmitted out of 1000 electrons gives 0.25.
  results.transmittedCoefficient = static_cast<double>(results.adfDetector.transmittedCount) / n;
  results.detectedTransmittedCoefficient = static_cast<double>(results.adfDetector.detectedCount) / n;
  if (owner) {
    // The owner's record mutex is held while it takes the new coefficients.
    std::lock_guard<std::recursive_mutex> record(owner->recordMutex());
    owner->setCoefficients(results.backscatteredCoefficient, results.secondaryYield);
  }
  // Each region's deposited energy is divided by the same n.
  for (auto& entry : results.regionDeposits) entry.second.energyPerElectron = entry.second.energy / n;
}

namespace {

// value picks the deposit field to sum. Only regions the in-force sample still has and that are
// checked count; deposits for regions missing from it are skipped.
template <class Accept>
double sumDeposits(const scan_point_results& results, const ScanPointOwner* owner, Accept value) {
  if (!owner) return 0.0;
  const quivex_sample& sample = owner->inForceSample();
  double sum = 0.0;
  for (const auto& entry : results.regionDeposits) {
    const Region_Info* region = sample.findRegion(entry.first);
    if (region && region->checkedFlag) sum += value(entry.second);
  }
  return sum;
}

}  // namespace

double scan_point::absorbedEnergy() const {
  return sumDeposits(results, owner, [](const RegionDeposit& d) { return d.energy; });
}

double scan_point::absorbedEnergyPerElectron() const {
  return sumDeposits(results, owner, [](const RegionDeposit& d) { return d.energyPerElectron; });
}

// A recount is needed only with an owner, with keepAngles on, and when the detector reports
// settings changed against the in-force ones.
bool scan_point::adfNeedsRecount() const {
  if (!owner) return false;
  const OptionsADFSet& adf = owner->inForceOptions().adf;
  return adf.keepAngles && results.adfDetector.settingsChanged(adf);
}

void scan_point::updateADF() {
  // After a recount the coefficients are recomputed, because the transmitted and detected ones
  // derive from the new counts; this also updates the owner.
  if (!adfNeedsRecount()) return;
  results.adfDetector.update(owner->inForceOptions().adf);
  computeCoefficients();
}

// Being const, the strict accessors cannot recount, so they throw instead of returning a stale
// value.
double scan_point::transmittedCoefficientStrict() const {
  if (adfNeedsRecount()) throw quivex_error(ErrorValueNeedsUpdate);
  return results.transmittedCoefficient;
}
double scan_point::detectedCoefficientStrict() const {
  if (adfNeedsRecount()) throw quivex_error(ErrorValueNeedsUpdate);
  return results.detectedTransmittedCoefficient;
}
double scan_point::transmittedCountStrict() const {
  if (adfNeedsRecount()) throw quivex_error(ErrorValueNeedsUpdate);
  return results.adfDetector.transmittedCount;
}
double scan_point::detectedCountStrict() const {
  if (adfNeedsRecount()) throw quivex_error(ErrorValueNeedsUpdate);
  return results.adfDetector.detectedCount;
}
// The updating accessors recount first when needed, then return the field.
double scan_point::transmittedCoefficient() {
  updateADF();
  return results.transmittedCoefficient;
}
double scan_point::detectedCoefficient() {
  updateADF();
  return results.detectedTransmittedCoefficient;
}
double scan_point::transmittedCount() {
  updateADF();
  return results.adfDetector.transmittedCount;
}
double scan_point::detectedCount() {
  updateADF();
  return results.adfDetector.detectedCount;
}

DiffusedEnergyMatrix* scan_point::computeDiffusedEnergyMatrix(QuivexUIMessageInterface* ui) {
  DiffusedEnergyMatrix* diffused = results.diffusedEnergyMatrix.get();
  // The matrix is returned unchanged, with no calculation started, when it is null, when there is
  // no energy matrix, or when there is no owner.
  if (!diffused || !results.energyMatrix || !owner) return diffused;
  requestDiffusedCalculation(diffusionGate, owner->threadItemCreator(), owner->inForceSample(), owner->inForceOptions(),
                             *results.energyMatrix, *diffused, ui);
  return diffused;
}

bool scan_point::canSwapOutResults() {
  // try_to_lock treats a point whose mutex is held by another thread as busy instead of waiting
  // for it.
  std::unique_lock<std::recursive_mutex> lock(mutex, std::try_to_lock);
  if (!lock.owns_lock() || !hasResults) return false;
  // A running diffused calculation reads the energy matrix and writes the diffused one.
  if (diffusionGate.isBusy()) return false;
  const ADFDetector& adf = results.adfDetector;
  // Swapping is worthwhile only when one of the bulky parts is present.
  return results.energyMatrix || results.diffusedEnergyMatrix || !adf.keptAngles.empty() || !adf.histogram.empty();
}

void scan_point::writeSwapData(std::ostream& out) {
  if (!canSwapOutResults()) throw quivex_error(ErrorNothingToSwapOut);
  // The write order is voxels, diffused block, then detector block; swapInResults reads in exactly
  // this order.
  if (results.energyMatrix) results.energyMatrix->writeVoxels(out);
  if (results.diffusedEnergyMatrix) results.diffusedEnergyMatrix->writeBlock(out);
  writeADFBlock(out, results.adfDetector);
}

int64_t scan_point::releaseSwapData() {
  if (results.energyMatrix) results.energyMatrix->releaseVoxels();
  if (results.diffusedEnergyMatrix) {
    const auto lock = results.diffusedEnergyMatrix->lock();
    results.diffusedEnergyMatrix->releaseVoxels();
  }
  results.adfDetector.reset();
  return memorySize();
}

int64_t scan_point::swapOutResults(std::ostream& out) {
  writeSwapData(out);
  // Flushing before the check makes buffered write failures visible; data is released only after a
  // successful write, so a failure keeps everything in memory.
  out.flush();
  if (!out) throw quivex_error(ErrorFileOpen, "scan point swap file could not be written");
  return releaseSwapData();
}

int64_t scan_point::swapInResults(std::istream& in) {
  if (results.energyMatrix) {
    // The matrix is zeroed before its cells are read back.
    results.energyMatrix->zero();
    results.energyMatrix->readVoxels(in);
  }
  if (results.diffusedEnergyMatrix) {
    DiffusedEnergyMatrix& diffused = *results.diffusedEnergyMatrix;
    {
      // The lock covers only the reset; the block body is read outside it.
      const auto lock = diffused.lock();
      diffused.resetVoxels();
    }
    expectTag(in, kTagWidth, "Diffused%Energy");
    const int32_t version = readInt32(in);
    if (!in) throw quivex_error(ErrorInvalidStream, "scan point swap file: truncated diffused block");
    diffused.readBlockBody(in, version);
  }
  ADFDetector& adf = results.adfDetector;
  // A reload must not change what was counted: keep the window of the last recount,
  // so the next access does not recount with new draws.
  const double maxAngle = adf.countedMaxAngle, minAngle = adf.countedMinAngle, efficiency = adf.countedEfficiency;
  // These defaults serve when there is no owner whose options could be used.
  const OptionsADFSet defaults;
  readADFBlock(in, owner ? owner->inForceOptions().adf : defaults, adf);
  adf.countedMaxAngle = maxAngle;
  adf.countedMinAngle = minAngle;
  adf.countedEfficiency = efficiency;
  return memorySize();
}
