/*
 * Stores which distributions are recorded and how they are binned as a tagged binary block. Each
 * of the five DistributionRange members is spread over several runs of the block, one run per
 * field kind, and the runs list the ranges in differing orders; read repeats every run in the same
 * order. Two version gates let older blocks omit the grid-layout fields and
 * gridRelativeToScanPoint, which then keep the values the group held before the read.
 * xrayDivisions, pointSpreadFunction and cartesianLogarithmic are not written or read.
 */
#include "Options/OptionsDistributions.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

namespace {
constexpr char kBeginTag[] = "*DIST_OPT_BEG";
constexpr char kEndTag[] = "*DIST_OPT_END";
// Blocks of later versions hold the spheric and cylindric grid settings.
constexpr int32_t kLastWithoutGridLayout = 3010404;
// Blocks of later versions hold gridRelativeToScanPoint.
constexpr int32_t kLastWithoutRelativeGrid = 30104071;

// Builds an enabled, linear range with the given number of divisions whose maximum and minimum are
// both kAutoRangeLimit.
DistributionRange range(int32_t divisions) {
  DistributionRange r;
  r.enabled = 1;
  r.logarithmic = 0;
  r.divisions = divisions;
  r.maximum = kAutoRangeLimit;
  r.minimum = kAutoRangeLimit;
  return r;
}
}  // namespace

void OptionsDistributions::reset() {
  xrayEnabled = 1;
  xrayLogarithmic = 0;
  xrayDivisions = 500;
  maximumDepth = range(1000);
  backscatteredEnergy = range(500);
  transmittedEnergy = range(500);
  backscatteredRadius = range(500);
  backscatteredAngle = range(91);
  energyByPositionEnabled = 1;
  pointSpreadFunction = 0;
  energyGridLayout = GridCartesian;
  // Each of the three cartesian axes starts with 50 divisions, a linear scale, a centre at 0 and a
  // size of 1000.
  for (int axis = 0; axis < 3; ++axis) {
    cartesianDivisions[axis] = 50;
    cartesianLogarithmic[axis] = 0;
    gridCentre[axis] = 0.0;
    cartesianSize[axis] = 1000.0;
  }
  sphericDivisions = 50;
  sphericSize = 1000.0;
  sphericLogarithmic = 0;
  cylindricRadiusDivisions = 50;
  cylindricRadiusSize = 1000.0;
  cylindricRadiusLogarithmic = 0;
  cylindricDepthDivisions = 50;
  cylindricDepthSize = 1000.0;
  cylindricDepthLogarithmic = 0;
  gridRelativeToScanPoint = 0;
  maximumRangeMode = RangeSimulated;
}

void OptionsDistributions::write(std::ostream& out) const {
  writeTag(out, kBeginTag);
  writeInt32(out, kCurrentFileVersion);
  // Maxima and minima go as pairs with backscatteredEnergy first and maximumDepth fourth, while
  // the next run puts maximumDepth first; read must match this order run by run.
  for (const DistributionRange* r :
       {&backscatteredEnergy, &transmittedEnergy, &backscatteredRadius, &maximumDepth, &backscatteredAngle}) {
    writeDouble(out, r->maximum);
    writeDouble(out, r->minimum);
  }
  for (const DistributionRange* r :
       {&maximumDepth, &backscatteredEnergy, &transmittedEnergy, &backscatteredRadius, &backscatteredAngle})
    writeInt32(out, r->logarithmic);
  writeInt32(out, xrayLogarithmic);
  writeInt32(out, xrayEnabled);
  for (const DistributionRange* r : {&maximumDepth, &backscatteredEnergy, &transmittedEnergy, &backscatteredRadius})
    writeInt32(out, r->enabled);
  writeInt32(out, energyByPositionEnabled);
  // backscatteredAngle's enabled flag comes after energyByPositionEnabled, apart from the other
  // four ranges, and its divisions likewise come after the cartesian divisions.
  writeInt32(out, backscatteredAngle.enabled);
  for (const DistributionRange* r : {&maximumDepth, &backscatteredEnergy, &transmittedEnergy, &backscatteredRadius})
    writeInt32(out, r->divisions);
  for (int32_t divisions : cartesianDivisions) writeInt32(out, divisions);
  writeInt32(out, backscatteredAngle.divisions);
  writeInt32(out, maximumRangeMode);
  for (double value : gridCentre) writeDouble(out, value);
  for (double value : cartesianSize) writeDouble(out, value);
  writeInt32(out, energyGridLayout);
  writeInt32(out, sphericDivisions);
  writeDouble(out, sphericSize);
  writeInt32(out, sphericLogarithmic);
  writeInt32(out, cylindricRadiusDivisions);
  writeDouble(out, cylindricRadiusSize);
  writeInt32(out, cylindricRadiusLogarithmic);
  writeInt32(out, cylindricDepthDivisions);
  writeDouble(out, cylindricDepthSize);
  writeInt32(out, cylindricDepthLogarithmic);
  writeInt32(out, gridRelativeToScanPoint);
  writeTag(out, kEndTag);
}

