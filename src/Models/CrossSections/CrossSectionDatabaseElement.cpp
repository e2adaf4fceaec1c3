/*
 * Loads one element's elastic cross-section file and builds the flat look-up aids that the
 * transport reads. loadElement parses and checks every record, then adopts them and calls
 * prepareSearches. prepareSearches builds the log-scale energy index, one EnergyPoint per energy
 * with its log-log step and slope, and, per record, the interleaved angle pairs and per-bucket
 * walk starts. AngleRecord's pointers point into anglePoints_ and angleStarts_, so those vectors
 * must not grow once prepareSearches has finished.
 */
#include "Models/CrossSections/CrossSectionDatabaseElement.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "Models/CrossSections/CrossSectionInfo.h"
#include "Models/ElementData.h"
#include "Platform/Log.h"
#include "Base/StreamUtils.h"
#include "Base/Utilities.h"

namespace {

constexpr int32_t kCannotOpen = 19;
constexpr int32_t kDamaged = 18;
// version, third value, energy, cross section, pair count.
constexpr int64_t kRecordHeaderBytes = 4 + 8 + 8 + 8 + 4;
// Buckets of the search aids: several per energy for tables of a few dozen energies,
// and about one angle pair each for records of a few hundred pairs, so that a walk
// from its bucket's start passes a pair or two (2 kB of index per record).
constexpr int kEnergyBuckets = 128;
constexpr int kAngleBuckets = 512;

// NaN for a non-positive value makes every later difference with it NaN, which prepareSearches'
// isfinite test turns into a zero inverseLogStep, so an energy of 0 keV gets no log-log bracket.
double logOrNaN(double value) { return value > 0.0 ? std::log(value) : std::numeric_limits<double>::quiet_NaN(); }

// Whether the ascending values span a finite, non-empty range that buckets can cut.
bool spanUsable(const std::vector<double>& x) { return x.back() > x.front() && std::isfinite(x.back() - x.front()); }

quivex_error damaged(const std::string& path, const std::string& why) {
  return quivex_error(kDamaged, "Damaged cross section file " + path + ": " + why);
}

}  // namespace

CrossSectionDatabaseElement::~CrossSectionDatabaseElement() { deleteAll(records_); }

// Example: Z = 6 with symbol C tries CS_06.bin, CS_C.bin, EL6.els, then rcc; Z = 26 with Fe tries
// CS_26.bin, CS_Fe.bin, EL26.els, then rfe.
std::string CrossSectionDatabaseElement::findFile(const ElementData& element, const std::string& folder) {
  const int z = static_cast<int>(element.atomicNumber);
  const std::string symbol = element.symbolText();
  std::string letters;
  if (!symbol.empty()) {
    letters += static_cast<char>(std::tolower(static_cast<unsigned char>(symbol[0])));
    letters += static_cast<char>(std::tolower(static_cast<unsigned char>(symbol.size() > 1 ? symbol[1] : symbol[0])));
  }
  const std::string candidates[] = {
      "CS_" + std::string(z >= 0 && z < 10 ? "0" : "") + std::to_string(z) + ".bin",
      "CS_" + symbol + ".bin",
      "EL" + std::to_string(z) + ".els",
      "r" + letters,
  };
  for (const std::string& name : candidates) {
    const std::string path = joinPath(folder, name);
    if (fileCanBeOpened(path)) return path;
  }
  return folder;
}

void CrossSectionDatabaseElement::loadElement(const std::string& path) {
  // A folder opens as a stream on Linux and never reaches its end.
  if (!fileCanBeOpened(path)) throw quivex_error(kCannotOpen);
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) throw quivex_error(kCannotOpen);

  std::vector<double> energies;
  std::vector<std::unique_ptr<CrossSectionInfo>> records;
  // Records are parsed into locals owned by unique_ptr, so any throw in this loop frees them and
  // leaves the element's current tables untouched.
  for (;;) {
    // The loop ends only when exactly no bytes remain; fewer than the 32 header bytes left means
    // the file stops inside a record.
    const int64_t left = bytesRemaining(in);
    if (left == 0) break;
    if (left < kRecordHeaderBytes) throw damaged(path, "truncated record");
    auto record = std::make_unique<CrossSectionInfo>();
    try {
      record->read(in);
    } catch (const quivex_error& error) {
      throw damaged(path, error.detail);
    }
    if (!in) throw damaged(path, "truncated record");
    if (record->x.size() < 2) throw damaged(path, "a record with fewer than two angle pairs");
    // The negated comparison also rejects NaN energies and repeats: energies of 1, 2, 2 keV fail
    // at the third record.
    if (!energies.empty() && !(record->energy > energies.back()))
      throw damaged(path, "energies not strictly ascending");
    energies.push_back(record->energy);
    records.push_back(std::move(record));
  }
  if (records.size() < 2) throw damaged(path, "fewer than two energies");

  deleteAll(records_);
  // Reserving first means no push_back below allocates, so releasing each pointer before pushing
  // it cannot leak.
  records_.reserve(records.size());
  energies_ = std::move(energies);
  for (auto& record : records) records_.push_back(record.release());
  prepareSearches();

  std::ostringstream text;
  QUIVEX_LOG(3, "Cross section database path: " + path);
  text << "\tNumber of energies: " << energies_.size();
  QUIVEX_LOG(3, text.str());
  text.str("");
  text << "\tMinimum energy (keV): " << energies_.front();
  QUIVEX_LOG(3, text.str());
  text.str("");
  text << "\tMaximum energy (keV): " << energies_.back();
  QUIVEX_LOG(3, text.str());
}

