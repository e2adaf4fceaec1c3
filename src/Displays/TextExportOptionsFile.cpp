/*
 * Reads and writes the text export selection as a file of bracketed section headers, each followed
 * by key=0 or key=1 lines. One table of keys, built once from the shared label texts and the bit
 * arrays here, pairs each key text with a member word of TextExportOptions and one bit of it.
 * Writing walks that table and starts a header whenever the section changes. Reading looks each
 * table entry up among the file's lines, keeping the current bit when nothing usable is found.
 * Static asserts tie each bit array's length to its key texts, so the table and the labels stay
 * the same length.
 */
#include "Displays/TextExportOptionsFile.h"

#include <fstream>
#include <iterator>
#include <ostream>

#include "Base/Constants.h"
#include "Platform/RegularFile.h"
#include "Base/SimulationFileRefusal.h"
#include "Base/Utilities.h"

namespace {

using Word = uint32_t TextExportOptions::*;

// Bits of the keys of each section, in the order of the shared key texts.
constexpr uint32_t kSampleObjectBits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40};
// Bit 0x4 is absent from the region and element words, and the scan point word jumps from 0x1000
// to 0x8000; entries follow the key texts' order, not the bits'.
constexpr uint32_t kRegionBits[] = {0x1,   0x2,   0x8,   0x10,   0x20,   0x40,   0x80,  0x100,
                                    0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000};
constexpr uint32_t kElementBits[] = {0x1,   0x2,   0x8,   0x10,   0x20,   0x40,   0x80,  0x100,
                                     0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000};
constexpr uint32_t kElementExtraBits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40};
constexpr uint32_t kScanPointBits[] = {0x1,  0x2,   0x4,   0x8,   0x10,  0x20,   0x40,
                                       0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x8000};
// Not in bit order: 0x80 belongs to the second key text.
constexpr uint32_t kTrajectoryBits[] = {0x1, 0x80, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x100, 0x200};
constexpr uint32_t kCollisionBits[] = {0x1,   0x2,   0x4,   0x8,   0x10,   0x20,   0x40,   0x80,
                                       0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000};
constexpr uint32_t kCollisionTypeBits[] = {0x1, 0x2, 0x4, 0x8};

static_assert(std::size(kSampleObjectBits) == std::size(TextExportLabels::kSampleObjectKeys));
static_assert(std::size(kRegionBits) == std::size(TextExportLabels::kRegionKeys));
// The element key texts serve two words: the first part goes with kElementBits, the rest with
// kElementExtraBits.
static_assert(std::size(kElementBits) + std::size(kElementExtraBits) == std::size(TextExportLabels::kElementKeys));
static_assert(std::size(kScanPointBits) == std::size(TextExportLabels::kScanPointKeys));
static_assert(std::size(kTrajectoryBits) == std::size(TextExportLabels::kTrajectoryKeys));
static_assert(std::size(kCollisionBits) == std::size(TextExportLabels::kCollisionKeys));
static_assert(std::size(kCollisionTypeBits) == std::size(TextExportLabels::kCollisionTypeKeys));

// N comes from the bit array, so texts must hold at least N entries, which the static asserts
// above guarantee.
template <std::size_t N>
void appendKeys(std::vector<TextExportOptionKey>& keys, int section, const char* const* texts, Word word,
                const uint32_t (&bits)[N]) {
  // Every entry of a section shares one title pointer, which writing compares by address to decide
  // when to start a header.
  for (std::size_t i = 0; i < N; ++i)
    keys.push_back({TextExportLabels::kSectionTitles[section], texts[i], word, bits[i]});
}

