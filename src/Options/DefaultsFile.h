#pragma once
// The defaults files of the settings groups, in the settings folders
// (Platform/SettingsFolders.h): read from either, written where they will be found.

#include <string>

#include "Base/quivex_error.h"

class OptionsGroup;

// Where the defaults file is read from.
std::string defaultsFilePath(const std::string& fileName);

// Loads the group from its defaults file; a missing or damaged file resets the
// group, silently. True when the file was read.
bool loadDefaultsOrReset(OptionsGroup& group, const std::string& fileName);

// Saves the group as its defaults file (OptionsGroup::writeSettingsFile), creating the
// settings folder first when it is missing. Code 3 when the file cannot be written,
// code 5 when a simulation file is at its name; either is also reported, with why
// (Platform::reportSettingsWriteFailure).
quivex_error saveDefaultsFile(const OptionsGroup& group, const std::string& fileName);
