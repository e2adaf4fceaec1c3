/*
 * Resolves the folder a file dialog opens in from the current file, the remembered last folder and
 * the working folder. One shared FileDialogFolders remembers the folder of each chosen file.
 */
#include "Dialogs/FileDialogFolder.h"

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

bool isFolder(const std::string& path) {
  std::error_code error;
  // A filesystem error counts as no folder.
  return !path.empty() && fs::is_directory(path, error);
}

std::string workingFolder() {
  std::error_code error;
  const fs::path working = fs::current_path(error);
  // A working folder that cannot be read gives an empty string, so the last fallback may itself be
  // empty.
  return error ? std::string() : working.string();
}

}  // namespace

std::string folderOfFile(const std::string& file) {
  const fs::path parent = fs::path(file).parent_path();
  if (parent.empty()) return "";
  std::error_code error;
  const fs::path absolute = fs::absolute(parent, error);
  std::string folder = (error ? parent : absolute).lexically_normal().string();
  // "./a.sim" gives "/working/." and so "/working/".
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string fileDialogStartFolder(const std::string& currentFile, const std::string& lastFolder,
                                  const std::string& workingFolder) {
  const std::string current = folderOfFile(currentFile);
  if (isFolder(current)) return current;
  if (isFolder(lastFolder)) return lastFolder;
  return workingFolder;
}

std::string FileDialogFolders::startFolder() const {
  return fileDialogStartFolder(currentFile_ ? currentFile_() : std::string(), lastFolder_, workingFolder());
}

void FileDialogFolders::chosen(const std::string& path) {
  const std::string folder = folderOfFile(path);
  // A chosen name with no folder leaves the last folder as it was.
  if (!folder.empty()) lastFolder_ = folder;
}

FileDialogFolders& fileDialogFolders() {
  // Created on the first call and shared by every later call.
  static FileDialogFolders folders;
  return folders;
}
