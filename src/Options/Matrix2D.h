#pragma once
// A rectangular grid of doubles, indexed by row, then column.

#include <cstdint>
#include <vector>

struct Matrix2D {
  int32_t rows = 0;
  int32_t columns = 0;
  std::vector<std::vector<double>> values;

  Matrix2D() = default;
  Matrix2D(int32_t rowCount, int32_t columnCount, double fill)
      : rows(rowCount < 0 ? 0 : rowCount),
        columns(columnCount < 0 ? 0 : columnCount),
        values(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(columns), fill)) {}

  void clear() {
    rows = 0;
    columns = 0;
    values.clear();
  }

  bool hasShape(int32_t rowCount, int32_t columnCount) const {
    return rows == rowCount && columns == columnCount && values.size() == static_cast<size_t>(rowCount);
  }
};
