/*
 * Implements the diffused energy matrix. Construction sizes the voxel array from the layout.
 * Copies take the source's mutex, plus the target's on assignment, and memorySize, absorbedEnergy,
 * writeBlock and readBlockBody hold the same mutex. writeBlock lays out tag, version, cells,
 * recombination, a reserved double, diffusion lengths by region and per-region totals each with
 * its own record version, then an end tag. readBlockBody reads that layout back, accepting older
 * per-cell layouts by version.
 */
#include "Results/DiffusedEnergyMatrix.h"

#include <istream>
#include <ostream>

#include "Options/simulation_options.h"
#include "Sample/quivex_sample.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"

namespace {

constexpr const char* kOpeningTag = "Diffused%Energy";
constexpr const char* kEndTag = "Diffused%%End";
// Cells carry an extra region id before this version, and a further double before
// kNoExtraDouble.
constexpr int32_t kNoRegionIdPerCell = 30107000;
constexpr int32_t kNoExtraDouble = 30104080;
constexpr int32_t kOldestReadable = 30104096;
constexpr int32_t kSecondValueVersion = 30105022;

}  // namespace

DiffusedEnergyMatrix::DiffusedEnergyMatrix(const simulation_options& options, double x, double y, double z)
    : DiffusedEnergyMatrix(options.distributions, x, y, z) {}

DiffusedEnergyMatrix::DiffusedEnergyMatrix(const OptionsDistributions& distributions, double x, double y, double z)
    : EnergyMatrix(distributions, x, y, z) {
  // The layout's counts, so that the block and the swap file, which walk those
  // counts, never leave the array.
  resetVoxels();
}

// Only other's mutex is taken, since the object under construction is not yet reachable by another
// thread; the mutex itself is never copied.
DiffusedEnergyMatrix::DiffusedEnergyMatrix(const DiffusedEnergyMatrix& other) : EnergyMatrix() {
  std::lock_guard<std::mutex> guard(other.mutex_);
  EnergyMatrix::operator=(other);
  regionTotals = other.regionTotals;
  recordedRecombination = other.recordedRecombination;
  recordedLengths = other.recordedLengths;
}

DiffusedEnergyMatrix& DiffusedEnergyMatrix::operator=(const DiffusedEnergyMatrix& other) {
  if (this == &other) return *this;
  // scoped_lock takes both mutexes with deadlock avoidance, so two threads assigning a to b and b
  // to a at once cannot block each other.
  std::scoped_lock guard(mutex_, other.mutex_);
  EnergyMatrix::operator=(other);
  regionTotals = other.regionTotals;
  recordedRecombination = other.recordedRecombination;
  recordedLengths = other.recordedLengths;
  return *this;
}

int64_t DiffusedEnergyMatrix::memorySize() const {
  std::lock_guard<std::mutex> guard(mutex_);
  // With a capacity of 2 totals, no lengths and 1000 cell values, doubles = 3 x 2 + 1000 = 1006,
  // giving 292 + 8048 = 8340.
  const int64_t doubles =
      3 * (static_cast<int64_t>(regionTotals.capacity()) + 2 * static_cast<int64_t>(recordedLengths.size())) +
      static_cast<int64_t>(voxels.values.capacity());
  return 292 + 8 * doubles;
}

// Takes no lock, so it suits construction or a caller already holding lock().
void DiffusedEnergyMatrix::resetVoxels() { voxels.create(nx, ny, nz); }

double DiffusedEnergyMatrix::absorbedEnergy(const quivex_sample& sample) const {
  std::lock_guard<std::mutex> guard(mutex_);
  double sum = 0.0;
  for (const RegionEnergy& total : regionTotals) {
    // Totals whose region the sample no longer has are skipped.
    const Region_Info* region = sample.findRegion(total.regionId);
    if (region && region->checkedFlag) sum += total.energy;
  }
  return sum;
}

