#pragma once
// Sends the process log to a temporary file for the lifetime of the object and
// gives back the entries written meanwhile.

#include <sstream>
#include <string>
#include <vector>

#include "Platform/Log.h"
#include "support/TempDir.h"

class CapturedLog {
 public:
  explicit CapturedLog(int verbosity = 3)
      : previousPath_(log().filePath()), previousVerbosity_(log().verbosity()) {
    log().setFilePath(dir_.file("captured_debuglog.txt"));
    log().setVerbosity(verbosity);
  }
  ~CapturedLog() {
    log().setVerbosity(previousVerbosity_);
    log().setFilePath(previousPath_);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  // Entries are flushed as they are written.
  std::string contents() const { return readWholeFile(dir_.file("captured_debuglog.txt")); }
  bool holds(const std::string& text) const { return contents().find(text) != std::string::npos; }

  std::vector<std::string> lines() const {
    std::istringstream in(readWholeFile(dir_.file("captured_debuglog.txt")));
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }
  // Entries of a level whose text contains part.
  std::vector<std::string> find(int level, const std::string& part) const {
    std::vector<std::string> result;
    const std::string levelMark = "[s_" + std::to_string(level) + "]";
    for (const std::string& line : lines())
      if (line.find(levelMark) != std::string::npos && line.find(part) != std::string::npos) result.push_back(line);
    return result;
  }

 private:
  static Platform::ProcessLog& log() { return Platform::ProcessLog::instance(); }
  TempDir dir_;
  std::string previousPath_;
  int previousVerbosity_;
};
