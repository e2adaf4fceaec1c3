/*
 * Derives a new file's mode from the folder's default access list, or else from 0666 less the
 * umask, which is read from /proc rather than set where possible.
 */
#include "Platform/FolderAccess.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "Platform/AccessList.h"

namespace Platform {

namespace {

// Read from the process's status, which asking does not change; the umask call would
// change it for every thread for a moment.
mode_t processUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  // Reached only without a Umask line; the mutex keeps two callers here from restoring each
  // other's mask.
  static std::mutex asking;
  const std::lock_guard<std::mutex> guard(asking);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

}  // namespace

mode_t newFileMode(const std::string& folder) {
  const std::vector<AccessEntry> defaults = accessListOf(folder, kDefaultListAttribute);
  if (defaults.empty()) return 0666 & ~processUmask();
  unsigned owner = 0, owningGroup = 0, other = 0, mask = 07;
  bool masked = false;
  for (const AccessEntry& entry : defaults) {
    if (entry.tag == AccessEntry::kOwner) owner = entry.perm;
    if (entry.tag == AccessEntry::kOwningGroup) owningGroup = entry.perm;
    if (entry.tag == AccessEntry::kOther) other = entry.perm;
    if (entry.tag == AccessEntry::kMask) {
      mask = entry.perm;
      masked = true;
    }
  }
  // With a mask its bits stand for the group's, and &06 drops execute, which a 0666 create never
  // asks for: owner 7, mask 5, other 5 give 0644.
  return static_cast<mode_t>(((owner & 06) << 6) | (((masked ? mask : owningGroup) & 06) << 3) | (other & 06));
}

}  // namespace Platform
