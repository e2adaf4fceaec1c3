/*
 * Finds each settings group's defaults file through the platform's settings folders, loads it or
 * falls back to the reset values, and saves it back, reporting any failed write.
 */
#include "Options/DefaultsFile.h"

#include "Options/OptionsGroup.h"
#include "Platform/SettingsFolders.h"

std::string defaultsFilePath(const std::string& fileName) { return Platform::settingsFileToRead(fileName); }

bool loadDefaultsOrReset(OptionsGroup& group, const std::string& fileName) {
  // Any error code counts as a failure, and the group's state after a partial read is replaced by
  // the reset.
  if (group.readFile(defaultsFilePath(fileName)).code == ErrorNone) return true;
  group.reset();
  return false;
}

quivex_error saveDefaultsFile(const OptionsGroup& group, const std::string& fileName) {
  const std::string path = Platform::settingsFileToWrite(fileName);
  std::string failure;
  const quivex_error result = group.writeSettingsFile(path, &failure);
  if (result.code != ErrorNone) Platform::reportSettingsWriteFailure(path, failure);
  return result;
}
