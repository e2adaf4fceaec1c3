#include "Dialogs/FileDialogFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

namespace fs = std::filesystem;

// The current file's folder first, then the last used folder, then the working folder;
// a folder that has gone is passed over.
TEST(FileDialogFolder, StartFolderByCurrentFileLastFolderAndWorkingFolder) {
  TempDir dir;
  fs::create_directories(dir.file("runs"));
  fs::create_directories(dir.file("last"));
  const std::string working = dir.file("working");
  const struct {
    const char* what;
    std::string currentFile;
    std::string lastFolder;
    std::string start;
  } cases[] = {
      {"the current file's folder", dir.file("runs/a.sim"), dir.file("last"), dir.file("runs")},
      {"a current file not yet written", dir.file("runs/new.qvx"), "", dir.file("runs")},
      {"untitled: the last folder", "Untitled", dir.file("last"), dir.file("last")},
      {"no current file", "", dir.file("last"), dir.file("last")},
      {"the file's folder gone", dir.file("gone/a.sim"), dir.file("last"), dir.file("last")},
      {"untitled, nothing used yet", "Untitled.sim", "", working},
      {"the last folder gone too", dir.file("gone/a.sim"), dir.file("gone"), working},
      {"a last folder that is a file", "", dir.file("runs/a.sim"), working},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fileDialogStartFolder(c.currentFile, c.lastFolder, working), c.start) << c.what;
}

TEST(FileDialogFolder, FolderOfAFileIsAbsolute) {
  const std::string working = fs::current_path().string();
  EXPECT_EQ(folderOfFile("/data/runs/a.sim"), "/data/runs");
  EXPECT_EQ(folderOfFile("runs/a.sim"), working + "/runs");
  EXPECT_EQ(folderOfFile("./a.sim"), working);
  EXPECT_EQ(folderOfFile("Untitled"), "");
  EXPECT_EQ(folderOfFile(""), "");
}

// The dialogs follow the file being worked on as it changes; a chosen file's folder is
// where they open once there is no current file.
TEST(FileDialogFolder, FoldersFollowTheCurrentFileAndRememberTheLastChoice) {
  TempDir dir;
  fs::create_directories(dir.file("a"));
  fs::create_directories(dir.file("b"));
  FileDialogFolders folders;
  EXPECT_EQ(folders.startFolder(), fs::current_path().string());
  std::string current = dir.file("a/run.sim");
  folders.setCurrentFileSource([&current] { return current; });
  EXPECT_EQ(folders.startFolder(), dir.file("a"));

  folders.chosen(dir.file("b/picture.bmp"));
  EXPECT_EQ(folders.lastFolder(), dir.file("b"));
  EXPECT_EQ(folders.startFolder(), dir.file("a"));
  current = "Untitled";
  EXPECT_EQ(folders.startFolder(), dir.file("b"));
  folders.chosen("");  // a cancelled dialog leaves the last folder alone
  EXPECT_EQ(folders.lastFolder(), dir.file("b"));

  folders.setLastFolder(dir.file("a"));  // as read from the settings
  EXPECT_EQ(folders.startFolder(), dir.file("a"));
}
