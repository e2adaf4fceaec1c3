#pragma once
// Lowers the process's address-space limit while it exists, as `prlimit --as` does for
// a command: the programs a test starts meanwhile inherit it. A sanitizer build's
// programs cannot start under such a limit (the sanitizer maps terabytes of shadow
// memory), so tests using it skip there.

#include <sys/resource.h>

class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_AS, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_AS, &lowered);
  }
  ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &old_); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  rlimit old_{};
};
