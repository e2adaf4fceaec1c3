#pragma once
// Where the program puts what it could not save where the user asked (a finished run
// whose save failed), so that the work is not lost with the save.

#include <functional>
#include <string>
#include <vector>

namespace Platform {

// userCacheFolder() + "/rescued" when there is a user cache folder, then the system's
// temporary folder ($TMPDIR or /tmp): the places a rescue file is tried, in order.
std::vector<std::string> rescueFolders();

// Saves a rescue file named "<stem>-YYYYMMDD-HHMMSS<extension>" (local time; "-2",
// "-3", ... added when the name is taken) in the first of rescueFolders() where it can
// be made and save(path, reason) succeeds. The file is created empty first, so no other
// save takes its name; only its owner may read and write it. The cache folder is made private when missing,
// and used only when it is the user's own and nobody else may write it.
// Returns the file's path; empty when every folder failed, with failure naming each
// folder or file tried and why ('"/a/r-20261215-221400.qvx" (No space left on device)',
// the folders' failures separated by ", ").
std::string saveRescueFile(const std::string& stem, const std::string& extension,
                           const std::function<bool(const std::string& path, std::string& reason)>& save,
                           std::string& failure);

}  // namespace Platform
