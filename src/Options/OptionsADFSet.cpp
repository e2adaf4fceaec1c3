/*
 * Stores the annular dark-field settings as a tagged binary block: a begin tag, the writing
 * version, the fields in a fixed order, then an end tag. read mirrors write field for field,
 * parsing into a copy that replaces the group only after the end tag is checked, so an exception
 * midway leaves the group unchanged.
 */
#include "Options/OptionsADFSet.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

namespace {
constexpr char kBeginTag[] = "*ADF_SET_BEG";
constexpr char kEndTag[] = "*ADF_SET_END";
// First version whose block holds the quantum efficiency.
constexpr int32_t kQuantumEfficiencyVersion = 3010407;
}  // namespace

void OptionsADFSet::reset() {
  enabled = 1;
  keepAngles = 0;
  maxKeptAngles = 0;
  maxAngle = 0.5;
  minAngle = 0.2;
  quantumEfficiency = 1.0;
}

void OptionsADFSet::write(std::ostream& out) const {
  writeTag(out, kBeginTag);
  writeInt32(out, kCurrentFileVersion);
  writeDouble(out, quantumEfficiency);
  writeInt32(out, enabled);
  writeInt32(out, keepAngles);
  writeDouble(out, maxAngle);
  writeDouble(out, minAngle);
  writeInt32(out, maxKeptAngles);
  writeTag(out, kEndTag);
}

void OptionsADFSet::read(std::istream& in) {
  OptionsADFSet next(*this);
  expectTag(in, kTagWidth, kBeginTag);
  const int32_t version = readInt32(in);
  // Blocks older than 3010407 lack the efficiency, so it falls back to 1.0, the reset value; a
  // version 3010406 block, for example, holds enabled right after its version.
  if (version < kQuantumEfficiencyVersion)
    next.quantumEfficiency = 1.0;
  else
    readDouble(in, next.quantumEfficiency);
  readInt32(in, next.enabled);
  readInt32(in, next.keepAngles);
  readDouble(in, next.maxAngle);
  readDouble(in, next.minAngle);
  readInt32(in, next.maxKeptAngles);
  expectTag(in, kTagWidth, kEndTag);
  *this = next;
}
