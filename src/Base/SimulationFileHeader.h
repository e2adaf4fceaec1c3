#pragma once
// The first bytes of a simulation file (".qvx", ".sim", ".cop", ".sam"): the header
// every file a save of the simulation writes holds within its first kilobyte, and the
// "ext=" tag before it that names the file's kind. The simulation file's reader looks
// for them to know a file, and every other writer to refuse one
// (Base/SimulationFileRefusal): both read them here. A file without the tag is of the
// kind its blocks make.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

// How far from where the reading starts the header and the kind tag may end.
constexpr std::int64_t kSimulationHeaderBytes = 1024;

// The kinds of simulation file: a run's results with its settings, the settings alone,
// one options block, one sample.
enum class SimulationFileKind { Results, Settings, Options, Sample };

// The header's tag, which the current version's saves write, followed by the version.
extern const char* const kSimulationFileHeaderTag;

// Finds the header within the next kSimulationHeaderBytes bytes and sets the version
// it names; the stream is left after it (after the version of the current header).
// False when there is none, the stream then where it was: no simulation file.
bool findSimulationFileHeader(std::istream& in, std::int32_t& version);
// Whether the next kSimulationHeaderBytes bytes hold the header (the version then read
// is not looked at).
bool holdsSimulationFileHeader(std::istream& in);

// The kind an extension names: "qvx", "sim", "cop", "sam", with or without the dot,
// in exact case; nothing for any other.
std::optional<SimulationFileKind> simulationFileKindOfExtension(const std::string& extension);
// The three letters of a kind, as its extension and its tag spell it ("qvx").
const char* simulationFileKindLetters(SimulationFileKind kind);

// The "ext=" tag: written before the header, ended by the kind's three letters.
extern const char* const kSimulationFileKindTag;
// The three letters the kind tag within the next kSimulationHeaderBytes bytes ends
// with; empty when there is no tag (a sample or options file of File → Save Sample,
// files of older versions). The stream is left after them, or where it was.
std::string readSimulationFileKindTag(std::istream& in);

// What a simulation file that in reads from its start and whose name is path holds:
// the kind its tag names; without a tag, the kind its blocks make, whatever its name:
// the options block first, an options file; the sample block with no options block
// after it, a sample file; the sample block then the options block, a settings file or
// a run's results, which only the name's extension tells apart (".sim" or ".qvx", in
// any case). Nothing when none of these tells: such a file may hold results. Only for a
// stream that holds the header. A sample file is read to its end, a block at a time
// (its meshes may take gigabytes), to know that no options block follows.
std::optional<SimulationFileKind> simulationFileKind(std::istream& in, const std::string& path);
