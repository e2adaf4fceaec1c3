// libFuzzer entry: damaged simulation files must end in a quivex_error, never in a
// crash, a hang or a huge allocation.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Platform.h"
#include "fuzz/OpenFuzzInput.h"

namespace {
std::string folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/quivex_fuzz_XXXXXX";
  folder = ::mkdtemp(pattern);
  std::filesystem::create_directories(folder + "/Settings");
  // Defaults files and the log go to the scratch folder, never the program's own.
  ::setenv("QUIVEX_PROGRAM_DIR", folder.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  openFuzzInput(data, size, folder);
  return 0;
}
