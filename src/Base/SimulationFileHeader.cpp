#include "Base/SimulationFileHeader.h"

#include <filesystem>
#include <istream>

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
  const std::string tagged = readSimulationFileKindTag(in);
  if (!tagged.empty()) return simulationFileKindOfExtension(tagged);
  return simulationFileKindOfExtension(std::filesystem::path(path).extension().string());
}
