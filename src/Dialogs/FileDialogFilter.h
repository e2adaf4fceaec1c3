#pragma once
// File-dialog filters as the GUI code states them ("Text (*.txt)|*.txt||") turned into
// what the windowing toolkit's file dialogs take, and the extension a save dialog
// adds to a typed name.

#include <string>
#include <vector>

struct FileFilterEntry {
  std::string description;
  std::vector<std::string> patterns;  // trimmed, in the order written
};

// The entries of a filter; the closing "||" and empty entries are dropped. Patterns
// are split on ';' and trimmed of blanks.
std::vector<FileFilterEntry> parseFileFilter(const std::string& filter);

// "description|pattern;pattern|...", without the closing "||". "*.*" becomes "*" so
// that names without a dot are listed too.
std::string toolkitWildcard(const std::string& filter);

// A typed save name without an extension gets one: the selected filter entry's when
// that entry is a single "*.ext" pattern, else the default pattern's ("*.qvx") without
// its '*'. A name with an extension is kept as typed.
std::string completeSaveFileName(const std::string& path, const std::string& filter, int selectedEntry,
                                 const std::string& defaultPattern);

// The file a save dialog's answer writes. The name the dialog filled in, left as it
// was under a type other than the first, takes that type's extension: the type picked
// says what is written. Then completeSaveFileName. The toolkit's own question about an
// existing file sees only the name as typed, so the caller asks about this one.
std::string savedFileName(const std::string& typed, const std::string& filledIn, const std::string& filter,
                          int selectedEntry, const std::string& defaultPattern);
