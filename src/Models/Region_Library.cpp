/*
 * Holds the named region presets as owned entries, loads them from and saves them to one text
 * file, and adds or replaces entries by name. read accepts the current format, which starts with
 * kHeader and a version, and otherwise rewinds and parses the legacy format; either reader keeps
 * the entries read before a parse failure and marks the file for backup. save first copies such a
 * file to path_ + ".bak" and refuses to write if that copy fails, so a later save cannot overwrite
 * data the reader could not parse.
 */
#include "Models/Region_Library.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <istream>
#include <locale>
#include <memory>
#include <ostream>
#include <sstream>

#include "Platform/Log.h"
#include "Platform/RegularFile.h"
#include "Base/SimulationFileRefusal.h"
#include "Models/Region_Composition.h"
#include "Base/StreamUtils.h"
#include "Base/Utilities.h"

namespace {

// Restores a stream's locale when the library is done with it.
class ClassicLocale {
 public:
  // Reading and writing use the classic locale, so numbers take '.' and no digit grouping whatever
  // the global locale; the previous locale is restored when this object leaves scope.
  explicit ClassicLocale(std::ios& stream) : stream_(stream), previous_(stream.imbue(std::locale::classic())) {}
  ~ClassicLocale() { stream_.imbue(previous_); }
  ClassicLocale(const ClassicLocale&) = delete;
  ClassicLocale& operator=(const ClassicLocale&) = delete;

 private:
  std::ios& stream_;
  std::locale previous_;
};

bool atEnd(std::istream& in) { return in.peek() == std::char_traits<char>::eof(); }

}  // namespace

Region_Library::Region_Library(const std::string& path) : path_(path) {}

std::string Region_Library::defaultPath() { return joinPath(getExecutableDirectory(), kFileName); }

// entries_ owns its entries, so each one is deleted here.
Region_Library::~Region_Library() { deleteAll(entries_); }

void Region_Library::write(std::ostream& out) const {
  // The whole text is built first and then written with one call.
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << kHeader;
  writeInt32(text, kFileVersion);
  text << '\n';
  for (const Region_LibraryEntry* entry : entries_) {
    text << '\n';
    entry->writeText(text);
  }
  const std::string bytes = text.str();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Region_Library::read(std::istream& in) {
  ClassicLocale classic(in);
  readFailed_ = false;
  // The start position lets a stream without the header go to readLegacy from where it began.
  const std::streampos start = in.tellg();
  const size_t headerLength = std::strlen(kHeader);
  std::string header(headerLength, '\0');
  in.read(&header[0], static_cast<std::streamsize>(headerLength));
  if (!in || header != kHeader) {
    in.clear();
    in.seekg(start);
    readLegacy(in);
    return;
  }
  int32_t version = 0;
  readInt32(in, version);
  skipEmptyLines(in);
  while (in && !atEnd(in)) {
    auto entry = std::make_unique<Region_LibraryEntry>();
    // A failed entry is freed by its unique_ptr; entries read before it stay in the library.
    if (!entry->readText(in, version)) {
      readFailed_ = true;
      break;
    }
    entries_.push_back(entry.release());
    skipEmptyLines(in);
  }
  if (readFailed_) {
    // Makes the next save keep the current file as a backup before replacing it.
    backupPending_ = true;
    QUIVEX_LOG(1, "Region library read stopped at data it cannot parse: " + path_);
  }
}

void Region_Library::readLegacy(std::istream& in) {
  ClassicLocale classic(in);
  readFailed_ = false;
  for (;;) {
    in >> std::ws;
    if (!in || atEnd(in)) break;
    auto entry = std::make_unique<Region_LibraryEntry>();
    if (!entry->readLegacy(in)) {
      readFailed_ = true;
      break;
    }
    entries_.push_back(entry.release());
  }
  if (readFailed_) {
    backupPending_ = true;
    QUIVEX_LOG(1, "Region library read stopped at data it cannot parse: " + path_);
  }
}

void Region_Library::load() { readFile(path_); }

quivex_error Region_Library::save() {
  // Both names are the program's own, in its folder: neither is written through
  // another user's link or into their file where others may write the folder.
  std::string failure;
  if (backupPending_ && !copyAsBackup(failure)) {
    QUIVEX_LOG(1, "Region library not saved, its unreadable file could not be kept as " + path_ + ".bak" +
                      (failure.empty() ? "" : ": " + failure));
    return quivex_error(ErrorFileOpen);
  }
  // The file is replaced only once the whole library is written.
  const quivex_error result = writeSettingsFile(path_, &failure);
  if (result.code != ErrorNone) {
    QUIVEX_LOG(1, "Region library could not be saved: " + path_ + (failure.empty() ? "" : ": " + failure));
    return result;
  }
  backupPending_ = false;
  return result;
}

bool Region_Library::copyAsBackup(std::string& failure) const {
  std::ifstream in;
  // An open failure with errno ENOENT or EINVAL counts as nothing to keep; any other open failure
  // stops the save.
  if (!Platform::openRegularFile(path_, in, std::ios::in | std::ios::binary)) return errno == ENOENT || errno == EINVAL;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    failure = "it could not be read";
    return false;
  }
  try {
    return saveSettingsFile(
        path_ + ".bak", std::ios::out | std::ios::binary,
        [&bytes](std::ostream& out) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }, failure);
  } catch (const quivex_error& refused) {  // a simulation file at its name
    failure = refused.detail;
    return false;
  }
}

const Region_LibraryEntry* Region_Library::findEntry(const std::string& name) const {
  for (const Region_LibraryEntry* entry : entries_)
    if (entry->name == name) return entry;
  return nullptr;
}

int Region_Library::addEntry(const Region_Composition& composition) {
  // Returns -1 for a name already present; if the save fails, the new entry stays in memory and
  // ErrorFileOpen is returned.
  if (findEntry(composition.name)) return -1;
  entries_.push_back(new Region_LibraryEntry(composition));
  return save().code == ErrorNone ? 0 : ErrorFileOpen;
}

quivex_error Region_Library::replaceEntry(const Region_Composition& composition) {
  for (Region_LibraryEntry*& entry : entries_) {
    if (entry->name != composition.name) continue;
    // Only the first entry of that name is replaced, with the new entry built before the old one
    // is deleted; with no match nothing is saved and ErrorNone is returned.
    auto* rebuilt = new Region_LibraryEntry(composition);
    delete entry;
    entry = rebuilt;
    return save();
  }
  return quivex_error(ErrorNone);
}
