#pragma once
// The folder the program's file dialogs open in. The file being worked on decides: its
// folder, when it names one that still exists; else the folder of the file last chosen
// in a file dialog (in this run, or kept with the settings from an earlier one) while
// it exists; else the working folder. A name without a folder ("Untitled") names none.

#include <functional>
#include <string>

// The folder of file made absolute against the working folder; empty when file names
// no folder.
std::string folderOfFile(const std::string& file);

std::string fileDialogStartFolder(const std::string& currentFile, const std::string& lastFolder,
                                  const std::string& workingFolder);

class FileDialogFolders {
 public:
  // What gives the file being worked on ("" for none); without one there is none.
  void setCurrentFileSource(std::function<std::string()> source) { currentFile_ = std::move(source); }
  void setLastFolder(const std::string& folder) { lastFolder_ = folder; }
  const std::string& lastFolder() const { return lastFolder_; }
  // The folder the next file dialog opens in.
  std::string startFolder() const;
  // A file chosen in a dialog: its folder is the last folder from now on.
  void chosen(const std::string& path);

 private:
  std::function<std::string()> currentFile_;
  std::string lastFolder_;
};

// The program's file dialogs share these; GUI thread only.
FileDialogFolders& fileDialogFolders();
