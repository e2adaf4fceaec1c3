#pragma once
// A folder shown again at another place by the kernel (mount --bind): the very same
// folder, its device and inode, at both places, until destroyed.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

class BindMount {
 public:
  BindMount(const std::string& source, const std::string& mounted) : mounted_(mounted) {
    if (::geteuid() != 0) {
      failure_ = "only root can bind a folder to another place (mount --bind)";
      return;
    }
    done_ = ::mount(source.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (!done_) failure_ = std::string("a folder cannot be bound to another place here (") + std::strerror(errno) + ")";
  }
  ~BindMount() { unmount(); }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  bool mounted() const { return done_; }
  // Why it was not mounted: the test's reason for skipping.
  const std::string& failure() const { return failure_; }
  // True once it is gone.
  bool unmount() {
    if (done_) done_ = ::umount2(mounted_.c_str(), MNT_DETACH) != 0;
    return !done_;
  }

 private:
  std::string mounted_;
  std::string failure_;
  bool done_ = false;
};
