// Converts the published Mott tables (NN.dat, Z = 1..94) of a folder into the element
// files CS_NN.bin of the program's Mott database folder.
//
//   mott_convert <folder of NN.dat> <output folder>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "CzyzewskiTable.h"
#include "MottRecordConverter.h"
#include "Base/quivex_error.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <folder of NN.dat> <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path source = argv[1];
  const std::filesystem::path target = argv[2];
  try {
    std::filesystem::create_directories(target);
    for (int z = 1; z <= 94; ++z) {
      CzyzewskiTable table;
      table.readFile((source / czyzewskiFileName(z)).string());
      std::string name = "CS_" + czyzewskiFileName(z);
      name.replace(name.size() - 4, 4, ".bin");
      // Written beside the target and renamed, so an interrupted build leaves no
      // truncated element file that the engine would load.
      const std::filesystem::path final = target / name;
      const std::filesystem::path partial = target / (name + ".part");
      {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        writeMottElementFile(table, out);
        out.flush();
        if (!out) throw quivex_error(ErrorCrossSectionFile, "cannot write " + partial.string());
      }
      std::filesystem::rename(partial, final);
    }
  } catch (const quivex_error& e) {
    std::fprintf(stderr, "mott_convert: error %d: %s\n", e.code, e.detail.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mott_convert: %s\n", e.what());
    return 1;
  }
  return 0;
}
