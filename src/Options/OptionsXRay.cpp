/*
 * Writes and reads the X-ray group as a tagged record: the begin tag, the file version, the value,
 * the flag and the end tag, with reset supplying the starting values.
 */
#include "Options/OptionsXRay.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

namespace {
constexpr char kBeginTag[] = "*XRAY_OPT_BEG";
constexpr char kEndTag[] = "*XRAY_OPT_END";
}  // namespace

void OptionsXRay::reset() {
  xrayValue = 40.0;
  xrayFlag = 0;
}

void OptionsXRay::write(std::ostream& out) const {
  writeTag(out, kBeginTag);
  writeInt32(out, kCurrentFileVersion);
  writeDouble(out, xrayValue);
  writeInt32(out, xrayFlag);
  writeTag(out, kEndTag);
}

void OptionsXRay::read(std::istream& in) {
  // Fields are read into a copy and assigned only at the end, so if a tag check throws partway
  // this group keeps its previous values.
  OptionsXRay next(*this);
  expectTag(in, kTagWidth, kBeginTag);
  readInt32(in);  // every version has the same layout
  readDouble(in, next.xrayValue);
  readInt32(in, next.xrayFlag);
  expectTag(in, kTagWidth, kEndTag);
  *this = next;
}
