#pragma once
// "Save Defaults" and "Load Defaults" of the settings dialogs: the group's own
// file in the settings folders. A file that cannot be read leaves the group as it
// was; a file that cannot be written is reported once per run.

#include <string>

class OptionsGroup;

// The folder the dialogs use; empty for the settings folders (read from either,
// written where it works: Platform/SettingsFolders.h). The dialogs keep it in a
// member so tests can name a folder of their own.
std::string dialogDefaultsFolder();
// The file to read: in folder, or the settings folders' when folder is empty.
std::string dialogDefaultsFileToRead(const std::string& folder, const char* fileName);
// Writes the group, making the folder first when it is missing.
void saveDialogDefaults(const OptionsGroup& group, const std::string& folder, const char* fileName);
// True when the file was read whole into the group.
bool loadDialogDefaults(OptionsGroup& group, const std::string& folder, const char* fileName);
