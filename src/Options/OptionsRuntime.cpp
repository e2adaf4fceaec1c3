/*
 * Stores the runtime settings as a tagged binary block: begin tag, version, five int32 fields, end
 * tag. read takes them in write's order into a copy that replaces this object after the end tag
 * check. reset starts with a single thread and logs that count, as read does.
 */
#include "Options/OptionsRuntime.h"

#include <istream>
#include <ostream>
#include <string>

#include "Platform/Log.h"
#include "Base/StreamUtils.h"

namespace {
constexpr char kBeginTag[] = "*RT_OPT_BEG";
constexpr char kEndTag[] = "*RT_OPT_END";
}  // namespace

void OptionsRuntime::reset() {
  displayedTrajectories = 200;
  scanPointsPerThread = 5;
  keepTrajectoriesMode = KeepDisplayedOnly;
  maxThreads = 1;
  threadPriority = PriorityBelowNormal;
  QUIVEX_LOG(3, "Maximum number of threads: " + std::to_string(maxThreads));
}

void OptionsRuntime::write(std::ostream& out) const {
  writeTag(out, kBeginTag);
  writeInt32(out, kCurrentFileVersion);
  writeInt32(out, displayedTrajectories);
  writeInt32(out, scanPointsPerThread);
  writeInt32(out, keepTrajectoriesMode);
  writeInt32(out, maxThreads);
  writeInt32(out, threadPriority);
  writeTag(out, kEndTag);
}

void OptionsRuntime::read(std::istream& in) {
  OptionsRuntime next(*this);
  expectTag(in, kTagWidth, kBeginTag);
  // The version is only logged: every block is read with all five fields, whatever number it
  // holds.
  const int32_t version = readInt32(in);
  QUIVEX_LOG(3, "File version of runtime options: " + std::to_string(version));
  readInt32(in, next.displayedTrajectories);
  readInt32(in, next.scanPointsPerThread);
  readInt32(in, next.keepTrajectoriesMode);
  readInt32(in, next.maxThreads);
  readInt32(in, next.threadPriority);
  expectTag(in, kTagWidth, kEndTag);
  *this = next;
  QUIVEX_LOG(3, "Maximum number of threads: " + std::to_string(maxThreads));
}
