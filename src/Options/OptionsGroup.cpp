#include "Options/OptionsGroup.h"

#include <fstream>

#include "Base/SimulationFileRefusal.h"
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
  // A folder opens as a stream on Linux; it is never a settings file.
  if (!fileCanBeOpened(path)) return quivex_error(ErrorFileOpen);
  std::ifstream file(path, mode);
  if (!file.is_open()) return quivex_error(ErrorFileOpen);
  try {
    action(file);
  } catch (const quivex_error&) {
    return quivex_error(ErrorFileOpen);
  }
  return quivex_error(ErrorNone);
}

// A save goes to a temporary file first: a full disk or a failing block writer
// must neither pass for a saved file nor destroy the previous one.
template <typename Action>
quivex_error writeWithFile(const std::string& path, std::ios::openmode mode, Action action) {
  try {
    if (!Platform::replaceFileContents(path, mode, action)) return quivex_error(ErrorFileOpen);
  } catch (const quivex_error& error) {
    // A file refused as it was written (a simulation file) says why; a block that
    // failed is code 3.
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

quivex_error OptionsGroup::readFile(const std::string& path) {
  return readWithFile(path, std::ios::in | std::ios::binary, [this](std::istream& in) { read(in); });
}

quivex_error OptionsGroup::writeFileTextMode(const std::string& path) const {
  return writeWithFile(path, std::ios::out, [this](std::ostream& out) { writeStreamTextMode(out); });
}

quivex_error OptionsGroup::readFileTextMode(const std::string& path) {
  return readWithFile(path, std::ios::in, [this](std::istream& in) { readStreamTextMode(in); });
}
