#include "Platform/RescueFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "Platform/FileOwners.h"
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

// Creates a new empty file in folder, readable and writable by its owner only whatever
// the umask or the folder's default access list would give it (a save keeps that); its
// path, or empty with the reason.
std::string createNewFile(const std::string& folder, const std::string& name, const std::string& extension,
                          std::string& reason) {
  for (int number = 1; number <= kMostNameNumbers; ++number) {
    const std::string suffix = number == 1 ? std::string() : "-" + std::to_string(number);
    const std::string path = (fs::path(folder) / (name + suffix + extension)).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const bool listless = ::fremovexattr(fd, "system.posix_acl_access") == 0 || errno == ENODATA || errno == EOPNOTSUPP;
      if (listless && ::fchmod(fd, 0600) == 0) {
        ::close(fd);
        return path;
      }
      reason = "\"" + path + "\" (" + std::strerror(errno) + ")";
      ::close(fd);
      ::unlink(path.c_str());
      return std::string();
    }
    if (errno != EEXIST) {
      reason = "\"" + path + "\" (" + std::strerror(errno) + ")";
      return std::string();
    }
  }
  reason = "\"" + folder + "\" (" + std::to_string(kMostNameNumbers) + " names of \"" + name + "\" are taken)";
  return std::string();
}

// Why the user's cache folder for rescues may not take one, made when missing (its own
// and private); empty when it may: a folder of the user's own that nobody else may
// write. Another user who may write it could read, replace or remove what the program
// said it saved there, or have made it a link to a place of theirs.
std::string cacheFolderProblem(const std::string& folder) {
  std::error_code error;
  fs::create_directories(fs::path(folder).parent_path(), error);
  if (!error && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  if (error) return error.message();
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return "it is a link, which a rescue does not follow";
  if (!S_ISDIR(info.st_mode)) return std::strerror(ENOTDIR);
  if (info.st_uid != ::geteuid()) return "it belongs to " + userName(info.st_uid) + ", not to you";
  // With an access list the group bits are its mask, the most any named user or group
  // gets.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write it";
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
    std::string reason;
    std::error_code error;
    // The shared temporary folder is the last place, where the file alone is private.
    std::string problem;
    if (i + 1 < folders.size()) {
      problem = cacheFolderProblem(folder);
    } else {
      fs::create_directories(folder, error);
      if (error) problem = error.message();
    }
    const std::string path = problem.empty() ? createNewFile(folder, name, extension, reason) : std::string();
    if (!problem.empty()) reason = "\"" + folder + "\" (" + problem + ")";
    if (!path.empty()) {
      std::string saveFailure;
      const bool saved = save(path, saveFailure);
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
