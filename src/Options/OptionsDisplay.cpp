/*
 * Stores the display settings as a tagged binary block. reset gives the defaults, write emits the
 * fields in a fixed order, and read parses that same order into a copy that replaces the group
 * once the end tag is checked.
 */
#include "Options/OptionsDisplay.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

namespace {
constexpr char kBeginTag[] = "*DISP_SET_BEG";
constexpr char kEndTag[] = "*DISP_SET_END";
// Blocks up to this version hold no field.
constexpr int32_t kLastEmptyVersion = 3010403;
}  // namespace

void OptionsDisplay::reset() {
  displayValue1 = 1;
  displayValue2 = 0;
  highlightBackscattered = 0;
  collisionDisplay = CollisionsNone;
  trajectoryColouring = TrajectorySolidBlue;
  sampleColouring = SampleByRegion;
  trajectoryOpacity = 1.0f;
  thirdOpacity = 1.0f;
  sampleOpacity = 0.66f;
  invertX = 0;
  invertY = 0;
  sensitivityX = 1.0;
  sensitivityY = 1.0;
  wheelSensitivity = 6.67;
}

void OptionsDisplay::write(std::ostream& out) const {
  writeTag(out, kBeginTag);
  writeInt32(out, kCurrentFileVersion);
  writeInt32(out, collisionDisplay);
  writeInt32(out, trajectoryColouring);
  writeInt32(out, sampleColouring);
  writeInt32(out, highlightBackscattered);
  // The opacities are written as floats in the order trajectory, sample, third, which differs from
  // the order in reset; read follows this order.
  writeFloat(out, trajectoryOpacity);
  writeFloat(out, sampleOpacity);
  writeFloat(out, thirdOpacity);
  writeInt32(out, invertX);
  writeInt32(out, invertY);
  writeDouble(out, sensitivityX);
  writeDouble(out, sensitivityY);
  writeDouble(out, wheelSensitivity);
  writeTag(out, kEndTag);
}

void OptionsDisplay::read(std::istream& in) {
  OptionsDisplay next(*this);
  expectTag(in, kTagWidth, kBeginTag);
  // A block of version 3010403 or older ends after its version, so the group returns at once with
  // every field as it was.
  if (readInt32(in) <= kLastEmptyVersion) return;
  readInt32(in, next.collisionDisplay);
  readInt32(in, next.trajectoryColouring);
  readInt32(in, next.sampleColouring);
  readInt32(in, next.highlightBackscattered);
  readFloat(in, next.trajectoryOpacity);
  readFloat(in, next.sampleOpacity);
  readFloat(in, next.thirdOpacity);
  readInt32(in, next.invertX);
  readInt32(in, next.invertY);
  readDouble(in, next.sensitivityX);
  readDouble(in, next.sensitivityY);
  readDouble(in, next.wheelSensitivity);
  expectTag(in, kTagWidth, kEndTag);
  *this = next;
}
