#pragma once
// A program's first save, held by the program's test hook at a stage of the save until
// the test lets it go on: QUIVEX_HOLD_SAVE_FOR_TESTING names a pipe, into which the save
// writes a byte once there, and QUIVEX_HOLD_SAVE_STAGE_FOR_TESTING the stage ("locked":
// holding its files' locks; "renaming": past its last look before its renames; else once
// its temporaries are written).

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "support/HangGuard.h"
#include "support/TestTimeOut.h"

class HeldSave {
 public:
  HeldSave(const std::string& pipe, const std::string& stage = std::string()) : pipe_(pipe), stage_(stage) {
    ::unlink(pipe.c_str());
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    EXPECT_EQ(::chmod(pipe.c_str(), 0666), 0);
  }
  // The words that put the hook in a program's environment.
  std::string environment() const {
    return "QUIVEX_HOLD_SAVE_FOR_TESTING='" + pipe_ + "' " +
           (stage_.empty() ? std::string() : "QUIVEX_HOLD_SAVE_STAGE_FOR_TESTING=" + stage_ + " ");
  }
  ~HeldSave() {
    if (said_ >= 0) ::close(said_);
  }
  HeldSave(const HeldSave&) = delete;
  HeldSave& operator=(const HeldSave&) = delete;

  // Whether the save got there within `limit`, and before the test's time ran out. The
  // pipe stays open for reading until the save said so, so that it may be asked again.
  bool awaitHeld(std::chrono::milliseconds limit = std::chrono::hours(1)) {
    if (said_ < 0) said_ = ::open(pipe_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (said_ < 0) return false;
    pollfd said{said_, POLLIN, 0};
    const long left = std::min<long>(testtime::secondsLeft().count() * 1000, limit.count());
    char byte = 0;
    if (::poll(&said, 1, static_cast<int>(left)) != 1 || ::read(said_, &byte, 1) != 1) return false;
    // Closed, so that the save's own reading end is the one letGo's writer meets.
    ::close(said_);
    said_ = -1;
    return true;
  }
  void letGo() const {
    callGuarded("letting the held save go on", [this] {
      const int fd = ::open(pipe_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    });
  }

 private:
  std::string pipe_;
  std::string stage_;
  int said_ = -1;
};