void CrossSectionDatabaseElement::prepareSearches() {
  static std::atomic<uint64_t> lastSerial{0};
  // Adding 1 makes every serial at least 1, keeping 0 for an element never loaded; each rebuild
  // gets a new number, so an EnergyBracket cached on older tables searches again.
  tableSerial_ = lastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  energyIndex_.build(energies_, BracketIndex::Scale::Logarithmic, kEnergyBuckets);
  const std::size_t n = records_.size();
  energyPoints_.assign(n, EnergyPoint());
  for (std::size_t i = 0; i < n; ++i) {
    EnergyPoint& point = energyPoints_[i];
    point.energy = energies_[i];
    point.nextEnergy = i + 1 < n ? energies_[i + 1] : std::numeric_limits<double>::infinity();
    point.logEnergy = logOrNaN(energies_[i]);
    point.total = records_[i]->totalCrossSection;
    point.logTotal = logOrNaN(point.total);
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    EnergyPoint& point = energyPoints_[i];
    const EnergyPoint& next = energyPoints_[i + 1];
    // Example: energies 1 and 10 keV with totals 4 and 2 nm^2 give inverseLogStep 1 / ln 10 ≈
    // 0.434 and logTotalSlope ln(2/4) × 0.434 ≈ −0.301.
    const double logStep = next.logEnergy - point.logEnergy;
    point.inverseLogStep = std::isfinite(logStep) && logStep != 0.0 ? 1.0 / logStep : 0.0;
    point.logTotalSlope = (next.logTotal - point.logTotal) * point.inverseLogStep;
    point.logLogEnergies = point.energy > 0.0 && next.energy > 0.0 && point.inverseLogStep != 0.0;
    point.logLogTotal = point.logLogEnergies && point.total > 0.0 && next.total > 0.0;
  }
  anglePoints_.clear();
  angleStarts_.clear();
  // Offsets rather than pointers while filling, since anglePoints_ and angleStarts_ reallocate as
  // they grow; the pointers are taken in the loop after.
  std::vector<std::size_t> firstPoint(n), firstStart(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<double>& x = records_[i]->x;
    const std::vector<double>& y = records_[i]->y;
    const std::size_t count = x.size();
    firstPoint[i] = anglePoints_.size();
    for (std::size_t j = 0; j < count; ++j) {
      double slope = 0.0;
      // Repeated abscissae carry no slope: the angle stays that of the first of them.
      if (j + 1 < count && x[j + 1] != x[j]) slope = (y[j + 1] - y[j]) / (x[j + 1] - x[j]);
      // Example: x = 0, 0.5, 1 with y = 0, 0.2, 1 stores keys −inf, 0.5, NaN and slopes 0.4, 1.6,
      // 0.
      double key = x[j];
      if (j == 0) key = -std::numeric_limits<double>::infinity();
      if (j + 1 == count) key = std::numeric_limits<double>::quiet_NaN();
      anglePoints_.push_back({key, x[j], y[j], slope});
    }
    firstStart[i] = angleStarts_.size();
    // Without a usable span of x, one bucket: the walk then starts at the first inner pair.
    const int buckets = spanUsable(x) ? kAngleBuckets : 1;
    for (int b = 0; b < buckets; ++b) {
      // Bucket b's lower edge lies b/512 of the span above x.front(), and below counts the pairs
      // not above it: for x = 0, 0.5, 1, bucket 0 (edge 0) gives 1 and bucket 300 (edge ≈ 0.586)
      // gives 2.
      const double edge = x.front() + b * (x.back() - x.front()) / kAngleBuckets;
      const auto below = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), edge) - x.begin());
      // Clamping to 1 .. count − 1 keeps each start on a pair with one before it, so walk can read
      // points[high − 1].
      angleStarts_.push_back(static_cast<uint32_t>(std::min(std::max<std::size_t>(below, 1), count - 1)));
    }
  }
  angleRecords_.assign(n, AngleRecord());
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<double>& x = records_[i]->x;
    AngleRecord& angles = angleRecords_[i];
    angles.points = anglePoints_.data() + firstPoint[i];
    angles.start = angleStarts_.data() + firstStart[i];
    const bool usable = spanUsable(x);
    angles.origin = usable ? x.front() : 0.0;
    // For x spanning 0 to 1 this is 512 buckets per unit; a zero scale sends every r to bucket 0,
    // the only one built.
    angles.scale = usable ? kAngleBuckets / (x.back() - x.front()) : 0.0;
    angles.lastBucket = usable ? kAngleBuckets - 1 : 0;
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const AngleRecord& next = angleRecords_[i + 1];
    AngleRecord& angles = angleRecords_[i];
    angles.bucketsAsNext =
        angles.origin == next.origin && angles.scale == next.scale && angles.lastBucket == next.lastBucket;
  }
}
