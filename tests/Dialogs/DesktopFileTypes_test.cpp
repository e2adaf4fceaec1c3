/*
 * Tests the desktop integration files on the program's path. The data folder comes from
 * XDG_DATA_HOME or, failing that, HOME. The desktop entry's Exec line quotes the program path, and
 * a MIME package declares two file types with their globs. writeDesktopFileTypes writes both files
 * under the data folder and rewrites them on every call. ScopedEnv changes the environment for one
 * scope and restores it after, so cases do not leak into each other; execLine pulls the Exec value
 * out of an entry.
 */
#include "Dialogs/DesktopFileTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

const std::string& kProgramDir = useTestProgramDirectory();

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
 public:
  // Keeps the name pointer without copying, so the string must outlive the object; the literals
  // used here do. The old value is saved before the change, and a null value unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Returns the text between "\nExec=" (6 characters) and the next newline, or empty when there is
// no Exec line. Without a closing newline, the count passes the end and substr takes the rest.
std::string execLine(const std::string& entry) {
  const std::size_t at = entry.find("\nExec=");
  if (at == std::string::npos) return {};
  return entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
}

}  // namespace

TEST(DesktopFileTypes, DataFolderFollowsXdgDataHomeThenHome) {
  ScopedEnv home("HOME", "/home/user");
  {
    ScopedEnv data("XDG_DATA_HOME", "/tmp/data");
    EXPECT_EQ(userDataDirectory(), "/tmp/data");
  }
  // Unset, empty and relative values all fall back to HOME/.local/share.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    ScopedEnv data("XDG_DATA_HOME", unusable);
    EXPECT_EQ(userDataDirectory(), "/home/user/.local/share") << (unusable ? unusable : "unset");
  }
  // With neither variable set there is no data folder, so the result is empty.
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  ScopedEnv noHome("HOME", nullptr);
  EXPECT_EQ(userDataDirectory(), "");
}

TEST(DesktopFileTypes, ExecQuotesThePathAndPassesTheFile) {
  struct Case {
    std::string path;
    std::string exec;
  };
  // The path goes in double quotes, followed by %f, and a percent sign is doubled. The strings are
  // C++ literals: in the entry, $, the backtick and the double quote each get two backslashes
  // before them, and a backslash becomes four.
  const Case cases[] = {
      {"/opt/quivex/bin/winquivex", "\"/opt/quivex/bin/winquivex\" %f"},
      {"/home/a b/winquivex", "\"/home/a b/winquivex\" %f"},
      {"/x/100%/w", "\"/x/100%%/w\" %f"},
      {"/x/$HOME`q\"/w", "\"/x/\\\\$HOME\\\\`q\\\\\"/w\" %f"},
      {"/x/back\\slash/w", "\"/x/back\\\\\\\\slash/w\" %f"},
  };
  for (const Case& c : cases) EXPECT_EQ(execLine(desktopEntryContents(c.path)), c.exec) << c.path;

  const std::string entry = desktopEntryContents("/w");
  // rfind with start 0 tests that the entry begins with the group header.
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(entry.find("\nMimeType=application/x-winquivex-simulation;application/x-winquivex-simulation-data;\n"),
            std::string::npos);
}

TEST(DesktopFileTypes, MimePackageDeclaresBothTypes) {
  const std::string xml = mimePackageContents();
  for (const char* part : {"<mime-type type=\"application/x-winquivex-simulation\">\n"
                           "    <comment>Winquivex Simulation Files</comment>\n"
                           "    <icon name=\"winquivex-simulation\"/>\n"
                           "    <glob pattern=\"*.sim\"/>\n",
                           "<mime-type type=\"application/x-winquivex-simulation-data\">\n"
                           "    <comment>Winquivex Simulation Data Files</comment>\n"
                           "    <icon name=\"winquivex-simulation-data\"/>\n"
                           "    <glob pattern=\"*.qvx\"/>\n"})
    EXPECT_NE(xml.find(part), std::string::npos) << part;
}

TEST(DesktopFileTypes, EveryStartRewritesBothFilesWithTheNewPath) {
  TempDir dir;
  const std::string data = dir.file("share");
  // The second call must replace what the first wrote, so both files match the new path.
  ASSERT_TRUE(writeDesktopFileTypes(data, "/old/winquivex"));
  ASSERT_TRUE(writeDesktopFileTypes(data, "/new/winquivex"));
  EXPECT_EQ(readWholeFile(data + "/applications/winquivex.desktop"), desktopEntryContents("/new/winquivex"));
  EXPECT_EQ(readWholeFile(data + "/mime/packages/winquivex.xml"), mimePackageContents());

  // An empty data folder is refused. A plain file standing where the folder should be is refused
  // too and keeps its content.
  EXPECT_FALSE(writeDesktopFileTypes("", "/w"));
  const std::string blocked = dir.write("file", "x");  // a file where the folder should be
  EXPECT_FALSE(writeDesktopFileTypes(blocked, "/w"));
  EXPECT_EQ(readWholeFile(blocked), "x");
}
