#include "Platform/SettingsFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "Platform/Log.h"
#include "Platform/Platform.h"

namespace Platform {

namespace {

namespace fs = std::filesystem;

bool writableFolder(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The folder exists and takes files, or it can be made: nothing of another kind is
// in the way and its parent takes files.
bool usableFolder(const fs::path& folder) {
  std::error_code error;
  if (fs::exists(folder, error)) return writableFolder(folder);
  return writableFolder(folder.parent_path());
}

std::string joined(const std::string& folder, const std::string& fileName) {
  return (fs::path(folder) / fileName).string();
}

// The program's folder in one of the user's base folders: $<variable>/quivex when the
// variable holds an absolute path, else $HOME/<inHome>/quivex; empty when neither is known.
std::string userFolder(const char* variable, const char* inHome) {
  const char* base = std::getenv(variable);
  if (base && base[0] == '/') return joined(base, "quivex");
  const char* home = std::getenv("HOME");
  if (home && *home) return joined(joined(home, inHome), "quivex");
  return "";
}

struct FailureReport {
  std::mutex mutex;
  std::function<void(const std::string&)> handler;
  bool reported = false;
};

FailureReport& failureReport() {
  static FailureReport report;
  return report;
}

}  // namespace

std::string programSettingsFolder() { return joined(programDirectory(), "Settings"); }

std::string userSettingsFolder() { return userFolder("XDG_CONFIG_HOME", ".config"); }

std::string userCacheFolder() { return userFolder("XDG_CACHE_HOME", ".cache"); }

std::string settingsWriteFolder() {
  const std::string program = programSettingsFolder();
  if (usableFolder(program)) return program;
  const std::string user = userSettingsFolder();
  return user.empty() ? program : user;
}

std::string settingsFileToRead(const std::string& fileName) {
  const std::string written = settingsWriteFolder();
  const std::string first = joined(written, fileName);
  std::error_code error;
  if (fs::exists(first, error)) return first;
  const std::string other = written == programSettingsFolder() ? userSettingsFolder() : programSettingsFolder();
  if (!other.empty() && fs::exists(joined(other, fileName), error)) return joined(other, fileName);
  return first;
}

std::string settingsFileToWrite(const std::string& fileName) {
  const std::string folder = settingsWriteFolder();
  std::error_code ignored;  // a folder that cannot be made shows up as a failed write
  fs::create_directories(folder, ignored);
  return joined(folder, fileName);
}

void reportSettingsWriteFailure(const std::string& path) {
  QUIVEX_LOG(1, "The settings file " + path + " could not be written");
  std::function<void(const std::string&)> handler;
  {
    FailureReport& report = failureReport();
    std::lock_guard<std::mutex> lock(report.mutex);
    if (report.reported || !report.handler) return;
    report.reported = true;
    handler = report.handler;
  }
  handler(path);
}

void setSettingsWriteFailureHandler(std::function<void(const std::string& path)> handler) {
  FailureReport& report = failureReport();
  std::lock_guard<std::mutex> lock(report.mutex);
  report.handler = std::move(handler);
}

void resetSettingsWriteFailureReport() {
  FailureReport& report = failureReport();
  std::lock_guard<std::mutex> lock(report.mutex);
  report.reported = false;
}

}  // namespace Platform
