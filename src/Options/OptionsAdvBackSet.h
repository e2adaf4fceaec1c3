#pragma once
// The backscattered-electron sensor: its 101 by 101 efficiency matrix and its
// energy filter.

#include <cstdint>
#include <string>

#include "Options/Matrix2D.h"
#include "Options/OptionsGroup.h"

class OptionsAdvBackSet : public OptionsGroup {
 public:
  // Side of the sensor matrix and number of filter values.
  static constexpr int32_t kSensorMatrixSize = 101;
  static constexpr int kFilterValueCount = 101;

  OptionsAdvBackSet() { reset(); }

  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  // Keeps matrixFileName.
  void reset() override;

  // True when sensorMatrix holds a full 101 by 101 matrix.
  bool hasFullSensorMatrix() const { return sensorMatrix.hasShape(kSensorMatrixSize, kSensorMatrixSize); }

  double reserved5 = 0.0;
  double reserved6 = 0.0;
  double filterMaximumEnergy = 0.0;
  double filterMinimumEnergy = 0.0;
  double filterValues[kFilterValueCount] = {};
  int32_t filterByEnergy = 0;
  uint8_t useSensor = 0;
  Matrix2D sensorMatrix;
  double workingDistance = 0.0;
  double matrixDivisionX = 0.0;
  double matrixDivisionY = 0.0;
  // 1 only when sensorMatrix is 101 by 101; other non-zero bytes are carried as read.
  uint8_t matrixLoaded = 0;
  std::string matrixFileName;  // not in the block
};
