#pragma once
// Computes the elastic database of a range of elements in parallel and writes their files.

#include <functional>
#include <string>
#include <vector>

#include "ElasticRecord.h"
#include "ScreeningFunction.h"

namespace partial_wave {

// Elements zFirst..zLast with up to `threads` worker threads over (element, energy)
// pairs, the costly high energies first. progress, when set, is called with each
// finished element number, from one thread at a time. Throws std::runtime_error for a
// range outside 1..94 or the table, or when a file cannot be written.
void generateDatabase(const std::vector<ScreeningFunction>& screening, int zFirst, int zLast,
                      const DatabaseSettings& settings, const std::string& folder, int threads,
                      const std::function<void(int)>& progress = nullptr);

}  // namespace partial_wave