std::vector<TextExportOptionKey> makeKeys() {
  using namespace TextExportLabels;
  std::vector<TextExportOptionKey> keys;
  appendKeys(keys, 0, kSampleObjectKeys, &TextExportOptions::sampleObjects, kSampleObjectBits);
  appendKeys(keys, 1, kRegionKeys, &TextExportOptions::regions, kRegionBits);
  // One section for both element words: the extra keys follow without a header.
  appendKeys(keys, 2, kElementKeys, &TextExportOptions::elements, kElementBits);
  // The extra keys start right after the 15 the main element word takes.
  appendKeys(keys, 2, kElementKeys + std::size(kElementBits), &TextExportOptions::elementsExtra, kElementExtraBits);
  appendKeys(keys, 3, kScanPointKeys, &TextExportOptions::scanPoint, kScanPointBits);
  appendKeys(keys, 4, kTrajectoryKeys, &TextExportOptions::trajectories, kTrajectoryBits);
  appendKeys(keys, 5, kCollisionKeys, &TextExportOptions::collisions, kCollisionBits);
  appendKeys(keys, 6, kCollisionTypeKeys, &TextExportOptions::collisionTypes, kCollisionTypeBits);
  // 7 + 15 + 15 + 7 + 14 + 10 + 16 + 4 = 88 entries.
  return keys;
}

std::string headerLine(const std::string& section) { return "[" + section + "]"; }

// The file's lines without their line ends; false when it cannot be opened.
bool readLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in;
  // On failure the callers fall back, to defaults when reading the whole file or to the unchanged
  // mask for a single bit.
  if (!Platform::openRegularFile(path, in, std::ios::in)) return false;
  std::string line;
  while (readTextLine(in, line)) lines.push_back(line);
  return true;
}

uint32_t lookUpBit(const std::vector<std::string>& lines, const std::string& section, const std::string& key,
                   uint32_t bit, uint32_t mask) {
  const std::string header = headerLine(section);
  auto line = lines.begin();
  while (line != lines.end() && *line != header) ++line;
  if (line == lines.end()) return mask;
  // The search runs on past later headers: a key missing from its own section is
  // taken from the next line that begins with the same text.
  for (++line; line != lines.end(); ++line) {
    // Any line that starts with the key text matches, whatever follows it.
    if (line->compare(0, key.size(), key) != 0) continue;
    // The first matching line decides even when it has no value: '=' is sought from its second
    // character, and the search stops there either way.
    if (line->find('=', 1) == std::string::npos) return mask;
    // The first '0' or '1' anywhere on the line counts, key text included: "Key=1" sets the bit
    // and "Key=0" clears it.
    const std::size_t digit = line->find_first_of("01");
    if (digit == std::string::npos) return mask;
    return (*line)[digit] == '1' ? (mask | bit) : (mask & ~bit);
  }
  return mask;
}

}  // namespace

const std::vector<TextExportOptionKey>& textExportOptionKeys() {
  // Built on first use and shared by every later call, by both writing and reading.
  static const std::vector<TextExportOptionKey> keys = makeKeys();
  return keys;
}

std::string writeTextExportOptions(const std::string& path, const TextExportOptions& options) {
  // The lambda only writes the lines; opening, the temporary and the failure text belong to
  // settingsFileFailure.
  return settingsFileFailure(path, std::ios::out, [&options](std::ostream& out) {
    const char* section = nullptr;
    for (const TextExportOptionKey& key : textExportOptionKeys()) {
      // Titles are compared by pointer: every key of a section shares one, so both element words
      // fall under a single header.
      if (key.section != section) {
        section = key.section;
        out << headerLine(section) << '\n';
      }
      out << key.key << '=' << ((options.*key.word & key.bit) ? '1' : '0') << '\n';
    }
  });
}

void readTextExportOptions(const std::string& path, TextExportOptions& options) {
  std::vector<std::string> lines;
  if (!readLines(path, lines)) {
    options = TextExportOptions();
    return;
  }
  for (const TextExportOptionKey& key : textExportOptionKeys())
    options.*key.word = lookUpBit(lines, key.section, key.key, key.bit, options.*key.word);
}

uint32_t readExportOptionBit(const std::string& path, const std::string& section, const std::string& key, uint32_t bit,
                             uint32_t mask) {
  std::vector<std::string> lines;
  // An unreadable file returns mask unchanged.
  if (!readLines(path, lines)) return mask;
  return lookUpBit(lines, section, key, bit, mask);
}
