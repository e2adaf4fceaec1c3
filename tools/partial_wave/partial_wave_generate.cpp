// Builds the relativistic partial-wave elastic database:
//   partial_wave_generate <screening.csv> <output folder> [--threads N] [--elements A-B]
//                         [--per-decade N] [--stamp FILE]
// Writes CS_NN.bin for each element into the folder (created if missing) and, on
// success, touches the stamp file so that the build can tell the data is complete.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "DatabaseGenerator.h"
#include "ScreeningFunction.h"

int main(int argc, char** argv) {
  using namespace partial_wave;
  if (argc < 3) {
    std::cerr << "usage: partial_wave_generate <screening.csv> <output folder> [--threads N] "
                 "[--elements A-B] [--per-decade N] [--stamp FILE]\n";
    return 2;
  }
  const std::string csv = argv[1], folder = argv[2];
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int zFirst = 1, zLast = 94;
  std::string stamp;
  DatabaseSettings settings;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--threads" && hasValue) {
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--elements" && hasValue) {
      if (std::sscanf(argv[++i], "%d-%d", &zFirst, &zLast) != 2) {
        std::cerr << "bad element range\n";
        return 2;
      }
    } else if (a == "--per-decade" && hasValue) {
      settings.perDecade = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--stamp" && hasValue) {
      stamp = argv[++i];
    } else {
      std::cerr << "unknown argument " << a << "\n";
      return 2;
    }
  }
  try {
    const auto screening = readDhfsScreening(csv);
    std::filesystem::create_directories(folder);
    const auto start = std::chrono::steady_clock::now();
    generateDatabase(screening, zFirst, zLast, settings, folder, threads, [](int z) {
      std::cout << "element " << z << " written\n" << std::flush;
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "elastic database: elements " << zFirst << "-" << zLast << ", "
              << databaseEnergies(settings).size() << " energies, " << threads << " threads, " << seconds
              << " s\n";
    if (!stamp.empty()) std::ofstream(stamp) << "elements " << zFirst << "-" << zLast << "\n";
  } catch (const std::exception& e) {
    std::cerr << "partial_wave_generate: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
