#include "Options/OptionsGroup.h"

#include <fstream>

#include "Base/SimulationFileRefusal.h"
#include "Platform/RegularFile.h"
#include "Platform/ReplaceFile.h"
#include "Base/Utilities.h"

void OptionsGroup::write(std::ostream&) const {}
void OptionsGroup::read(std::istream&) {}
void OptionsGroup::reset() {}
void OptionsGroup::readStreamTextMode(std::istream&) {}
void OptionsGroup::writeStreamTextMode(std::ostream&) const {}

namespace {

template <typename Action>
quivex_error readWithFile(const std::string& path, std::ios::openmode mode, Action action) {
  // A folder opens as a stream on Linux, and a named pipe holds its reader until written:
  // neither is a settings file.
  std::ifstream file;
  if (!Platform::openRegularFile(path, file, mode)) return quivex_error(ErrorFileOpen);
  try {
    action(file);
  } catch (const quivex_error&) {
    return quivex_error(ErrorFileOpen);
  }
  return quivex_error(ErrorNone);
}

// A save goes to a temporary file first: a full disk or a failing block writer
// must neither pass for a saved file nor destroy the previous one. failure, when
// given, says why the file was not saved.
template <typename Action>
quivex_error writeWithFile(const std::string& path, std::ios::openmode mode, Action action,
                           std::string* failure = nullptr, bool settings = false) {
  std::string why;
  try {
    const bool saved = settings ? saveSettingsFile(path, mode, action, why)
                                : Platform::replaceFileContents(path, mode, action, why);
    if (failure) *failure = why;
    if (!saved) return quivex_error(ErrorFileOpen);
  } catch (const quivex_error& error) {
    // A file refused as it was written (a simulation file) says why; a block that
    // failed is code 3.
    if (failure) *failure = error.detail;
    if (error.code == ErrorFileWrite) return error;
    return quivex_error(ErrorFileOpen);
  }
  return quivex_error(ErrorNone);
}

}  // namespace

quivex_error OptionsGroup::writeFile(const std::string& path) const {
  return writeWithFile(path, std::ios::out | std::ios::binary, [this](std::ostream& out) { write(out); });
}

quivex_error OptionsGroup::exportFile(const std::string& path) const {
  return writeWithFile(path, std::ios::out | std::ios::binary,
                       unlessSimulationFile(path, [this](std::ostream& out) { write(out); }));
}

quivex_error OptionsGroup::writeSettingsFile(const std::string& path, std::string* failure) const {
  return writeWithFile(
      path, std::ios::out | std::ios::binary, [this](std::ostream& out) { write(out); }, failure, true);
}

quivex_error OptionsGroup::readFile(const std::string& path) {
  return readWithFile(path, std::ios::in | std::ios::binary, [this](std::istream& in) { read(in); });
}

quivex_error OptionsGroup::writeFileTextMode(const std::string& path) const {
  return writeWithFile(path, std::ios::out, [this](std::ostream& out) { writeStreamTextMode(out); });
}

quivex_error OptionsGroup::readFileTextMode(const std::string& path) {
  return readWithFile(path, std::ios::in, [this](std::istream& in) { readStreamTextMode(in); });
}
