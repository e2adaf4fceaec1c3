#include "Base/FileSaving.h"

#include <cstring>

#include "Platform/ReplaceFile.h"

quivex_error fileNotWritten(const std::string& path, const std::string& reason) {
  return quivex_error(ErrorFileWrite, "the file could not be written: \"" + path + "\" (" + reason + ")");
}

quivex_error fileNotWritten(const std::string& path, int errorNumber) {
  return fileNotWritten(path, errorNumber != 0 ? std::string(std::strerror(errorNumber)) : std::string("unknown error"));
}

void saveFileContents(const std::string& path, std::ios::openmode mode,
                      const std::function<void(std::ostream&)>& writer) {
  std::string failure;
  if (!Platform::replaceFileContents(path, mode, writer, failure)) throw fileNotWritten(path, failure);
}
