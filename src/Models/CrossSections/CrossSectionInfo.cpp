/*
 * Reads and writes one cross-section record in a fixed binary layout of little header fields
 * followed by n (x, y) pairs.
 */
#include "Models/CrossSections/CrossSectionInfo.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

void CrossSectionInfo::read(std::istream& in) {
  int32_t version = 0;
  readInt32(in, version);
  readDouble(in, thirdValue);
  readDouble(in, energy);
  readDouble(in, totalCrossSection);
  int32_t n = 0;
  readInt32(in, n);
  x.clear();
  y.clear();
  if (!in) return;
  // Sixteen bytes per pair, two doubles; the count is checked before reserve, so a huge count
  // throws instead of allocating.
  checkCountFits(in, n, 16, "angle pair");
  x.reserve(static_cast<size_t>(n));
  y.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n && in; ++i) {
    x.push_back(readDouble(in));
    y.push_back(readDouble(in));
  }
}

void CrossSectionInfo::write(std::ostream& out) const {
  writeInt32(out, kRecordVersion);
  writeDouble(out, thirdValue);
  writeDouble(out, energy);
  writeDouble(out, totalCrossSection);
  // Only as many pairs as both vectors hold are written.
  const size_t n = x.size() < y.size() ? x.size() : y.size();
  writeInt32(out, static_cast<int32_t>(n));
  for (size_t i = 0; i < n; ++i) {
    writeDouble(out, x[i]);
    writeDouble(out, y[i]);
  }
}
