// libFuzzer entry: damaged 3DS files must be refused with a message, never crash, hang
// or allocate without bound; a file the reader accepts must import cleanly both ways.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Dialogs/ThreeDSImport.h"
#include "Options/OptionsDistributions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ThreeDSReader reader;
  const quivex_error error = reader.readBytes(std::string(reinterpret_cast<const char*>(data), size));
  if (error.code == ErrorInvalidStream && !error.detail.empty()) return 0;
  if (error.code != ErrorNone || !reader.isLoaded()) std::abort();
  quivex_sample objects;
  addThreeDSObjects(reader, objects);
  quivex_sample layers;
  OptionsDistributions distributions;
  replaceSampleByThreeDS(reader, {}, layers, distributions);
  return 0;
}
