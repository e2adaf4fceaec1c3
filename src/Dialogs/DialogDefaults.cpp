#include "Dialogs/DialogDefaults.h"

#include <filesystem>

#include "Options/OptionsGroup.h"
#include "Utilities.h"

std::string dialogDefaultsFolder() { return getSettingsDirectory(); }

void saveDialogDefaults(const OptionsGroup& group, const std::string& folder, const char* fileName) {
  std::error_code ignored;  // a folder that cannot be made shows up as a failed write
  std::filesystem::create_directories(folder, ignored);
  group.writeFile(joinPath(folder, fileName));
}

bool loadDialogDefaults(OptionsGroup& group, const std::string& folder, const char* fileName) {
  return group.readFile(joinPath(folder, fileName)).code == ErrorNone;
}
