#pragma once
// The options block of the simulation files: the current layout and the reader of
// the layouts older files carry.

#include <cstdint>
#include <iosfwd>

#include "Options/simulation_options.h"
#include "Base/quivex_error.h"

struct simulation_options_rw {
  // Writes the current layout; always code 0.
  static quivex_error write(const simulation_options& options, std::ostream& out);

  // Reads a block of any supported layout into options (normally a fresh one, so
  // fields an older layout lacks keep the user's defaults). Returns 10 for a stream
  // with no file, 11 when "*SIMULATIONOPT%" or a legacy section is missing, 9 for an
  // unsupported legacy version. Throws code 11 when a group tag, the end tag or one
  // of the two last legacy tags is missing. After a failure options is partly
  // filled and should be discarded.
  static quivex_error read(simulation_options& options, std::istream& in);

  // The legacy layout after its version.
  static quivex_error read_3135(simulation_options& options, std::istream& in, int32_t version);
};
