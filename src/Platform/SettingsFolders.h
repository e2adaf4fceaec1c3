#pragma once
// Where the program keeps its own settings files (defaults files, "DoNotAsk.ini",
// export choices): the program folder's "Settings" when it can be made and written
// to, else the user's configuration folder. Settings are read from both, the folder
// written to first, so a file saved by the user wins over one shipped with the program.
// Their names are the program's own: in a folder that others may write, a link, a pipe
// or a file that another user put at one is neither followed nor written, and the
// user's folder takes the file (Platform/PickedNames); a pipe is never read.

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
// folder or can be made in a writable program folder, and is no other user's doing
// where others may write the program folder (said once), else the user's; the
// program's when there is no user folder either (the write then fails and is reported).
std::string settingsWriteFolder();
// Where a settings file is read: the regular file in the write folder when there is
// one, else the one in the other folder, else the first of their paths that no other
// user put something at. A pipe is never read; nor, where others may write, another
// user's link, nor in the write folder another user's file, which the user's folder
// replaces (said once, as settingsFileToWrite says it).
std::string settingsFileToRead(const std::string& fileName);
// The path a settings file is written to, which the file's save checks again
// (Platform::replacePickedFileContents); its folder is made when missing. A name in the
// program's folder that another user put there is left, said once, for the same name
// in the user's folder.
std::string settingsFileToWrite(const std::string& fileName);

// A settings file could not be written (why: the reason, as the save gave it). The
// first failure of a run goes to the handler (the GUI tells the user once); every
// failure is logged.
void reportSettingsWriteFailure(const std::string& path, const std::string& why = std::string());
// Replaces the handler; an empty function keeps the failures in the log only.
void setSettingsWriteFailureHandler(std::function<void(const std::string& path, const std::string& why)> handler);
// Lets the next failure reach the handler again (tests).
void resetSettingsWriteFailureReport();

}  // namespace Platform
