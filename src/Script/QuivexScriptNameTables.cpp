/*
 * Keeps the export-type names and their codes in one table, built on the first call and shared by
 * later calls.
 */
#include "Script/QuivexScriptNameTables.h"

const std::vector<std::pair<std::string, int>>& scriptExportTypeNames() {
  static const std::vector<std::pair<std::string, int>> names = {
      {"BACKSCAT", 0},        {"EN_BACKSCAT", 1}, {"SECONDARY", 2},         {"ENERGY", 3},
      {"ENERGY_DIFFUSED", 4}, {"TRANSMITTED", 5}, {"TRANSMITTED_SENSOR", 6}};
  return names;
}
