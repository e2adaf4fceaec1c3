/*
 * Builds the elastic database: a log-spaced energy grid, one record per energy from an atom's
 * phase shifts, amplitudes and angular table, and one binary file per element, written through a
 * temporary so the final name appears only when complete. generateDatabase spreads (element,
 * energy) pairs over threads and writes each element when its countdown reaches zero.
 */
#include "ElasticDatabase.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "AngularDistribution.h"
#include "AtomicUnits.h"
#include "ScatteringAmplitudes.h"

namespace partial_wave {

std::vector<double> databaseEnergies(const DatabaseSettings& s) {
  const double decades = std::log10(s.maxEnergyEV / s.minEnergyEV);
  // The small subtraction keeps a product that should be whole, say 4 decades times 20, from
  // rounding up to 81 intervals. With the defaults, log10(25000) * 20 = 87.96 gives 88 intervals
  // and 89 energies.
  const int intervals = std::max(1, static_cast<int>(std::ceil(decades * s.perDecade - 1e-9)));
  std::vector<double> e(intervals + 1);
  for (int i = 0; i <= intervals; ++i) e[i] = s.minEnergyEV * std::pow(10.0, decades * i / intervals);
  // Endpoints are set exactly because pow may differ from the requested bounds in the last digit.
  e.front() = s.minEnergyEV;
  e.back() = s.maxEnergyEV;
  return e;
}

CrossSectionInfo computeElasticRecord(const AtomicPotential& potential, double energyEV, const DatabaseSettings& s) {
  // Phase shifts take hartree; the record stores keV and nm^2, converted below from eV and bohr^2.
  const PhaseShifts phases = computePhaseShifts(potential, energyEV / kHartreeEV, s.phaseShifts);
  const ScatteringAmplitudes amplitudes(phases);
  const AngularDistribution distribution = tabulateAngularDistribution(amplitudes);
  CrossSectionInfo record;
  record.energy = energyEV * 1e-3;
  record.totalCrossSection = amplitudes.totalCrossSection() * kBohr2Nm2;
  record.thirdValue = distribution.transportCrossSection * kBohr2Nm2;
  inverseCumulative(distribution, s.angleRelTolerance, s.angleAbsTolerance, record.x, record.y);
  return record;
}

std::string databaseFileName(int Z) {
  char name[32];
  std::snprintf(name, sizeof name, "CS_%02d.bin", Z);
  return name;
}

void writeElementFile(const std::string& folder, int Z, const std::vector<CrossSectionInfo>& records) {
  const std::string path = folder + "/" + databaseFileName(Z);
  const std::string temporary = path + ".tmp";
  {
    // The stream lives in this block so the file is closed before it is renamed; a failed write
    // removes the temporary before throwing.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    for (const auto& r : records) r.write(out);
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      throw std::runtime_error("cannot write " + temporary);
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw std::runtime_error("cannot replace " + path);
  }
}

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
      // Items run energy-major from the top energy down, cycling through elements within each
      // energy.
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
        // Setting the counter past the end stops new claims. A failed file write also lands here,
        // and after that no element file is written.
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
