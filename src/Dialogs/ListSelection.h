#pragma once
// The selected rows of a list as the dialogs keep them: ascending, each once, and
// only rows the list has.
#include <algorithm>
#include <vector>

inline std::vector<int> validSelection(std::vector<int> rows, int rowCount) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.erase(std::remove_if(rows.begin(), rows.end(), [rowCount](int r) { return r < 0 || r >= rowCount; }),
             rows.end());
  return rows;
}
