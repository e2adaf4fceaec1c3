#pragma once
// What a folder holds, as a test of what a program left there sees it.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The names of folder's entries, sorted, without the lock file that every save leaves
// in its folder (".quivex.lock").
inline std::vector<std::string> entriesBesideTheLockFile(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename() != ".quivex.lock") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
