#include "Options/OptionsGroup.h"

#include <fstream>
#include <type_traits>

#include "Utilities.h"

void OptionsGroup::write(std::ostream&) const {}
void OptionsGroup::read(std::istream&) {}
void OptionsGroup::reset() {}
void OptionsGroup::readStreamTextMode(std::istream&) {}
void OptionsGroup::writeStreamTextMode(std::ostream&) const {}

namespace {

template <typename Stream, typename Action>
quivex_error withFile(const std::string& path, std::ios::openmode mode, Action action) {
  // A folder opens as a stream on Linux; it is never a settings file.
  if ((mode & std::ios::in) && !fileCanBeOpened(path)) return quivex_error(ErrorFileOpen);
  Stream file(path, mode);
  if (!file.is_open()) return quivex_error(ErrorFileOpen);
  try {
    action(file);
  } catch (const quivex_error&) {
    return quivex_error(ErrorFileOpen);
  }
  if constexpr (std::is_same_v<Stream, std::ofstream>) {
    // A full disk must not pass for a saved file.
    file.close();
    if (file.fail()) return quivex_error(ErrorFileOpen);
  }
  return quivex_error(ErrorNone);
}

}  // namespace

quivex_error OptionsGroup::writeFile(const std::string& path) const {
  return withFile<std::ofstream>(path, std::ios::out | std::ios::binary | std::ios::trunc,
                                 [this](std::ostream& out) { write(out); });
}

quivex_error OptionsGroup::readFile(const std::string& path) {
  return withFile<std::ifstream>(path, std::ios::in | std::ios::binary, [this](std::istream& in) { read(in); });
}

quivex_error OptionsGroup::writeFileTextMode(const std::string& path) const {
  return withFile<std::ofstream>(path, std::ios::out | std::ios::trunc,
                                 [this](std::ostream& out) { writeStreamTextMode(out); });
}

quivex_error OptionsGroup::readFileTextMode(const std::string& path) {
  return withFile<std::ifstream>(path, std::ios::in, [this](std::istream& in) { readStreamTextMode(in); });
}
