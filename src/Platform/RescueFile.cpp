#include "Platform/RescueFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "Platform/ReplaceFile.h"
#include "Platform/SettingsFolders.h"

namespace Platform {

namespace {

namespace fs = std::filesystem;

// Numbers tried after the plain name before a folder is given up.
constexpr int kMostNameNumbers = 1000;

std::string timeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Creates a new empty file in folder; its path, or empty with the reason.
std::string createNewFile(const std::string& folder, const std::string& name, const std::string& extension,
                          mode_t mode, std::string& reason) {
  for (int number = 1; number <= kMostNameNumbers; ++number) {
    const std::string suffix = number == 1 ? std::string() : "-" + std::to_string(number);
    const std::string path = (fs::path(folder) / (name + suffix + extension)).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) {
      reason = "\"" + path + "\" (" + std::strerror(errno) + ")";
      return std::string();
    }
  }
  reason = "\"" + folder + "\" (" + std::to_string(kMostNameNumbers) + " names of \"" + name + "\" are taken)";
  return std::string();
}

}  // namespace

std::vector<std::string> rescueFolders() {
  std::vector<std::string> folders;
  const std::string cache = userCacheFolder();
  if (!cache.empty()) folders.push_back((fs::path(cache) / "rescued").string());
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  folders.push_back(error ? std::string("/tmp") : temporary.string());
  return folders;
}

std::string saveRescueFile(const std::string& stem, const std::string& extension,
                           const std::function<bool(const std::string& path, std::string& reason)>& save,
                           std::string& failure) {
  const std::string name = stem + "-" + timeStamp();
  const std::vector<std::string> folders = rescueFolders();
  failure.clear();
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const std::string& folder = folders[i];
    // In the shared temporary folder, the results stay the user's own.
    const mode_t mode = i + 1 == folders.size() ? 0600 : 0666;
    std::string reason;
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string path = error ? std::string() : createNewFile(folder, name, extension, mode, reason);
    if (error) reason = "\"" + folder + "\" (" + error.message() + ")";
    if (!path.empty()) {
      std::string saveFailure;
      bool saved = false;
      {
        // The name is new and the program's own (O_EXCL): no other save writes it, and
        // the folder's lock may be what failed the save in the first place.
        const SavesWithoutFolderLock unlocked;
        saved = save(path, saveFailure);
      }
      if (saved) {
        failure.clear();
        return path;
      }
      ::unlink(path.c_str());
      reason = "\"" + path + "\" (" + saveFailure + ")";
    }
    failure += (failure.empty() ? "" : ", ") + reason;
  }
  return std::string();
}

}  // namespace Platform
