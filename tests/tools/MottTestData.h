#pragma once
// Paths and a sampler shared by the Mott data tests.

#include <string>

#include "CzyzewskiTable.h"
#include "Models/CrossSections/CrossSectionInfo.h"

inline std::string mottSourceFile(int z) {
  return std::string(QUIVEX_TEST_SOURCE_DIR) + "/data/mott-czyzewski-1990/" + czyzewskiFileName(z);
}

inline CzyzewskiTable readMottSource(int z) {
  CzyzewskiTable table;
  table.readFile(mottSourceFile(z));
  return table;
}

// The angle a record gives for the uniform number r: linear interpolation of the angle
// in the cumulative probability, as the engine samples its tabulated records.
inline double sampleRecord(const CrossSectionInfo& record, double r) {
  size_t hi = 1;
  while (hi + 1 < record.x.size() && record.x[hi] <= r) ++hi;
  const size_t lo = hi - 1;
  return record.y[lo] + (r - record.x[lo]) * (record.y[hi] - record.y[lo]) / (record.x[hi] - record.x[lo]);
}
