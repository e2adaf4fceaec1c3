#include "Base/FileSaving.h"

#include <cstring>

#include "Platform/ReplaceFile.h"

namespace {

quivex_error notWritten(const std::string& path, const std::string& reason) {
  return quivex_error(ErrorFileWrite, "the file could not be written: \"" + path + "\" (" + reason + ")");
}

}  // namespace

quivex_error fileNotWritten(const std::string& path, int errorNumber) {
  return notWritten(path, errorNumber != 0 ? std::strerror(errorNumber) : "unknown error");
}

void saveFileContents(const std::string& path, std::ios::openmode mode,
                      const std::function<void(std::ostream&)>& writer) {
  std::string failure;
  if (!Platform::replaceFileContents(path, mode, writer, failure)) throw notWritten(path, failure);
}
