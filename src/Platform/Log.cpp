#include "Platform/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/time.h>

#include "Platform/Platform.h"

namespace Platform {

struct ProcessLog::Impl {
  mutable std::mutex mutex;
  int verbosity = 3;
  bool pathChosen = false;
  std::string path;
  std::FILE* file = nullptr;
  bool openFailed = false;
  bool pathUnknownNote = false;  // first entry of a program whose own path is unknown

  void choosePath() {
    if (pathChosen) return;
    pathChosen = true;
    const std::string& dir = programDirectory();
    std::string name = executableFileName();
    if (name.empty()) name = "quivex";
    path = dir.empty() ? name + "_debuglog.txt"
                       : (dir.back() == '/' ? dir : dir + "/") + name + "_debuglog.txt";
  }

  std::FILE* ensureOpen() {
    choosePath();
    if (!file && !openFailed) {
      file = std::fopen(path.c_str(), "a");
      openFailed = (file == nullptr);  // entries are dropped, the program goes on
      pathUnknownNote = file && executablePath().empty();
    }
    return file;
  }

  // A log that cannot grow (a full disk, the file-size limit) never ends the program:
  // entries are dropped from then on, which standard error says once.
  void stopGrowing(int error) {
    std::fclose(file);
    file = nullptr;
    openFailed = true;
    std::fprintf(stderr, "the log file could not be written: \"%s\" (%s); later entries are dropped\n", path.c_str(),
                 error != 0 ? std::strerror(error) : "unknown error");
  }
};

ProcessLog& ProcessLog::instance() {
  // Never destroyed: entries may be written by other static destructors at exit.
  static ProcessLog* log = new ProcessLog();
  return *log;
}

ProcessLog::ProcessLog() : impl_(new Impl) {}
ProcessLog::~ProcessLog() {
  if (impl_->file) std::fclose(impl_->file);
  delete impl_;
}

namespace {

const char* shortSourceName(const char* file) {
  if (!file) return "";
  const char* best = nullptr;
  for (const char* p = std::strstr(file, "src/"); p; p = std::strstr(p + 1, "src/"))
    if (p == file || p[-1] == '/') best = p;
  return best ? best : file;
}

}  // namespace

std::string ProcessLog::formatPrefix(const char* file, int line, const char* function, int level) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%-32s(%5.5i): , [%-16s], [s_%i] ", shortSourceName(file), line,
                function ? function : "", level);
  return buffer;
}

namespace {

std::string formatEntry(int level, const char* file, int line, const char* function, const std::string& text) {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  std::tm local{};
  const std::time_t seconds = now.tv_sec;
  ::localtime_r(&seconds, &local);
  char date[64];
  std::snprintf(date, sizeof date, "[%04d-%02d-%02d, %02d:%02d:%02d.%03d] ", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
  return ProcessLog::formatPrefix(file, line, function, level) + date + text + '\n';
}

}  // namespace

void ProcessLog::write(int level, const char* file, int line, const char* function, const std::string& text) {
  try {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (level > impl_->verbosity) return;
    std::FILE* out = impl_->ensureOpen();
    if (!out) return;
    std::string entry;
    if (impl_->pathUnknownNote) {
      impl_->pathUnknownNote = false;
      entry = formatEntry(1, __FILE__, __LINE__, __func__,
                          "The program's own path could not be read: files beside the executable are looked "
                          "for in the working directory.");
    }
    entry += formatEntry(level, file, line, function, text);
    // One write per entry, flushed at once, so a crash loses nothing already logged.
    errno = 0;
    if (std::fwrite(entry.data(), 1, entry.size(), out) != entry.size() || std::fflush(out) != 0)
      impl_->stopGrowing(errno);
  } catch (...) {
    // Logging never stops the program.
  }
}

int ProcessLog::verbosity() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->verbosity;
}

void ProcessLog::setVerbosity(int verbosity) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->verbosity = verbosity;
}

std::string ProcessLog::filePath() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->choosePath();
  return impl_->path;
}

void ProcessLog::setFilePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->file) std::fclose(impl_->file);
  impl_->file = nullptr;
  impl_->openFailed = false;
  impl_->pathChosen = true;
  impl_->path = path;
}

}  // namespace Platform