void OptionsDistributions::read(std::istream& in) {
  // Copying the whole group into next makes every field the block lacks keep its present value,
  // not its reset value.
  OptionsDistributions next(*this);
  expectTag(in, kTagWidth, kBeginTag);
  const int32_t version = readInt32(in);
  for (DistributionRange* r : {&next.backscatteredEnergy, &next.transmittedEnergy, &next.backscatteredRadius,
                               &next.maximumDepth, &next.backscatteredAngle}) {
    readDouble(in, r->maximum);
    readDouble(in, r->minimum);
  }
  for (DistributionRange* r : {&next.maximumDepth, &next.backscatteredEnergy, &next.transmittedEnergy,
                               &next.backscatteredRadius, &next.backscatteredAngle})
    readInt32(in, r->logarithmic);
  readInt32(in, next.xrayLogarithmic);
  readInt32(in, next.xrayEnabled);
  for (DistributionRange* r :
       {&next.maximumDepth, &next.backscatteredEnergy, &next.transmittedEnergy, &next.backscatteredRadius})
    readInt32(in, r->enabled);
  readInt32(in, next.energyByPositionEnabled);
  readInt32(in, next.backscatteredAngle.enabled);
  for (DistributionRange* r :
       {&next.maximumDepth, &next.backscatteredEnergy, &next.transmittedEnergy, &next.backscatteredRadius})
    readInt32(in, r->divisions);
  for (int32_t& divisions : next.cartesianDivisions) readInt32(in, divisions);
  readInt32(in, next.backscatteredAngle.divisions);
  readInt32(in, next.maximumRangeMode);
  for (double& value : next.gridCentre) readDouble(in, value);
  for (double& value : next.cartesianSize) readDouble(in, value);
  // Example: a version 3010404 block ends its grid data at cartesianSize, so energyGridLayout and
  // the spheric and cylindric settings keep their current values; a version 3010405 block supplies
  // all ten.
  if (version > kLastWithoutGridLayout) {
    readInt32(in, next.energyGridLayout);
    readInt32(in, next.sphericDivisions);
    readDouble(in, next.sphericSize);
    readInt32(in, next.sphericLogarithmic);
    readInt32(in, next.cylindricRadiusDivisions);
    readDouble(in, next.cylindricRadiusSize);
    readInt32(in, next.cylindricRadiusLogarithmic);
    readInt32(in, next.cylindricDepthDivisions);
    readDouble(in, next.cylindricDepthSize);
    readInt32(in, next.cylindricDepthLogarithmic);
  }
  // Read only for versions above 30104071, so a block of exactly that version keeps the current
  // gridRelativeToScanPoint.
  if (version > kLastWithoutRelativeGrid) readInt32(in, next.gridRelativeToScanPoint);
  expectTag(in, kTagWidth, kEndTag);
  *this = next;
}
