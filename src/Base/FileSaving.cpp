/*
 * Builds file-write errors whose detail has a fixed prefix, so fileNotWrittenReason can take back
 * the reason that fileNotWritten wrapped. saveFileContents raises that error when the replace
 * fails.
 */
#include "Base/FileSaving.h"

#include <cstring>

#include "Platform/ReplaceFile.h"

namespace {

std::string fileNotWrittenStart(const std::string& path) { return "the file could not be written: \"" + path + "\" ("; }

}  // namespace

quivex_error fileNotWritten(const std::string& path, const std::string& reason) {
  return quivex_error(ErrorFileWrite, fileNotWrittenStart(path) + reason + ")");
}

std::string fileNotWrittenReason(const quivex_error& error, const std::string& path) {
  const std::string start = fileNotWrittenStart(path);
  const std::string& detail = error.detail;
  // For example, detail 'the file could not be written: "a.dat" (Permission denied)' yields
  // "Permission denied"; an empty reason yields an empty string too.
  if (error.code != ErrorFileWrite || detail.size() <= start.size() || detail.compare(0, start.size(), start) != 0 ||
      detail.back() != ')')
    return std::string();
  return detail.substr(start.size(), detail.size() - start.size() - 1);
}

quivex_error fileNotWritten(const std::string& path, int errorNumber) {
  // Error number 0 is reported as "unknown error", not as strerror(0)'s text.
  return fileNotWritten(path, errorNumber != 0 ? std::string(std::strerror(errorNumber)) : std::string("unknown error"));
}

void saveFileContents(const std::string& path, std::ios::openmode mode,
                      const std::function<void(std::ostream&)>& writer) {
  std::string failure;
  if (!Platform::replaceFileContents(path, mode, writer, failure)) throw fileNotWritten(path, failure);
}
