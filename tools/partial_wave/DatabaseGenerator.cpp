/*
 * Computes elastic records for every (element, energy) pair of a range on a thread pool and writes
 * each element's file once its last energy is done. Potentials are built before the threads start
 * and are then only read. A shared atomic counter hands out pairs, and a mutex guards the
 * per-element countdowns, the failure text and file writing.
 */
#include "DatabaseGenerator.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "AtomicPotential.h"
#include "ElementFile.h"

namespace partial_wave {

void generateDatabase(const std::vector<ScreeningFunction>& screening, int zFirst, int zLast,
                      const DatabaseSettings& settings, const std::string& folder, int threads,
                      const std::function<void(int)>& progress) {
  if (zFirst < 1 || zLast > 94 || zFirst > zLast || zLast > static_cast<int>(screening.size()))
    throw std::runtime_error("element range outside the screening table or 1..94");
  const std::vector<double> energies = databaseEnergies(settings);
  const int nE = static_cast<int>(energies.size());
  const int nZ = zLast - zFirst + 1;
  std::vector<std::unique_ptr<AtomicPotential>> potentials;
  for (int z = zFirst; z <= zLast; ++z)
    potentials.push_back(std::make_unique<AtomicPotential>(neutralAtom(z, screening[z - 1])));
  std::vector<std::vector<CrossSectionInfo>> records(nZ, std::vector<CrossSectionInfo>(nE));
  std::vector<int> remaining(nZ, nE);
  // The highest energies cost most (most partial waves): hand them out first.
  std::atomic<int> next{0};
  std::mutex mutex;
  std::string failure;
  auto worker = [&]() {
    for (;;) {
      const int item = next.fetch_add(1);
      if (item >= nZ * nE) return;
      // Consecutive items share one energy and cycle over elements: with nZ = 3, items 0..2 are
      // the top energy of each element and item 3 is the next energy of the first.
      const int e = nE - 1 - item / nZ;
      const int zi = item % nZ;
      try {
        records[zi][e] = computeElasticRecord(*potentials[zi], energies[e], settings);
        std::lock_guard<std::mutex> lock(mutex);
        if (--remaining[zi] == 0 && failure.empty()) {
          writeElementFile(folder, zFirst + zi, records[zi]);
          records[zi].clear();
          if (progress) progress(zFirst + zi);
        }
      } catch (const std::exception& ex) {
        std::lock_guard<std::mutex> lock(mutex);
        if (failure.empty()) failure = ex.what();
        // Pushing the counter past the last item stops every worker at its next claim; pairs
        // already claimed still finish, but no further file is written.
        next = nZ * nE;
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < std::max(1, threads); ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace partial_wave
