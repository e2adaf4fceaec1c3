/*
 * Stores the backscattered-sensor settings as a tagged binary block in which the 101 by 101 matrix
 * appears only when the flag byte before it is 1. write and read walk the same field order. read
 * fills a copy and assigns it only after the end tag check, so an exception midway leaves the
 * group as it was.
 */
#include "Options/OptionsAdvBackSet.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

namespace {
constexpr char kBeginTag[] = "*MATRX_SET_BEG";
constexpr char kEndTag[] = "*MATRX_SET_END";
}  // namespace

void OptionsAdvBackSet::reset() {
  reserved5 = 0.0;
  reserved6 = 0.0;
  filterMaximumEnergy = 0.0;
  filterMinimumEnergy = 0.0;
  for (double& value : filterValues) value = 1.0;
  filterByEnergy = 0;
  useSensor = 0;
  sensorMatrix.clear();
  workingDistance = 10.0;
  matrixDivisionX = 1.0;
  matrixDivisionY = 1.0;
  matrixLoaded = 0;
}

void OptionsAdvBackSet::write(std::ostream& out) const {
  writeTag(out, kBeginTag);
  writeInt32(out, kCurrentFileVersion);
  writeByte(out, useSensor);
  writeDouble(out, workingDistance);
  writeDouble(out, matrixDivisionX);
  writeDouble(out, matrixDivisionY);
  // A flag of 1 promises 101 rows: never write it over a matrix that has not got them.
  const bool withMatrix = matrixLoaded == 1 && hasFullSensorMatrix();
  // Example: matrixLoaded 1 over a 50 by 50 matrix writes 0 and no rows; matrixLoaded 2 is written
  // as 2, and read then expects no rows either.
  writeByte(out, matrixLoaded == 1 && !withMatrix ? 0 : matrixLoaded);
  if (withMatrix)
    for (const std::vector<double>& row : sensorMatrix.values)
      for (int32_t column = 0; column < kSensorMatrixSize; ++column) writeDouble(out, row[column]);
  writeDouble(out, reserved5);
  writeDouble(out, reserved6);
  writeDouble(out, filterMaximumEnergy);
  writeDouble(out, filterMinimumEnergy);
  for (double value : filterValues) writeDouble(out, value);
  writeInt32(out, filterByEnergy);
  writeTag(out, kEndTag);
}

void OptionsAdvBackSet::read(std::istream& in) {
  OptionsAdvBackSet next(*this);
  expectTag(in, kTagWidth, kBeginTag);
  readInt32(in);  // every version has the same layout
  readByte(in, next.useSensor);
  readDouble(in, next.workingDistance);
  readDouble(in, next.matrixDivisionX);
  readDouble(in, next.matrixDivisionY);
  readByte(in, next.matrixLoaded);
  // Only a flag of exactly 1 is followed by 101 rows of 101 doubles, read row by row; for any
  // other flag sensorMatrix keeps the value it had before the read.
  if (next.matrixLoaded == 1) {
    next.sensorMatrix = Matrix2D(kSensorMatrixSize, kSensorMatrixSize, 0.0);
    for (std::vector<double>& row : next.sensorMatrix.values)
      for (double& value : row) readDouble(in, value);
  }
  readDouble(in, next.reserved5);
  readDouble(in, next.reserved6);
  readDouble(in, next.filterMaximumEnergy);
  readDouble(in, next.filterMinimumEnergy);
  for (double& value : next.filterValues) readDouble(in, value);
  readInt32(in, next.filterByEnergy);
  expectTag(in, kTagWidth, kEndTag);
  *this = next;
}
