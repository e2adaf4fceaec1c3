#pragma once
// Small words that a save and its file's lock both use: paths, the system's reasons,
// and the owner rules the kernel applies to the process.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace Platform {

inline std::string systemText(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

inline std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

inline std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Where the link at path leads, a relative target read from the link's own folder; empty
// when it cannot be read (gone meanwhile, or longer than a path).
inline std::string linkTarget(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof buffer)) return std::string();
  std::string target(buffer, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (target[0] != '/' && slash != std::string::npos) target = path.substr(0, slash + 1) + target;
  return target;
}

// Whether the process may override the owner rules of files (CAP_FOWNER), as root
// usually may.
inline bool overridesFileOwners() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

}  // namespace Platform
