#pragma once
// What a folder holds, as a test of what a program left there sees it.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The names of folder's entries, sorted.
inline std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
