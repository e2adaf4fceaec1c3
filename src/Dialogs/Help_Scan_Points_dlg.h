#pragma once
// "Help : Import Scan Points ": the rules of the scan-point text file, as shown.

#include <vector>

struct Help_Scan_Points_dlg {
  static constexpr const char* kCaption = "Help : Import Scan Points ";
  static const std::vector<const char*>& lines();
};
