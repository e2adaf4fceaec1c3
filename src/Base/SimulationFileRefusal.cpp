#include "Base/SimulationFileRefusal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include "Base/FileSaving.h"
#include "Base/quivex_error.h"
#include "Platform/ReplaceFile.h"

namespace {

// The refusal of a file whose first bytes are those in: empty when they hold no
// simulation file's header, or when they are a file of the caller's own kind.
std::string refusalOfFirstBytes(std::istream& in, const std::string& path,
                                const std::optional<SimulationFileKind>& own) {
  const std::streampos start = in.tellg();
  if (!holdsSimulationFileHeader(in)) return std::string();
  if (own) {
    in.clear();
    in.seekg(start);
    if (simulationFileKind(in, path) == own) return std::string();
  }
  return simulationFileRefusal(path);
}

// The file path names now. One the process may not read cannot be told apart from a
// simulation file (judged with the effective ids, as an open is); a device, a pipe or
// standard output, written as it is, is not looked into unless it is a regular file.
std::string refusalByName(const std::string& path, const std::optional<SimulationFileKind>& own) {
  struct stat status {};
  // Only a regular file is opened: a named pipe would hold the reader until written.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::string();
  if (!Platform::savedInPlace(path) && ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)
    return unreadableFileRefusal(path, errno);
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) return std::string();
  return refusalOfFirstBytes(in, path, own);
}

}  // namespace

std::string simulationFileRefusal(const std::string& path) {
  return "cannot write \"" + path + "\": it is a simulation file (its first bytes are a simulation file's header)";
}

std::string unreadableFileRefusal(const std::string& path, int errorNumber) {
  return "cannot write \"" + path + "\": it cannot be read (" + std::strerror(errorNumber) +
         "), so it may be a simulation file";
}

std::string simulationFileRefusalOf(const std::string& path, std::optional<SimulationFileKind> own,
                                    std::ostream* contents) {
  const int fd = Platform::openOldFileOfSave(path);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return std::string();
    if (error == ESRCH) return refusalByName(path, own);
    return unreadableFileRefusal(path, error);
  }
  // Closed however the copy ends, also when the stream copied into throws.
  const std::unique_ptr<const int, void (*)(const int*)> closed(&fd, [](const int* open) { ::close(*open); });
  // Copied a block at a time, never held whole: an append copies the whole table,
  // which grows to megabytes. The header lies within its first kilobyte, judged before
  // any byte is copied.
  char block[65536];
  std::size_t held = 0;
  bool judged = false;
  for (;;) {
    const ssize_t count = ::read(fd, block + held, sizeof block - held);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw fileNotWritten(path, errno);
    held += static_cast<std::size_t>(count);
    if (!judged) {
      if (count != 0 && held < static_cast<std::size_t>(kSimulationHeaderBytes)) continue;
      judged = true;
      std::istringstream in(std::string(block, held));
      std::string refusal = refusalOfFirstBytes(in, path, own);
      if (!refusal.empty() || !contents) return refusal;
    }
    // A write that failed (a full disk) fails the save: the rest is not read.
    if (!contents->write(block, static_cast<std::streamsize>(held)) || count == 0) return std::string();
    held = 0;
  }
}

void refuseSimulationFile(const std::string& path, std::optional<SimulationFileKind> own) {
  const std::string refusal = simulationFileRefusalOf(path, own);
  if (!refusal.empty()) throw quivex_error(ErrorFileWrite, refusal);
}

std::function<void(std::ostream&)> unlessSimulationFile(const std::string& path,
                                                        std::function<void(std::ostream&)> writer,
                                                        std::optional<SimulationFileKind> own) {
  return [path, writer = std::move(writer), own](std::ostream& out) {
    refuseSimulationFile(path, own);
    writer(out);
  };
}

void saveExportedFile(const std::string& path, std::ios::openmode mode,
                      const std::function<void(std::ostream&)>& writer) {
  saveFileContents(path, mode, unlessSimulationFile(path, writer));
}

bool saveSettingsFile(const std::string& path, std::ios::openmode mode, const std::function<void(std::ostream&)>& writer,
                      std::string& failure) {
  return Platform::replacePickedFileContents(path, mode, unlessSimulationFile(path, writer), failure);
}

std::string settingsFileFailure(const std::string& path, std::ios::openmode mode,
                                const std::function<void(std::ostream&)>& writer) {
  std::string failure;
  try {
    if (saveSettingsFile(path, mode, writer, failure)) return std::string();
  } catch (const quivex_error& refused) {
    if (refused.code != ErrorFileWrite) throw;
    failure = refused.detail;
  }
  return failure.empty() ? "unknown error" : failure;
}
