// Builds "int/numlist.dat" and "SecondaryElectronDataRegion.csv" from the source tables.
//
//   make_secondary_tables <folder of elements.csv and compounds.csv> <program folder>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "SecondaryElectronTables.h"

namespace {

// Throws when the file cannot be opened, so main reports the path and exits with 1. The stream is
// returned by move.
std::ifstream openInput(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return in;
}

// Written beside the target and renamed, so a failed run leaves no half file.
template <typename Write>
void writeFile(const std::filesystem::path& path, Write write) {
  // The ".part" file sits in the target's own folder, so the rename stays within one directory.
  const std::filesystem::path partial = path.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    write(out);
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + partial.string());
  }
  // Runs only after the scope has closed the stream. std::filesystem::rename throws
  // filesystem_error on failure, and main catches it like the other errors.
  std::filesystem::rename(partial, path);
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage, and 1 means any failure below.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source folder> <program folder>\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path source = argv[1];
    const std::filesystem::path target = argv[2];
    std::ifstream elementFile = openInput(source / "elements.csv");
    const std::vector<ElementRow> elements = readElementRows(elementFile);
    // Rows must run Z = 1, 2, ... in order, because compound lookups index elements by Z - 1 and
    // numlist pads from the row count.
    for (size_t i = 0; i < elements.size(); ++i)
      if (elements[i].z != static_cast<int>(i) + 1) throw std::runtime_error("elements.csv: rows must run Z = 1, 2, ...");
    // Both tables are read before anything is written, so a malformed compound table leaves
    // existing outputs untouched.
    std::ifstream compoundFile = openInput(source / "compounds.csv");
    const std::vector<CompoundRow> compounds = readCompoundRows(compoundFile);
    std::filesystem::create_directories(target / "int");
    writeFile(target / "int" / "numlist.dat", [&](std::ostream& out) { writeNumlist(elements, out); });
    writeFile(target / "SecondaryElectronDataRegion.csv",
              [&](std::ostream& out) { writeMaterialTable(elements, compounds, out); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_secondary_tables: %s\n", e.what());
    return 1;
  }
  return 0;
}
