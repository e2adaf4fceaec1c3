/*
 * Builds and writes the two files that register the program's file types with a freedesktop-style
 * desktop. One is a shared-mime-info XML package with one entry per kDesktopFileTypes row. The
 * other is a desktop entry whose Exec line runs the given executable on the opened file.
 * userDataDirectory picks the base folder and the two path functions place the files under it.
 * writeDesktopFileTypes writes each file through writeText, which makes the parent folders and
 * then replaces the file's contents.
 */
#include "Dialogs/DesktopFileTypes.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "Platform/ReplaceFile.h"

const DesktopFileType kDesktopFileTypes[2] = {
    {".sim", "application/x-winquivex-simulation", "Winquivex Simulation Files", "winquivex-simulation"},
    {".qvx", "application/x-winquivex-simulation-data", "Winquivex Simulation Data Files",
     "winquivex-simulation-data"},
};

namespace {

// Inside double quotes of an Exec key: '"', '`', '$' and '\' take a backslash, and
// the key's own string escapes double every backslash again; '%' is doubled.
std::string quoteExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    switch (c) {
      case '"':
      case '`':
      case '$':
        // A double quote, backquote or dollar becomes two backslashes and the character, so a path
        // /opt/a$b is written as "/opt/a\\$b".
        quoted += "\\\\";
        quoted += c;
        break;
      case '\\':
        // One backslash in the path becomes four in the file: the string unescape leaves two, and
        // the Exec unquoting leaves one.
        quoted += "\\\\\\\\";
        break;
      case '%':
        quoted += "%%";
        break;
      // A newline becomes the two characters \n, because a key's value must stay on one line.
      case '\n':
        quoted += "\\n";
        break;
      default:
        quoted += c;
    }
  }
  return quoted + "\"";
}

bool writeText(const std::string& path, const std::string& text) {
  // A folder that cannot be made is not reported here; it shows up as a failed replace below.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  // Names the program picks itself: never another user's link or file, should others
  // be able to write the folder.
  std::string failure;
  // The failure text is dropped, and only the success flag reaches the caller.
  return Platform::replacePickedFileContents(path, std::ios::out | std::ios::trunc,
                                             [&text](std::ostream& out) { out << text; }, failure);
}

}  // namespace

// A relative value is skipped: XDG_DATA_HOME=data falls through to HOME. An empty result makes
// writeDesktopFileTypes return false without writing.
std::string userDataDirectory() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return dataHome;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share";
  return {};
}

// Table strings go into the XML unescaped, so they must hold no XML special characters. The glob
// is "*" plus the extension, so ".sim" gives pattern "*.sim".
std::string mimePackageContents() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const DesktopFileType& type : kDesktopFileTypes) {
    xml += std::string("  <mime-type type=\"") + type.mimeType + "\">\n";
    xml += std::string("    <comment>") + type.comment + "</comment>\n";
    xml += std::string("    <icon name=\"") + type.iconName + "\"/>\n";
    xml += std::string("    <glob pattern=\"*") + type.extension + "\"/>\n";
    xml += "  </mime-type>\n";
  }
  return xml + "</mime-info>\n";
}

std::string desktopEntryContents(const std::string& executablePath) {
  std::string mimeTypes;
  // Each type is followed by ';', giving "a;b;" for two types, the list form a desktop entry
  // expects.
  for (const DesktopFileType& type : kDesktopFileTypes) mimeTypes += std::string(type.mimeType) + ";";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=WinQuivex\n"
         "Exec=" +
         quoteExecArgument(executablePath) +
         " %f\n"
         "MimeType=" +
         mimeTypes +
         "\n"
         "Terminal=false\n"
         "Categories=Science;Physics;\n";
}

std::string mimePackagePath(const std::string& dataDirectory) { return dataDirectory + "/mime/packages/winquivex.xml"; }

std::string desktopEntryPath(const std::string& dataDirectory) {
  return dataDirectory + "/applications/winquivex.desktop";
}

// Both writes are tried even when the first fails, so one file can be updated while the other
// keeps its old contents.
bool writeDesktopFileTypes(const std::string& dataDirectory, const std::string& executablePath) {
  if (dataDirectory.empty()) return false;
  const bool mimeWritten = writeText(mimePackagePath(dataDirectory), mimePackageContents());
  const bool entryWritten = writeText(desktopEntryPath(dataDirectory), desktopEntryContents(executablePath));
  return mimeWritten && entryWritten;
}
