#pragma once
// A folder shown again at another place through bindfs, a FUSE file system, for the
// tests of saves there: no nameless temporaries, attributes that may be read-only, and
// locks that may be passed on to the folder below, where a lock request does not end on
// a signal.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "support/TestTimeOut.h"

// Why the test cannot mount one here (its reason for skipping); empty when it can.
inline std::string bindfsUnavailable() {
  if (::geteuid() != 0) return "only root can mount a FUSE file system for other users here";
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is not available";
  if (std::system("command -v bindfs >/dev/null 2>&1") != 0) return "bindfs is not installed";
  return std::string();
}

// source shown at mounted (both folders) for everyone, with bindfs's own options
// ("--xattr-ro", "--multithreaded --enable-lock-forwarding"), until destroyed.
class BindfsMount {
 public:
  BindfsMount(const std::string& source, const std::string& mounted, const std::string& options = std::string())
      : mounted_(mounted) {
    done_ = run("bindfs " + options + " -o allow_other '" + source + "' '" + mounted + "'", said_);
  }
  ~BindfsMount() { unmount(); }
  BindfsMount(const BindfsMount&) = delete;
  BindfsMount& operator=(const BindfsMount&) = delete;

  bool mounted() const { return done_; }
  // Why it could not be mounted, in bindfs's words: a test's reason for skipping.
  std::string skipReason() const { return "bindfs cannot mount here: " + said_; }
  // True once it is gone: at once where nothing uses it any more, or, lazily, as soon as
  // nothing does.
  bool unmount() {
    std::string said;
    if (done_) done_ = !run("fusermount -u -z '" + mounted_ + "'", said);
    return !done_;
  }
  // Unmounts it unless something still uses it (an open file, a working folder): false
  // then, with fusermount's words in said.
  bool unmountUnlessBusy(std::string& said) {
    if (done_) done_ = !run("fusermount -u '" + mounted_ + "'", said);
    return !done_;
  }
  // Ends the program that serves it, which ends every request waiting for its answer:
  // what a test does to a program that the file system keeps from ending, so that the
  // test fails instead of hanging.
  void abort() const {
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
      std::ifstream file(process.path() / "cmdline");
      const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      // Its words end in the folder it mounts on.
      const std::string end = std::string(1, '\0') + mounted_ + '\0';
      if (line.rfind("bindfs", 0) == 0 && line.size() > end.size() &&
          line.compare(line.size() - end.size(), end.size(), end) == 0)
        ::kill(std::stoi(process.path().filename().string()), SIGKILL);
    }
  }

 private:
  // Runs command, its output and errors kept in said; whether it succeeded.
  static bool run(const std::string& command, std::string& said) {
    said.clear();
    std::FILE* output = ::popen((command + " 2>&1").c_str(), "r");
    if (!output) return false;
    char buffer[256];
    for (std::size_t count = 0; (count = std::fread(buffer, 1, sizeof buffer, output)) > 0;) said.append(buffer, count);
    while (!said.empty() && said.back() == '\n') said.pop_back();
    return ::pclose(output) == 0;
  }

  std::string mounted_;
  std::string said_;
  bool done_ = false;
};

// Ends the program that serves a mount (BindfsMount::abort) unless told within `limit`,
// and never past the test's time for waiting, that what the file system could keep is
// over: the programs it kept then fail, and the test with them, instead of hanging.
class BindfsHangGuard {
 public:
  BindfsHangGuard(const BindfsMount& mount, std::chrono::seconds limit)
      : thread_([this, &mount, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!told_.wait_for(lock, std::min(limit, testtime::secondsLeft()), [this] { return over_; })) {
            aborted_ = true;
            mount.abort();
          }
        }) {}
  ~BindfsHangGuard() { over(); }
  BindfsHangGuard(const BindfsHangGuard&) = delete;
  BindfsHangGuard& operator=(const BindfsHangGuard&) = delete;

  // Says that it is over: whether the mount's program had to be ended before.
  bool over() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      over_ = true;
    }
    told_.notify_all();
    if (thread_.joinable()) thread_.join();
    return aborted_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable told_;
  bool over_ = false;
  bool aborted_ = false;
  // Last: it starts once the rest is made.
  std::thread thread_;
};
