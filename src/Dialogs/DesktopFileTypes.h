#pragma once
// The program's file types on the desktop: one MIME type per simulation file
// extension and a desktop entry that opens them with the running program, written
// into the user's data folder at every start.

#include <string>

struct DesktopFileType {
  const char* extension;  // ".sim"
  const char* mimeType;
  const char* comment;
  const char* iconName;
};

// ".sim" then ".qvx".
extern const DesktopFileType kDesktopFileTypes[2];

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty when
// neither is known.
std::string userDataDirectory();

// The shared-mime-info package declaring both types.
std::string mimePackageContents();
// The desktop entry; Exec is the executable path quoted for desktop entries,
// followed by " %f".
std::string desktopEntryContents(const std::string& executablePath);

// Where the two files go under a data folder.
std::string mimePackagePath(const std::string& dataDirectory);
std::string desktopEntryPath(const std::string& dataDirectory);

// Writes both files under dataDirectory, creating the folders, each through a
// temporary file so a failed write leaves the previous one. True when both were
// written; start-up ignores the result.
bool writeDesktopFileTypes(const std::string& dataDirectory, const std::string& executablePath);
