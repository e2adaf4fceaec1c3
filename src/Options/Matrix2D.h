#pragma once
// A rectangular grid of doubles, indexed by row, then column.

#include <cstddef>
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

  // True when the counts and every row match, so values[r][c] is safe for the whole shape.
  bool hasShape(int32_t rowCount, int32_t columnCount) const {
    if (rows != rowCount || columns != columnCount || values.size() != static_cast<size_t>(rowCount)) return false;
    for (const std::vector<double>& row : values)
      if (row.size() != static_cast<size_t>(columnCount)) return false;
    return true;
  }
};
