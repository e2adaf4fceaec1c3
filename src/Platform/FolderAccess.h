#pragma once
// What files made in a folder get from it.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace Platform {

// The mode a file created in folder with the mode 0666 gets: what the folder's default
// access list gives it, else 0666 less the process's umask.
mode_t newFileMode(const std::string& folder);

}  // namespace Platform
