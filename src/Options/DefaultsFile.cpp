#include "Options/DefaultsFile.h"

#include <filesystem>

#include "Options/OptionsGroup.h"
#include "Utilities.h"

std::string defaultsFilePath(const std::string& fileName) { return joinPath(getSettingsDirectory(), fileName); }

bool loadDefaultsOrReset(OptionsGroup& group, const std::string& fileName) {
  if (group.readFile(defaultsFilePath(fileName)).code == ErrorNone) return true;
  group.reset();
  return false;
}

quivex_error saveDefaultsFile(const OptionsGroup& group, const std::string& fileName) {
  std::error_code ignored;  // a folder that cannot be made shows up as a failed write
  std::filesystem::create_directories(getSettingsDirectory(), ignored);
  return group.writeFile(defaultsFilePath(fileName));
}
