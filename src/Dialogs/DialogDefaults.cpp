/*
 * Routes a dialog's defaults file either to the shared settings folders, when the folder is empty,
 * or into a named folder; loading goes through dialogDefaultsFileToRead so saving and loading use
 * the same location.
 */
#include "Dialogs/DialogDefaults.h"

#include <filesystem>

#include "Options/DefaultsFile.h"
#include "Options/OptionsGroup.h"
#include "Platform/SettingsFolders.h"
#include "Utilities.h"

// Always empty, so outside tests every dialog uses the settings folders.
std::string dialogDefaultsFolder() { return ""; }

std::string dialogDefaultsFileToRead(const std::string& folder, const char* fileName) {
  return folder.empty() ? Platform::settingsFileToRead(fileName) : joinPath(folder, fileName);
}

void saveDialogDefaults(const OptionsGroup& group, const std::string& folder, const char* fileName) {
  if (folder.empty()) {
    saveDefaultsFile(group, fileName);
    return;
  }
  std::error_code ignored;  // a folder that cannot be made shows up as a failed write
  std::filesystem::create_directories(folder, ignored);
  group.writeFile(joinPath(folder, fileName));
}

bool loadDialogDefaults(OptionsGroup& group, const std::string& folder, const char* fileName) {
  // Any error code other than ErrorNone, including a partial read, gives false.
  return group.readFile(dialogDefaultsFileToRead(folder, fileName)).code == ErrorNone;
}
