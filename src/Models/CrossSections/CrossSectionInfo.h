#pragma once
// One tabulated energy of an element's elastic cross-section file: the total cross
// section and the inverse cumulative distribution of the polar angle.

#include <cstdint>
#include <iosfwd>
#include <vector>

class CrossSectionInfo {
 public:
  // Version written into the records this program makes.
  static constexpr int32_t kRecordVersion = 30107002;

  virtual ~CrossSectionInfo() = default;

  // Reads one record: int32 version, double third value, double energy (keV),
  // double total cross section (nm^2), int32 n, n pairs (x, y). The vectors are
  // emptied first. A pair count that cannot fit in the rest of the stream throws
  // {10, ...}; a short record leaves the stream failed.
  void read(std::istream& in);
  // Writes the record in the same layout.
  void write(std::ostream& out) const;

  double totalCrossSection = 0.0;  // nm^2
  double energy = 0.0;             // keV
  double thirdValue = 0.0;         // stored, used by no model
  std::vector<double> x;           // cumulative probability, ascending in [0, 1]
  std::vector<double> y;           // polar angle, radians
};
