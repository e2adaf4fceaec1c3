#include "Platform/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sys/time.h>

#include "Platform/FileLock.h"
#include "Platform/PickedNames.h"
#include "Platform/Platform.h"
#include "Platform/SettingsFolders.h"

namespace Platform {

namespace {

std::string logFileName() {
  std::string name = executableFileName();
  return (name.empty() ? std::string("quivex") : name) + "_debuglog.txt";
}

// The log beside the executable, in the program folder.
std::string programFolderLogPath() {
  const std::string& dir = programDirectory();
  return dir.empty() ? logFileName() : (dir.back() == '/' ? dir : dir + "/") + logFileName();
}

std::string describeOpenFailure(const std::string& path, int error) {
  return "\"" + path + "\" (" + (error != 0 ? std::strerror(error) : "unknown error") + ")";
}

}  // namespace

struct ProcessLog::Impl {
  mutable std::mutex mutex;
  int verbosity = 3;
  bool pathChosen = false;
  std::string path;
  std::FILE* file = nullptr;
  bool openFailed = false;
  bool pathUnknownNote = false;  // first entry of a program whose own path is unknown
  std::string movedNote;         // first entry of a log kept in the user's folder
  bool refused = false;          // the last name tried was another user's doing
  std::string notice;            // said where the user looks, once the log is let go

  void choosePath() {
    if (pathChosen) return;
    pathChosen = true;
    path = programFolderLogPath();
  }

  std::FILE* ensureOpen() {
    choosePath();
    if (!file && !openFailed) {
      std::string failures;
      file = openAt(path, failures);
      if (!file) {
        // An installed program's folder is not the user's to write, and in a folder
        // others may write the log's name may lead to another user's file: the log then
        // goes to the user's cache folder, as its swap files do.
        if (path == programFolderLogPath()) openInUserFolder(failures);
        if (!file) {
          openFailed = true;  // entries are dropped, the program goes on; said once
          std::fprintf(stderr, "the log file could not be opened: %s; its entries are dropped\n", failures.c_str());
        }
      }
      pathUnknownNote = file && executablePath().empty();
    }
    return file;
  }

  // Appends to the log at logPath, a name the program picks itself: never another
  // user's file or link where others may write, nor a pipe that nobody reads. failure
  // says why not.
  std::FILE* openAt(const std::string& logPath, std::string& failure) {
    std::string refusal;
    const int fd = openPickedFile(logPath, O_WRONLY | O_APPEND | O_CREAT, 0666, PickedUse::Write, refusal);
    std::FILE* opened = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (opened) return opened;
    failure = refusal.empty() ? describeOpenFailure(logPath, errno) : refusal;
    if (fd >= 0) ::close(fd);
    refused = !refusal.empty();
    return nullptr;
  }

  void openInUserFolder(std::string& failures) {
    const std::string folder = userCacheFolder();
    if (folder.empty()) return;
    const std::string user = (std::filesystem::path(folder) / logFileName()).string();
    std::string refusal;
    std::error_code error;
    if (pickedNameTarget(folder, PickedUse::Folder, refusal).empty()) {
      failures += ", nor " + refusal;
      return;
    }
    std::filesystem::create_directories(folder, error);
    const bool programLogRefused = refused;
    std::string failure;
    file = error ? nullptr : openAt(user, failure);
    if (!file) {
      failures += ", nor " + (error ? describeOpenFailure(user, error.value()) : failure);
      return;
    }
    if (programLogRefused) {
      // Another user's doing: said where the user looks too.
      movedNote = failures + ": the log is kept in \"" + user + "\".";
      notice = movedNote;
    } else {
      movedNote = "The program folder's log " + failures + " cannot be written: the log is kept here, in \"" + user +
                  "\".";
    }
    path = user;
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
    std::string notice;
    {
      std::lock_guard<std::mutex> lock(impl_->mutex);
      std::FILE* out = level <= impl_->verbosity ? impl_->ensureOpen() : nullptr;
      notice.swap(impl_->notice);
      if (out) {
        std::string entry;
        if (!impl_->movedNote.empty()) {
          entry = formatEntry(1, __FILE__, __LINE__, __func__, impl_->movedNote);
          impl_->movedNote.clear();
        }
        if (impl_->pathUnknownNote) {
          impl_->pathUnknownNote = false;
          entry += formatEntry(1, __FILE__, __LINE__, __func__,
                               "The program's own path could not be read: files beside the executable are looked "
                               "for in the working directory.");
        }
        entry += formatEntry(level, file, line, function, text);
        // One write per entry, flushed at once, so a crash loses nothing already logged.
        errno = 0;
        if (std::fwrite(entry.data(), 1, entry.size(), out) != entry.size() || std::fflush(out) != 0)
          impl_->stopGrowing(errno);
      }
    }
    // Outside the log's lock: whoever hears it may log.
    if (!notice.empty()) reportSaveNotice(notice);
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
  impl_->movedNote.clear();
}

}  // namespace Platform
