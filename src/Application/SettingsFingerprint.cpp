/*
 * Serializes the settings the dialogs can change into a stream that keeps only a running FNV-1a
 * hash and a byte count, so two fingerprints compare without either copy being stored. The defined
 * sample, options and scan positions are written first, then the in-force options and region flags
 * under the record mutex. The write order is part of the value: reordering the writes changes
 * every fingerprint.
 */
#include "Application/SettingsFingerprint.h"

#include <mutex>
#include <ostream>
#include <streambuf>

#include "Base/StreamUtils.h"
#include "Options/simulation_options_rw.h"
#include "Sample/quivex_sample.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/simulation_.h"

namespace {

// A stream that keeps only the 64-bit FNV-1a hash of what is written to it.
class HashingBuffer : public std::streambuf {
 public:
  // These are the standard 64-bit FNV-1a offset basis and, below, its prime.
  std::uint64_t hash = 14695981039346656037ull;
  std::uint64_t bytes = 0;

 protected:
  int_type overflow(int_type c) override {
    // A flush's end-of-file marker is reported as success and hashes nothing.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    for (std::streamsize i = 0; i < count; ++i) {
      // Each byte is XORed in before the multiply, which is the FNV-1a order; every byte is
      // accepted, so the stream never fails.
      hash ^= static_cast<unsigned char>(text[i]);
      hash *= 1099511628211ull;
    }
    bytes += static_cast<std::uint64_t>(count);
    return count;
  }
};

}  // namespace

SettingsFingerprint::SettingsFingerprint(simulation_& simulation) {
  simulation_data& data = simulation.data();
  HashingBuffer buffer;
  std::ostream out(&buffer);
  data.definedSample().write(out);
  simulation_options_rw::write(data.definedOptions(), out);
  quivex_simulator_rw::writeScanPointPositions(out, data.definedPositions);
  {
    // Running workers read the in-force copies; the dialogs change them under this lock.
    std::lock_guard<std::recursive_mutex> lock(data.recordMutex());
    simulation_options_rw::write(data.inForceOptions(), out);
    const quivex_sample& inForce = data.inForceSample();
    // Each region's flag is written as a 32-bit integer, so flags of equal value in different
    // regions still count separately.
    for (size_t i = 0; i < inForce.getRegionCount(); ++i) writeInt32(out, inForce.getRegion(i).checkedFlag);
  }
  hash_ = buffer.hash;
  bytes_ = buffer.bytes;
}
