#include "Base/SimulationFileHeader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <istream>
#include <vector>

#include "Base/StreamUtils.h"

namespace {

// Older files name their version in the header tag itself.
constexpr const char* kHeader31034 = "V3.1.3.4";
constexpr const char* kHeader31037 = "V3.1.3.7";
constexpr std::int32_t kVersion31034 = 30103040;
constexpr std::int32_t kVersion31037 = 30103070;

struct KindLetters {
  SimulationFileKind kind;
  const char* letters;
};
constexpr KindLetters kKinds[] = {{SimulationFileKind::Results, "qvx"},
                                  {SimulationFileKind::Settings, "sim"},
                                  {SimulationFileKind::Options, "cop"},
                                  {SimulationFileKind::Sample, "sam"}};

// The tags the blocks of a simulation record begin with, in the order a record holds
// them: the sample block's (Sample/quivex_sample_block.cpp), the options block's
// (Options/simulation_options_rw.cpp), and a run's results (Results/simulation_results.cpp).
// Every version writes them so.
constexpr const char* kSampleBlockTag = "*QUIVEXSAMPLE";
constexpr const char* kOptionsBlockTag = "*SIMULATIONOPT";
constexpr const char* kResultsBlockTag = "*SIMRESULTS";

// The blocks a record holds, as far as they tell a file's kind.
enum class Blocks { None, OptionsFirst, SampleAlone, SampleThenOptions, Results };

// The blocks from the read position to the end, looked for as the block readers look
// for their tags (padded, with the NUL). Read a block at a time: the bytes are never
// held whole, and a tag cut in two by a read is found all the same.
Blocks blocksAhead(std::istream& in) {
  const std::string sample = padTag(kTagWidth, kSampleBlockTag) + '\0';
  const std::string options = padTag(kTagWidth, kOptionsBlockTag) + '\0';
  const std::string results = padTag(kTagWidth, kResultsBlockTag) + '\0';
  const std::size_t overlap = std::max({sample.size(), options.size(), results.size()}) - 1;
  std::string window;
  bool sampleSeen = false;
  bool optionsSeen = false;
  std::vector<char> block(65536);
  for (;;) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::size_t count = static_cast<std::size_t>(in.gcount());
    window.append(block.data(), count);
    if (!sampleSeen) {
      const std::size_t atSample = window.find(sample);
      // Also when the sample block's tag is not there (npos): the options block first.
      if (window.find(options) < atSample) return Blocks::OptionsFirst;
      sampleSeen = atSample != std::string::npos;
      if (sampleSeen) window.erase(0, atSample + sample.size());
    }
    if (sampleSeen && !optionsSeen) {
      const std::size_t atOptions = window.find(options);
      optionsSeen = atOptions != std::string::npos;
      if (optionsSeen) window.erase(0, atOptions + options.size());
    }
    // Settings and a run's results differ only in the results that follow.
    if (optionsSeen && window.find(results) != std::string::npos) return Blocks::Results;
    if (!in) return optionsSeen ? Blocks::SampleThenOptions : sampleSeen ? Blocks::SampleAlone : Blocks::None;
    if (window.size() > overlap) window.erase(0, window.size() - overlap);
  }
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

const char* const kSimulationFileHeaderTag = "%SAVE_HEADER%";
const char* const kSimulationFileKindTag = "ext=";

bool findSimulationFileHeader(std::istream& in, std::int32_t& version) {
  if (findTag(in, kHeader31034, kSimulationHeaderBytes)) {
    version = kVersion31034;
  } else if (findTag(in, kHeader31037, kSimulationHeaderBytes)) {
    version = kVersion31037;
  } else if (findTag(in, kSimulationFileHeaderTag, kSimulationHeaderBytes)) {
    version = readInt32(in);
  } else {
    return false;
  }
  return true;
}

bool holdsSimulationFileHeader(std::istream& in) {
  std::int32_t version = 0;
  return findSimulationFileHeader(in, version);
}

std::optional<SimulationFileKind> simulationFileKindOfExtension(const std::string& extension) {
  const std::string letters = !extension.empty() && extension[0] == '.' ? extension.substr(1) : extension;
  for (const KindLetters& entry : kKinds)
    if (letters == entry.letters) return entry.kind;
  return std::nullopt;
}

const char* simulationFileKindLetters(SimulationFileKind kind) {
  for (const KindLetters& entry : kKinds)
    if (entry.kind == kind) return entry.letters;
  return "";
}

std::string readSimulationFileKindTag(std::istream& in) {
  if (!findTag(in, kSimulationFileKindTag, kSimulationHeaderBytes)) return std::string();
  char letters[3] = {0, 0, 0};
  in.read(letters, 3);
  return std::string(letters, static_cast<std::size_t>(in.gcount()));
}

std::optional<SimulationFileKind> simulationFileKind(std::istream& in, const std::string& path) {
  const std::streampos start = in.tellg();
  const std::string tagged = readSimulationFileKindTag(in);
  if (!tagged.empty()) return simulationFileKindOfExtension(tagged);
  in.clear();
  in.seekg(start);
  std::int32_t version = 0;
  if (!findSimulationFileHeader(in, version)) return std::nullopt;
  switch (blocksAhead(in)) {
    case Blocks::OptionsFirst:
      return SimulationFileKind::Options;
    case Blocks::SampleAlone:
      return SimulationFileKind::Sample;
    case Blocks::Results:
      return SimulationFileKind::Results;
    case Blocks::SampleThenOptions: {
      // Settings and results were saved without a tag by older versions: a file named
      // otherwise may hold results of a version whose blocks are not known here.
      const std::optional<SimulationFileKind> named =
          simulationFileKindOfExtension(lowerCase(std::filesystem::path(path).extension().string()));
      if (named == SimulationFileKind::Settings || named == SimulationFileKind::Results) return named;
      return std::nullopt;
    }
    case Blocks::None:
      break;
  }
  return std::nullopt;
}
