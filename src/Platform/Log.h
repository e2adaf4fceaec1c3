#pragma once
// The process-wide log: one file named after the executable with "_debuglog.txt"
// appended, in the program folder. Usable from start-up initialisers and during
// exit; never throws.

#include <string>

namespace Platform {

class ProcessLog {
 public:
  static ProcessLog& instance();

  // Writes one entry when level <= verbosity. file, line and function fill the
  // entry's prefix; file is shortened to its path below "src/".
  void write(int level, const char* file, int line, const char* function, const std::string& text);

  int verbosity() const;
  void setVerbosity(int verbosity);

  // The file entries go to; by default the program folder joined with the
  // executable's file name and "_debuglog.txt".
  std::string filePath() const;
  // Redirects the log (closes the current file; the next entry opens the new one).
  void setFilePath(const std::string& path);

  // The prefix of an entry, without date and time: exposed for tests.
  static std::string formatPrefix(const char* file, int line, const char* function, int level);

  ProcessLog(const ProcessLog&) = delete;
  ProcessLog& operator=(const ProcessLog&) = delete;

 private:
  ProcessLog();
  ~ProcessLog();
  struct Impl;
  Impl* impl_;
};

}  // namespace Platform

#define QUIVEX_LOG(level, text) \
  ::Platform::ProcessLog::instance().write((level), __FILE__, __LINE__, __func__, (text))

// For entries whose source and function names are part of what users see.
#define QUIVEX_LOG_AS(file, function, level, text) \
  ::Platform::ProcessLog::instance().write((level), (file), __LINE__, (function), (text))
