/*
 * Stores intensity-map settings as a tagged binary block of seven fields. reset also resets the
 * theme, while the copy that read fills carries the current theme through unchanged.
 */
#include "Options/OptionsIntensity.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

namespace {
constexpr char kBeginTag[] = "*INT_OPT_BEG";
constexpr char kEndTag[] = "*INT_OPT_END";
// Blocks up to this version hold no field.
constexpr int32_t kLastEmptyVersion = 3010403;
}  // namespace

void OptionsIntensity::reset() {
  intensityType = 0;
  displayMode = IntensityProjection;
  scaleColouring = ScaleRainbow;
  scaleMaximum = 1.0f;
  autoscaleMaximum = 1;
  scaleMinimum = 0.0f;
  autoscaleMinimum = 0;
  theme.reset();
}

void OptionsIntensity::write(std::ostream& out) const {
  writeTag(out, kBeginTag);
  writeInt32(out, kCurrentFileVersion);
  writeInt32(out, intensityType);
  writeInt32(out, displayMode);
  writeInt32(out, scaleColouring);
  writeFloat(out, scaleMaximum);
  writeInt32(out, autoscaleMaximum);
  writeFloat(out, scaleMinimum);
  writeInt32(out, autoscaleMinimum);
  writeTag(out, kEndTag);
}

void OptionsIntensity::read(std::istream& in) {
  OptionsIntensity next(*this);
  expectTag(in, kTagWidth, kBeginTag);
  // A block of version 3010403 or older holds only its version, so the function returns with every
  // field as it was. The scale limits are stored as floats and the autoscale flags as int32.
  if (readInt32(in) <= kLastEmptyVersion) return;
  readInt32(in, next.intensityType);
  readInt32(in, next.displayMode);
  readInt32(in, next.scaleColouring);
  readFloat(in, next.scaleMaximum);
  readInt32(in, next.autoscaleMaximum);
  readFloat(in, next.scaleMinimum);
  readInt32(in, next.autoscaleMinimum);
  expectTag(in, kTagWidth, kEndTag);
  *this = next;
}
