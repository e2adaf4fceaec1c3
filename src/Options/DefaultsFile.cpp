#include "Options/DefaultsFile.h"

#include "Options/OptionsGroup.h"
#include "Utilities.h"

std::string defaultsFilePath(const std::string& fileName) { return joinPath(getSettingsDirectory(), fileName); }

bool loadDefaultsOrReset(OptionsGroup& group, const std::string& fileName) {
  if (group.readFile(defaultsFilePath(fileName)).code == ErrorNone) return true;
  group.reset();
  return false;
}
