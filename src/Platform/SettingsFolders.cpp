#include "Platform/SettingsFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "Platform/Log.h"
#include "Platform/PickedNames.h"
#include "Platform/Platform.h"
#include "Platform/SaveSupport.h"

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
  std::function<void(const std::string&, const std::string&)> handler;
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

// The program folder's "Settings" unless, in a program folder that others may write,
// it is another user's doing (Platform/PickedNames), which is said once; empty then.
std::string programSettingsToUse() {
  const std::string program = programSettingsFolder();
  std::string refusal;
  if (!pickedNameTarget(program, PickedUse::Folder, refusal).empty()) return program;
  const std::string user = userSettingsFolder();
  sayPickedNameMoved(refusal + ": settings are kept in " + (user.empty() ? "no folder" : Platform::quoted(user)) +
                                  " instead");
  return std::string();
}

std::string settingsWriteFolder() {
  const std::string program = programSettingsToUse();
  if (!program.empty() && usableFolder(program)) return program;
  const std::string user = userSettingsFolder();
  return user.empty() ? programSettingsFolder() : user;
}

std::string settingsFileToRead(const std::string& fileName) {
  const std::string written = settingsWriteFolder();
  const std::string user = userSettingsFolder();
  const std::string other = written == programSettingsFolder() ? user : programSettingsToUse();
  std::string none;  // the first name of the file that no other user put there
  for (const std::string& folder : {written, other}) {
    if (folder.empty()) continue;
    // Only a regular file is read, through links another user may not have put there;
    // in the folder written to, only one the program would write, lest another user's
    // file there hide the user's own settings saved in its place.
    const std::string path = joined(folder, fileName);
    std::string refusal;
    const std::string target =
        pickedNameTarget(path, folder == written ? PickedUse::Write : PickedUse::Read, refusal);
    std::error_code error;
    if (!target.empty() && fs::is_regular_file(target, error)) return path;
    if (target.empty()) {
      // As its save will say: the user's folder keeps the file.
      const bool moved = folder == programSettingsFolder() && !user.empty();
      sayPickedNameMoved(refusal + (moved ? ": the settings file is kept in " +
                                                Platform::quoted(joined(user, fileName)) + " instead"
                                          : std::string(": it is not read")));
    } else if (none.empty()) {
      none = path;
    }
  }
  return none.empty() ? (user.empty() ? std::string() : joined(user, fileName)) : none;
}

std::string settingsFileToWrite(const std::string& fileName) {
  std::string folder = settingsWriteFolder();
  std::string path = joined(folder, fileName);
  std::string refusal;
  const std::string user = userSettingsFolder();
  // A name in the program's folder that another user put there: the user's own folder
  // takes the file.
  if (folder == programSettingsFolder() && !user.empty() &&
      pickedNameTarget(path, PickedUse::Write, refusal).empty() && !refusal.empty()) {
    folder = user;
    path = joined(folder, fileName);
    sayPickedNameMoved(refusal + ": the settings file is kept in " + Platform::quoted(path) + " instead");
  }
  std::error_code ignored;  // a folder that cannot be made shows up as a failed write
  fs::create_directories(folder, ignored);
  return path;
}

void reportSettingsWriteFailure(const std::string& path, const std::string& why) {
  QUIVEX_LOG(1, "The settings file " + path + " could not be written" + (why.empty() ? "" : ": " + why));
  std::function<void(const std::string&, const std::string&)> handler;
  {
    FailureReport& report = failureReport();
    std::lock_guard<std::mutex> lock(report.mutex);
    if (report.reported || !report.handler) return;
    report.reported = true;
    handler = report.handler;
  }
  handler(path, why);
}

void setSettingsWriteFailureHandler(std::function<void(const std::string& path, const std::string& why)> handler) {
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
