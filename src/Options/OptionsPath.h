#pragma once
// The folders of the tabulated elastic cross sections, read from the text file
// "Options_Path_Defaults.txt" of key=value lines. Belongs to the simulator.

#include <string>

#include "Options/OptionsGroup.h"

class OptionsPath : public OptionsGroup {
 public:
  OptionsPath() { reset(); }

  // No binary block: write and read keep the base's empty behaviour.
  void reset() override;
  void readStreamTextMode(std::istream& in) override;
  void writeStreamTextMode(std::ostream& out) const override;

  std::string getFolderElsepa() const { return elsepaFolder; }
  std::string getFolderCzyzewski90() const { return czyzewski90Folder; }

  // The folder a stored value names: an absolute value ('/' first) as it is, any
  // other joined to the program folder.
  static std::string resolveFolder(const std::string& folder);

  // Keys of the two lines, compared exactly (case and blanks count).
  static constexpr char kCzyzewski90Key[] = "folderCzyzewski90";
  static constexpr char kElsepaKey[] = "folderElsepa";

 private:
  std::string elsepaFolder;
  std::string czyzewski90Folder;
};