void DiffusedEnergyMatrix::writeBlock(std::ostream& out) const {
  std::lock_guard<std::mutex> guard(mutex_);
  writeTag(out, kOpeningTag);
  writeInt32(out, kBlockVersion);
  writeVoxels(out);
  writeDouble(out, recordedRecombination);
  // Reserved double, read back and discarded by readBlockBody.
  writeDouble(out, 0.0);
  writeInt32(out, static_cast<int32_t>(recordedLengths.size()));
  for (const auto& entry : recordedLengths) {
    writeInt32(out, entry.first);
    writeDouble(out, entry.second);
  }
  writeInt32(out, static_cast<int32_t>(regionTotals.size()));
  for (const RegionEnergy& total : regionTotals) {
    // The reader reads secondValue only when this record version is at least kSecondValueVersion.
    writeInt32(out, kCurrentFileVersion);
    writeDouble(out, total.energy);
    writeInt32(out, total.regionId);
    writeDouble(out, total.secondValue);
  }
  writeTag(out, kEndTag);
}

void DiffusedEnergyMatrix::readBlock(std::istream& in) {
  expectTag(in, kTagWidth, kOpeningTag);
  const int32_t version = readInt32(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "diffused energy matrix: truncated version");
  readBlockBody(in, version);
}

void DiffusedEnergyMatrix::readBlockBody(std::istream& in, int32_t version) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Per-cell bytes: 8 for the current layout, 12 below kNoRegionIdPerCell, 20 below kNoExtraDouble
  // as well.
  int64_t cellBytes = 8;
  if (version < kNoRegionIdPerCell) cellBytes += 4;
  if (version < kNoExtraDouble) cellBytes += 8;
  // Any non-positive dimension gives zero cells, so cellCount is not called and no cells are read.
  const int64_t cells = (nx > 0 && ny > 0 && nz > 0) ? cellCount() : 0;
  checkCountFits(in, cells, cellBytes, "diffused energy matrix cells");
  // Rebuilt when the array does not match nx, ny, nz, so the loop below stays inside values.
  if (!(voxels.consistent() && voxels.di == nx && voxels.dj == ny && voxels.dk == nz)) voxels.create(nx, ny, nz);
  for (int64_t c = 0; c < cells; ++c) {
    voxels.values[static_cast<size_t>(c)] = readDouble(in);
    // The older per-cell fields are read and dropped.
    if (version < kNoRegionIdPerCell) readInt32(in);
    if (version < kNoExtraDouble) readDouble(in);
  }
  recordedRecombination = readDouble(in);
  readDouble(in);  // reserved
  if (!in) throw quivex_error(ErrorInvalidStream, "diffused energy matrix: truncated cells");
  recordedLengths.clear();
  const int32_t n = readInt32(in);
  // 12 bytes per entry: a 4-byte id and an 8-byte length.
  checkCountFits(in, n, 12, "diffused energy matrix diffusion lengths");
  for (int32_t r = 0; r < n; ++r) {
    const int32_t id = readInt32(in);
    const double length = readDouble(in);
    // A repeated id keeps the last length read.
    recordedLengths[id] = length;
  }
  if (!in) throw quivex_error(ErrorInvalidStream, "diffused energy matrix: truncated diffusion lengths");
  regionTotals.clear();
  // Checked only here, so a too-old block throws with cells, recombination and lengths already
  // filled and the totals empty.
  if (version < kOldestReadable)
    throw quivex_error(ErrorFileVersion,
                       std::string("DiffusedMatrix loading prior to version 3.1.5.0 not supported since ") +
                           "version 3.1.7.0. Try loading it with a newer version and saving it " +
                           "in a newer format.");
  const int32_t m = readInt32(in);
  // The shortest record has no second value.
  checkCountFits(in, m, 16, "diffused energy matrix region totals");
  for (int32_t r = 0; r < m; ++r) {
    RegionEnergy total;
    const int32_t recordVersion = readInt32(in);
    total.energy = readDouble(in);
    total.regionId = readInt32(in);
    if (recordVersion >= kSecondValueVersion) total.secondValue = readDouble(in);
    if (!in) throw quivex_error(ErrorInvalidStream, "diffused energy matrix: truncated region totals");
    regionTotals.push_back(total);
  }
  expectTag(in, kTagWidth, kEndTag);
}

// Null input returns null for either operation; CloneManager forwards to this function.
DiffusedEnergyMatrix* manageDiffusedEnergyMatrix(const DiffusedEnergyMatrix* matrix, int operation) {
  if (!matrix) return nullptr;
  if (operation) return new DiffusedEnergyMatrix(*matrix);
  delete matrix;
  return nullptr;
}
