#pragma once
// Where the program keeps its own settings files (defaults files, "DoNotAsk.ini",
// export choices): the program folder's "Settings" when it can be made and written
// to, else the user's configuration folder. Settings are read from both, the folder
// written to first, so a file saved by the user wins over one shipped with the program.

#include <functional>
#include <string>

namespace Platform {

// The program folder's "Settings".
std::string programSettingsFolder();
// $XDG_CONFIG_HOME/quivex when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/quivex; empty when neither is known.
std::string userSettingsFolder();
// $XDG_CACHE_HOME/quivex when XDG_CACHE_HOME is an absolute path, else
// $HOME/.cache/quivex; empty when neither is known. The per-user place for what the
// program makes for itself where its own folder cannot be written.
std::string userCacheFolder();
// The folder settings are written to: the program's when it exists as a writable
// folder or can be made in a writable program folder, else the user's; the program's
// when there is no user folder either (the write then fails and is reported).
std::string settingsWriteFolder();
// Where a settings file is read: the file in the write folder when it exists, else
// the one in the other folder when that exists, else the write folder's path.
std::string settingsFileToRead(const std::string& fileName);
// The path a settings file is written to; its folder is made when missing.
std::string settingsFileToWrite(const std::string& fileName);

// A settings file could not be written. The first failure of a run goes to the
// handler (the GUI tells the user once); every failure is logged.
void reportSettingsWriteFailure(const std::string& path);
// Replaces the handler; an empty function keeps the failures in the log only.
void setSettingsWriteFailureHandler(std::function<void(const std::string& path)> handler);
// Lets the next failure reach the handler again (tests).
void resetSettingsWriteFailureReport();

}  // namespace Platform
