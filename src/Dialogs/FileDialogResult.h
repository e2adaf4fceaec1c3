#pragma once
// What a file dialog gives back: the chosen path, whether it was cancelled, and the
// kind of file its extension names.

#include <filesystem>
#include <string>

// Kinds by extension (with its dot, exact case): ".tiff"/".tif" 0, ".dat" 1, ".qvx" 2,
// ".sim" 3, ".sam" 4, ".cop" 5, anything else 6. Not the kinds that select a file
// dialog's filter.
int fileKindFromExtension(const std::string& extension);

// The extension of a path's last element, with its dot, as std::filesystem gives it
// (empty without one).
std::string pathExtension(const std::string& path);

struct FileDialogResult {
  FileDialogResult() = default;
  FileDialogResult(std::string path, bool cancelled)
      : path(std::move(path)), cancelled(cancelled), kind(fileKindFromExtension(pathExtension(this->path))) {}

  static FileDialogResult cancel() { return FileDialogResult(std::string(), true); }
  std::filesystem::path getPath() const { return path; }

  std::string path;
  bool cancelled = true;
  int kind = 6;
};
