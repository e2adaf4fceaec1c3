/*
 * Parses a '|'-separated dialog filter into description and pattern pairs, rebuilds those pairs as
 * the toolkit's wildcard string, and picks the extension a save name gets. parseFileFilter is the
 * one parser: toolkitWildcard, completeSaveFileName and savedFileName each reparse the filter
 * string they are given, and savedFileName hands its result on to completeSaveFileName.
 */
#include "Dialogs/FileDialogFilter.h"

#include <filesystem>

namespace {

// Strips only spaces and tabs at both ends; a string made of nothing but those gives an empty
// string.
std::string trimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Empty fields are kept, so n separators always give n + 1 parts: "a||" gives "a", "" and "", and
// an empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// ".ext" of a "*.ext" pattern; empty for anything wider ("*.*", "*", "a*.txt").
std::string singleExtension(const std::string& pattern) {
  // The size check refuses "*." itself. substr(1) keeps the dot, so "*.txt" gives ".txt", and a
  // wildcard left after the dot, as in "*.t*", refuses the pattern.
  if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) return {};
  const std::string extension = pattern.substr(1);
  if (extension.find_first_of("*?[") != std::string::npos) return {};
  return extension;
}

}  // namespace

std::vector<FileFilterEntry> parseFileFilter(const std::string& filter) {
  const std::vector<std::string> fields = split(filter, '|');
  std::vector<FileFilterEntry> entries;
  // Fields are taken in pairs: "Text (*.txt)|*.txt||" splits into four fields, and the second
  // pair, empty on both sides, is skipped. A trailing field without a partner is dropped by the i
  // + 1 bound.
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    if (fields[i].empty() && fields[i + 1].empty()) continue;
    FileFilterEntry entry{fields[i], {}};
    for (const std::string& pattern : split(fields[i + 1], ';')) {
      std::string trimmed = trimBlanks(pattern);
      if (!trimmed.empty()) entry.patterns.push_back(std::move(trimmed));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string toolkitWildcard(const std::string& filter) {
  std::string wildcard;
  for (const FileFilterEntry& entry : parseFileFilter(filter)) {
    if (!wildcard.empty()) wildcard += '|';
    wildcard += entry.description + '|';
    for (std::size_t i = 0; i < entry.patterns.size(); ++i) {
      if (i > 0) wildcard += ';';
      wildcard += entry.patterns[i] == "*.*" ? "*" : entry.patterns[i];
    }
  }
  return wildcard;
}

std::string completeSaveFileName(const std::string& path, const std::string& filter, int selectedEntry,
                                 const std::string& defaultPattern) {
  // Empty paths, folder paths ending in '/', and names on which std::filesystem sees an extension
  // come back unchanged.
  if (path.empty() || path.back() == '/' || std::filesystem::path(path).has_extension()) return path;
  const std::vector<FileFilterEntry> entries = parseFileFilter(filter);
  if (selectedEntry >= 0 && selectedEntry < static_cast<int>(entries.size())) {
    const std::vector<std::string>& patterns = entries[selectedEntry].patterns;
    // An entry with several patterns, or with a pattern singleExtension refuses, falls through to
    // the default pattern.
    if (patterns.size() == 1) {
      const std::string extension = singleExtension(patterns[0]);
      if (!extension.empty()) return path + extension;
    }
  }
  const std::string fallback = singleExtension(defaultPattern);
  return fallback.empty() ? path : path + fallback;
}

std::string savedFileName(const std::string& typed, const std::string& filledIn, const std::string& filter,
                          int selectedEntry, const std::string& defaultPattern) {
  namespace fs = std::filesystem;
  std::string path = typed;
  const std::vector<FileFilterEntry> entries = parseFileFilter(filter);
  // Entry 0 never rewrites. Example: filled in "run.qvx", typed "/d/run.qvx", entry 2 "*.dat": the
  // file names match, so the path becomes "/d/run.dat", which completeSaveFileName then keeps
  // because it has an extension.
  if (selectedEntry > 0 && selectedEntry < static_cast<int>(entries.size()) &&
      entries[selectedEntry].patterns.size() == 1 && !filledIn.empty() &&
      fs::path(typed).filename() == fs::path(filledIn).filename()) {
    const std::string extension = singleExtension(entries[selectedEntry].patterns.front());
    if (!extension.empty()) path = fs::path(typed).replace_extension(extension).string();
  }
  return completeSaveFileName(path, filter, selectedEntry, defaultPattern);
}
