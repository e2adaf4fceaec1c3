#pragma once
// The user's material presets ("UserLayers.txt" in the program folder): read at
// start-up, written back after every change.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "Options/OptionsGroup.h"
#include "Models/Region_LibraryEntry.h"
#include "Base/quivex_error.h"

class Region_Composition;

class Region_Library : public OptionsGroup {
 public:
  static constexpr const char* kFileName = "UserLayers.txt";
  static constexpr const char* kHeader = "Quivex Library File v.";
  static constexpr int32_t kFileVersion = 30300004;

  // An empty library kept in path (normally the program folder joined with
  // kFileName).
  explicit Region_Library(const std::string& path);
  // The program folder itself (not "Settings") joined with kFileName.
  static std::string defaultPath();
  ~Region_Library() override;
  Region_Library(const Region_Library&) = delete;
  Region_Library& operator=(const Region_Library&) = delete;

  void write(std::ostream& out) const override;
  // Appends the entries of the stream; a read that fails stops there, keeps the
  // entries completed before it and logs the path at level 1.
  void read(std::istream& in) override;
  void readLegacy(std::istream& in);

  // Reads the own file; a missing file leaves the library empty.
  void load();
  // Writes the own file through a temporary file renamed over it, so a failed
  // write ({3}) leaves the old file intact. A file that failed to parse is first
  // copied to path + ".bak", so presets this program could not read are not lost.
  quivex_error save();

  const Region_LibraryEntry* findEntry(const std::string& name) const;
  // 0 once an entry built from the composition is appended and saved; -1 when an
  // entry of that name exists (nothing changes); 3 when the entry was appended but
  // the save failed (logged at level 1).
  int addEntry(const Region_Composition& composition);
  // Rebuilds the entry of the composition's name and saves; nothing when there is
  // none. A failed save is returned (the entry stays changed in memory).
  quivex_error replaceEntry(const Region_Composition& composition);

  const std::vector<Region_LibraryEntry*>& getEntries() const { return entries_; }
  const std::string& getPath() const { return path_; }
  // True when the last read stopped at data it could not parse.
  bool lastReadFailed() const { return readFailed_; }

 private:
  // Keeps the library's file as it is under its name with ".bak" added, before a save
  // replaces it; true when there is no regular file to keep. failure says why not.
  bool copyAsBackup(std::string& failure) const;
  std::vector<Region_LibraryEntry*> entries_;  // owned, in file order
  std::string path_;
  bool readFailed_ = false;
  bool backupPending_ = false;
};
