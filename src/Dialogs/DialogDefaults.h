#pragma once
// "Save Defaults" and "Load Defaults" of the settings dialogs: the group's own
// file in the settings folder. Failures are ignored, as users expect of these
// buttons; a file that cannot be read leaves the group as it was.

#include <string>

class OptionsGroup;

// The settings folder; the dialogs keep it in a member so tests can move it.
std::string dialogDefaultsFolder();
// Writes the group, making the folder first when it is missing.
void saveDialogDefaults(const OptionsGroup& group, const std::string& folder, const char* fileName);
// True when the file was read whole into the group.
bool loadDialogDefaults(OptionsGroup& group, const std::string& folder, const char* fileName);
