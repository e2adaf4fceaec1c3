#pragma once
// Sends the process log to a file of its own while alive, so a test can look at
// the entries its code wrote.

#include <string>

#include "Platform/Log.h"
#include "support/TempDir.h"

class LogCapture {
 public:
  LogCapture() : previous_(Platform::ProcessLog::instance().filePath()) {
    Platform::ProcessLog::instance().setFilePath(dir_.file("log.txt"));
  }
  ~LogCapture() { Platform::ProcessLog::instance().setFilePath(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Entries are flushed as they are written.
  std::string contents() const { return readWholeFile(dir_.file("log.txt")); }
  bool holds(const std::string& text) const { return contents().find(text) != std::string::npos; }

 private:
  TempDir dir_;
  std::string previous_;
};
