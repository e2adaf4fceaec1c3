#pragma once
// The only place that knows the program runs on Linux: where the program lives,
// its standard descriptors, clocks, thread ids, processors, sleeping.

#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (prog >&-): the next
// file the program opened would take its number, and what it prints would go into that
// file (its log, an export). Called first in each program's main.
void openClosedStandardDescriptors();

// Full path of the running executable (resolved /proc/self/exe); empty when unknown.
std::string executablePath();

// File name of the running executable, without its folder.
std::string executableFileName();

// The folder that holds everything "beside the executable": the executable's own
// folder, unless QUIVEX_PROGRAM_DIR names another one. Read once, at first use.
// No trailing separator.
const std::string& programDirectory();

// 32-bit millisecond tick count of the monotonic clock; wraps to 0 every 2^32 ms
// (about 49.7 days), so compare two counts by their unsigned difference.
uint32_t tickCount();

// Milliseconds of a monotonic wall clock, for running times.
int64_t monotonicMilliseconds();

// The kernel's numeric id of the calling thread.
uint32_t currentThreadId();

// Logical processors online; never less than 1.
unsigned processorCount();

void sleepMilliseconds(unsigned ms);
void yieldThread();

// The seed of a new random number generator: thread id XOR tick count taken as
// a signed 32-bit value. Tests can pin it with setSeedOverride.
int32_t threadSeed();
void setSeedOverride(std::optional<int32_t> seed);

}  // namespace Platform
