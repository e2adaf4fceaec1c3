#pragma once
// A folder shown again at another place through bindfs, a FUSE file system, for the
// tests of saves there: no nameless temporaries, attributes that may be read-only, and
// locks that may be passed on to the folder below, where a lock request does not end on
// a signal.

#include <unistd.h>

#include <cstdlib>
#include <string>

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
    done_ = std::system(("bindfs " + options + " -o allow_other '" + source + "' '" + mounted + "' 2>/dev/null").c_str()) ==
            0;
  }
  ~BindfsMount() { unmount(); }
  BindfsMount(const BindfsMount&) = delete;
  BindfsMount& operator=(const BindfsMount&) = delete;

  bool mounted() const { return done_; }
  // True once it is gone.
  bool unmount() {
    if (done_) done_ = std::system(("fusermount -u -z '" + mounted_ + "'").c_str()) != 0;
    return !done_;
  }

 private:
  std::string mounted_;
  bool done_ = false;
};
