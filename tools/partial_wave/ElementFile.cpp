/*
 * Names the per-element files and writes each one, replacing the final file only by renaming a
 * completed temporary file beside it.
 */
#include "ElementFile.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace partial_wave {

std::string databaseFileName(int Z) {
  char name[32];
  // %02d pads one-digit Z, so Z = 6 gives CS_06.bin.
  std::snprintf(name, sizeof name, "CS_%02d.bin", Z);
  return name;
}

void writeElementFile(const std::string& folder, int Z, const std::vector<CrossSectionInfo>& records) {
  const std::string path = folder + "/" + databaseFileName(Z);
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    for (const auto& r : records) r.write(out);
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      throw std::runtime_error("cannot write " + temporary);
    }
  }
  // Runs after the inner scope has closed the stream. If the rename fails, the temporary is
  // removed so that no .tmp file is left.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw std::runtime_error("cannot replace " + path);
  }
}

}  // namespace partial_wave
