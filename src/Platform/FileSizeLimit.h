#pragma once
// The process's file-size limit (ulimit -f, set by batch systems). A write past it
// raises SIGXFSZ, whose default action kills the process without a word; ignored, the
// write fails with EFBIG ("File too large") and the program can say so.

#include <cstdint>
#include <optional>

namespace Platform {

// Makes a write past the limit fail instead of killing the process: called by each
// program before it writes anything (its log included).
void ignoreFileSizeSignal();

// The most bytes the process may write into one file (the soft limit); none when
// unlimited or unreadable.
std::optional<std::uint64_t> fileSizeLimit();

}  // namespace Platform
