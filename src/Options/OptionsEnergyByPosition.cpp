/*
 * Stores the deposited-energy display and diffusion settings as a tagged binary block that has
 * grown three times. read uses the block's version to skip fields older writers did not emit,
 * giving them their reset values, and fills a copy that replaces the group after the end tag
 * check.
 */
#include "Options/OptionsEnergyByPosition.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

namespace {
// 15 characters already: written without '%'.
constexpr char kBeginTag[] = "*EN_POS_SET_BEG";
constexpr char kEndTag[] = "*EN_POS_SET_END";
constexpr int32_t kDiffuseVersion = 30104071;
constexpr int32_t kSurfaceRecombinationVersion = 30104074;
constexpr int32_t kNormalizeVersion = 30104080;
constexpr int kReservedBytes = 8;
}  // namespace

void OptionsEnergyByPosition::reset() {
  sumOverProjectedAxes = 1;
  diffuse = 0;
  surfaceRecombination = -1.0;
  projection = ProjectionFlatXZ;
  yPlaneIndex = 0;
  zPlaneIndex = 0;
  visibleEnergyFraction = 0.1;
  normalizeByVolume = 1;
}

void OptionsEnergyByPosition::write(std::ostream& out) const {
  writeTag(out, kBeginTag);
  writeInt32(out, kCurrentFileVersion);
  writeInt32(out, diffuse);
  writeInt32(out, sumOverProjectedAxes);
  writeInt32(out, projection);
  writeInt32(out, yPlaneIndex);
  writeInt32(out, zPlaneIndex);
  writeDouble(out, visibleEnergyFraction);
  writeDouble(out, surfaceRecombination);
  writeInt32(out, normalizeByVolume);
  // Eight zero bytes close every written block; read skips them only for versions from 30104080
  // on.
  for (int i = 0; i < kReservedBytes; ++i) writeByte(out, 0);
  writeTag(out, kEndTag);
}

void OptionsEnergyByPosition::read(std::istream& in) {
  OptionsEnergyByPosition next(*this);
  expectTag(in, kTagWidth, kBeginTag);
  const int32_t version = readInt32(in);
  if (version < kDiffuseVersion)
    next.diffuse = 0;
  else
    readInt32(in, next.diffuse);
  readInt32(in, next.sumOverProjectedAxes);
  readInt32(in, next.projection);
  readInt32(in, next.yPlaneIndex);
  readInt32(in, next.zPlaneIndex);
  readDouble(in, next.visibleEnergyFraction);
  if (version < kSurfaceRecombinationVersion)
    next.surfaceRecombination = -1.0;
  else
    readDouble(in, next.surfaceRecombination);
  // Example: a version 30104074 block has diffuse and surfaceRecombination but no normalize flag
  // and no reserved bytes, so normalizeByVolume becomes 1 and the end tag follows at once.
  if (version < kNormalizeVersion) {
    next.normalizeByVolume = 1;
  } else {
    readInt32(in, next.normalizeByVolume);
    uint8_t reserved = 0;
    for (int i = 0; i < kReservedBytes; ++i) readByte(in, reserved);
  }
  expectTag(in, kTagWidth, kEndTag);
  *this = next;
}
