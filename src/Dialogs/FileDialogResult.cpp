/*
 * Supplies the two helpers that FileDialogResult's constructor uses to set its kind from the path
 * it is given.
 */
#include "Dialogs/FileDialogResult.h"

int fileKindFromExtension(const std::string& extension) {
  if (extension == ".tiff" || extension == ".tif") return 0;
  if (extension == ".dat") return 1;
  if (extension == ".qvx") return 2;
  if (extension == ".sim") return 3;
  if (extension == ".sam") return 4;
  if (extension == ".cop") return 5;
  return 6;
}

std::string pathExtension(const std::string& path) { return std::filesystem::path(path).extension().string(); }
