/*
 * Writes and reads the run-state block: a record tag, a fixed version, a second tag, then the beam
 * energy and the maximum electron range as doubles. readRuntimeState checks the stream, the first
 * tag and the version, then hands over to readSimState, which can also be called on its own when
 * the stream already stands at the inner tag. Each failure returns its error code instead of
 * throwing.
 */
#include "Results/RuntimeStateBlock.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

namespace {
constexpr const char* kTag = "*RUNTIMESTATE%%";
constexpr const char* kStateTag = "*SIMSTATE%%%%%%";
// Fixed for this block; not the program's version.
constexpr int32_t kVersion = 20031202;
}  // namespace

quivex_error writeRuntimeState(std::ostream& out, const SimulationRunState& state) {
  writeTag(out, kTag);
  writeInt32(out, kVersion);
  writeTag(out, kStateTag);
  writeDouble(out, state.beamEnergy);
  writeDouble(out, state.maximumElectronRange);
  return quivex_error();
}

quivex_error readRuntimeState(std::istream& in, SimulationRunState& state) {
  if (!in) return quivex_error(ErrorInvalidStream, "run-state block: the file ends before it");
  if (!readTag(in, kTagWidth, kTag)) return tagNotFound(kTag);
  const int32_t version = readInt32(in);
  if (!in) return quivex_error(ErrorInvalidStream, "run-state block: truncated version");
  if (version != kVersion) return quivex_error(ErrorFileVersion);
  return readSimState(in, state);
}

quivex_error readSimState(std::istream& in, SimulationRunState& state) {
  if (!in) return quivex_error(ErrorInvalidStream, "run-state block: the file ends before its values");
  if (!readTag(in, kTagWidth, kStateTag)) return tagNotFound(kStateTag);
  double energy = readDouble(in);
  double range = readDouble(in);
  if (!in) return quivex_error(ErrorInvalidStream, "run-state block: truncated values");
  // Assigned only after both reads succeed, so a truncated block leaves the caller's state
  // unchanged.
  state.beamEnergy = energy;
  state.maximumElectronRange = range;
  return quivex_error();
}
