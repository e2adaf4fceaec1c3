#pragma once
// The tabulated elastic cross sections of one element: one record per energy,
// energies ascending.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Models/CrossSections/BracketIndex.h"
#include "Models/CrossSections/CrossSectionInfo.h"

class CrossSectionInfo;
class ElementData;

class CrossSectionDatabaseElement {
 public:
  CrossSectionDatabaseElement() = default;
  virtual ~CrossSectionDatabaseElement();
  CrossSectionDatabaseElement(const CrossSectionDatabaseElement&) = delete;
  CrossSectionDatabaseElement& operator=(const CrossSectionDatabaseElement&) = delete;

  // The element's file in folder: the first regular file among "CS_" + Z (two
  // digits at least) + ".bin", "CS_" + symbol + ".bin", "EL" + Z + ".els" and "r" +
  // the symbol's letters in lower case (the letter doubled for a one-letter
  // symbol). The folder itself when none exists.
  static std::string findFile(const ElementData& element, const std::string& folder);

  // Fills the element from the file. Throws {19} when path is not a regular file
  // that opens, {18, ...} when the file is damaged: a truncated record, a pair
  // count beyond the bytes left, fewer than two records, a record with fewer than
  // two pairs, or energies not strictly ascending. Every record is complete and
  // checked before this returns.
  void loadElement(const std::string& path);

  const std::vector<double>& getEnergies() const { return energies_; }
  const std::vector<CrossSectionInfo*>& getRecords() const { return records_; }

  // What the transport reads at every step, laid out flat by loadElement (records are
  // never changed after it). Per energy: the energy, the total cross section, their
  // logarithms (NaN where not positive) and what interpolating in log-log up to the
  // next energy needs. Per record: its angle pairs with the slope to the next pair,
  // interleaved, so that a look-up reads contiguous memory and divides nothing.
  struct EnergyPoint {
    double energy;
    double nextEnergy;  // the next energy; +inf for the last
    double logEnergy;
    double total;
    double logTotal;
    // 1 / (ln E_next - ln E); 0 for the last energy and where the logarithms are equal
    // or not finite.
    double inverseLogStep;
    // (ln total_next - ln total) * inverseLogStep.
    double logTotalSlope;
    // Whether this energy and the next are positive and of different logarithms (so
    // that values between them interpolate in log-log where they are positive), and
    // whether their totals are positive too.
    bool logLogEnergies;
    bool logLogTotal;
    // 64 bytes: a point is found by a shift and lies in one cache line.
    char padding[64 - 7 * sizeof(double) - 2 * sizeof(bool)];
  };
  static_assert(sizeof(EnergyPoint) == 64, "EnergyPoint is to take one cache line");
  struct AnglePoint {
    // x as the search compares it: -inf for the first pair and NaN for the last, which
    // stop a walk inside the record's bracketing pairs.
    double key;
    double x;      // cumulative probability
    double y;      // polar angle, radians
    double slope;  // (y_next - y) / (x_next - x); 0 for the last pair and a flat run of x
  };

  const EnergyPoint* energyPoints() const { return energyPoints_.data(); }

  // The bracket is exactly bracketLow's; logEnergy is log(energy).
  std::size_t bracketEnergy(double energy, double logEnergy) const {
    return energyIndex_.bracket(energies_, energy, logEnergy);
  }
  // The record's angle at cumulative probability r, linear in r between its pairs.
  double angleAt(std::size_t record, double r) const {
    const AngleRecord& angles = angleRecords_[record];
    return walk(angles, bucket(angles, r), r);
  }
  // The angles of records record and record + 1 at r, the bucket found once where
  // the two records cut the same span alike.
  void anglesAt(std::size_t record, double r, double& low, double& high) const {
    const AngleRecord* angles = angleRecords_.data() + record;
    const int b = bucket(angles[0], r);
    low = walk(angles[0], b, r);
    high = walk(angles[1], angles[0].bucketsAsNext ? b : bucket(angles[1], r), r);
  }
  // Process-wide unique number of the tables as last loaded (0 before a load): lets a
  // look-up cache tell a reloaded or newly allocated element from the one it saw.
  uint64_t tableSerial() const { return tableSerial_; }

 private:
  void prepareSearches();

  struct AngleRecord;
  // r's bucket in the record, clamped without a branch (NaN falls into the first).
  static int bucket(const AngleRecord& angles, double r) {
    const double u = (r - angles.origin) * angles.scale;
    return static_cast<int>(std::min(u > 0.0 ? u : 0.0, angles.lastBucket));
  }
  // The record's angle at r, from the start of r's bucket b.
  static double walk(const AngleRecord& angles, int b, double r) {
    const AnglePoint* points = angles.points;
    // Walk to the first key above r: upper_bound's answer over the inner pairs whatever
    // the start, so the pair below it is bracketLow's.
    std::size_t high = angles.start[b];
    if (points[high].key <= r) {
      do ++high;
      while (points[high].key <= r);
    } else {
      while (r < points[high - 1].key) --high;
    }
    const AnglePoint& p = points[high - 1];
    return p.y + (r - p.x) * p.slope;
  }

  struct AngleRecord {
    const AnglePoint* points;  // its pairs in anglePoints_
    // Per bucket of x, the number of pairs not above the bucket's lower edge, kept
    // within 1 .. pairs - 1: where a walk starts.
    const uint32_t* start;
    double origin;      // x of the first pair
    double scale;       // buckets per unit of x, 0 without a usable span
    double lastBucket;  // the number of buckets less one
    bool bucketsAsNext;  // the next record's buckets are the same (origin, scale, count)
  };

  std::vector<double> energies_;
  std::vector<CrossSectionInfo*> records_;  // owned, one per energy
  BracketIndex energyIndex_;
  std::vector<EnergyPoint> energyPoints_;  // one per energy
  std::vector<AngleRecord> angleRecords_;  // one per energy
  std::vector<AnglePoint> anglePoints_;  // the pairs of every record, record after record
  std::vector<uint32_t> angleStarts_;  // the buckets of every record, record after record
  uint64_t tableSerial_ = 0;
};
