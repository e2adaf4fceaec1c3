#include "Base/SimulationFileRefusal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <istream>
#include <streambuf>
#include <utility>
#include <vector>

#include "Base/FileSaving.h"
#include "Base/quivex_error.h"
#include "Platform/ReplaceFile.h"

namespace {

// The refusal of a file whose bytes in reads from its start: empty when its first bytes
// hold no simulation file's header, or when it is a file of the caller's own kind (which
// may take reading it to its end).
std::string refusalOfContents(std::istream& in, const std::string& path,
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
  return refusalOfContents(in, path, own);
}

// The old file of a save as a stream for its judging, read through its own descriptor a
// block at a time: a sample file is judged to its end. A seek within the block read
// reads nothing again (the header is looked for three times in the first kilobyte of
// every append's table). A failed read ends the stream as its end would, and is kept
// for the caller, who must not take what was read so far for the whole file.
class OldFileBuffer : public std::streambuf {
 public:
  explicit OldFileBuffer(int fd) : fd_(fd), block_(65536) {}
  int error() const { return error_; }
  // The file's first bytes as the block read holds them: none once the judging has read
  // past its first block.
  const char* head() const { return eback(); }
  std::size_t headSize() const { return start_ == 0 ? static_cast<std::size_t>(egptr() - eback()) : 0; }

 protected:
  int_type underflow() override {
    start_ += egptr() - eback();
    ssize_t count;
    do {
      count = ::pread(fd_, block_.data(), block_.size(), start_);
    } while (count < 0 && errno == EINTR);
    if (count < 0) error_ = errno;
    if (count <= 0) {
      setg(block_.data(), block_.data(), block_.data());
      return traits_type::eof();
    }
    setg(block_.data(), block_.data(), block_.data() + count);
    return traits_type::to_int_type(block_[0]);
  }
  // From the end: not needed by the judging, refused.
  pos_type seekoff(off_type offset, std::ios::seekdir direction, std::ios::openmode mode) override {
    if (direction == std::ios::end) return pos_type(off_type(-1));
    return seekpos(pos_type(direction == std::ios::cur ? start_ + (gptr() - eback()) + offset : offset), mode);
  }
  pos_type seekpos(pos_type position, std::ios::openmode) override {
    const off_t at = off_type(position);
    if (at < 0) return pos_type(off_type(-1));
    if (at >= start_ && at <= start_ + (egptr() - eback())) {
      setg(eback(), eback() + (at - start_), egptr());
    } else {
      start_ = at;
      setg(block_.data(), block_.data(), block_.data());
    }
    return position;
  }

 private:
  int fd_;
  std::vector<char> block_;
  off_t start_ = 0;  // where in the file the block read begins
  int error_ = 0;
};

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
  // Judged before any byte is copied.
  OldFileBuffer buffer(fd);
  std::istream in(&buffer);
  const std::string refusal = refusalOfContents(in, path, own);
  if (buffer.error() != 0) throw fileNotWritten(path, buffer.error());
  if (!refusal.empty() || !contents) return refusal;
  // Into the copy, the first block as judged, then the rest straight from the file: an
  // append copies the whole table.
  const std::size_t copied = buffer.headSize();
  if (copied > 0 && !contents->write(buffer.head(), static_cast<std::streamsize>(copied))) return std::string();
  if (::lseek(fd, static_cast<off_t>(copied), SEEK_SET) != static_cast<off_t>(copied)) throw fileNotWritten(path, errno);
  char block[65536];
  for (;;) {
    const ssize_t count = ::read(fd, block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw fileNotWritten(path, errno);
    // A write that failed (a full disk) fails the save: the rest is not read.
    if (count == 0 || !contents->write(block, count)) return std::string();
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
