#pragma once
// A one-dimensional result curve: a row of bins along a uniform (linear or log10)
// axis, or along explicit per-bin positions.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "Base/ClonePtr.h"

class GraphData {
 public:
  // Uniform (or, with explicitPositions non-zero, explicit) axis of n zero bins.
  GraphData(unsigned n, int logScale, int explicitPositions, const std::string& title, const std::string& xLabel,
            const std::string& yLabel, double axisMinimum, double axisMaximum);
  // Explicit axis of n zero bins at zero positions.
  GraphData(unsigned n, const std::string& title, const std::string& xLabel, const std::string& yLabel);
  // An empty graph, then readBlock.
  explicit GraphData(std::istream& in);
  GraphData(const GraphData&) = default;
  GraphData& operator=(const GraphData&) = default;
  virtual ~GraphData() = default;

  virtual void build() {}
  // Creates or truncates the file; format '\n' writes toText, any other leaves it
  // empty. Written through a temporary beside the target: a file that cannot be
  // written throws {5, ...} naming it and the system's reason, and leaves what was
  // there; so does a file that holds a simulation, refused before anything is written
  // (Base/SimulationFileRefusal).
  virtual void writeFile(const std::string& path, char format) const;
  virtual void write(const std::string& path) const { writeFile(path, '\n'); }
  virtual void toText(std::string& text) const;

  unsigned size() const { return static_cast<unsigned>(values_.size()); }
  // Throws {12, ""} for an index not below size().
  double& at(unsigned i);
  double at(unsigned i) const;

  // Fractional bin of x on the uniform axis; -1 when x falls outside [0, n) bins,
  // is not finite, or the axis is explicit.
  double findBin(double x) const;
  double getBinPosition(double i) const;
  double getBinIndex(double x) const;
  double scaleToDisplay(double x, double low, double high, double extent) const;
  double getDisplayValue(double i, double low, double high, double extent) const;
  // True when the curve lacks values between bin and the bin before it (a scan's
  // points without a result): a line drawn from one to the other would pass over them.
  virtual bool gapBefore(unsigned /*bin*/) const { return false; }
  // The stretch of the axis a plot of the whole curve shows: from the first bin's
  // position to the last's.
  virtual std::pair<double, double> axisSpan() const {
    return {getBinPosition(0), getBinPosition(static_cast<double>(size()) - 1)};
  }

  // Adds w to the bin of x; returns the bin or -1 (value dropped).
  int add(double x, double w);
  void normalise();
  void clear();
  void release();
  void computeStatistics();

  // The strings are stored as their bytes; the engine's own labels are UTF-8.
  void writeBlock(std::ostream& out) const;
  // Throws {10, ...} for a damaged or truncated block (count beyond the bytes left,
  // negative count, short read).
  void readBlock(std::istream& in);

  const std::string& title() const { return title_; }
  const std::string& xLabel() const { return xLabel_; }
  const std::string& yLabel() const { return yLabel_; }
  const std::vector<double>& values() const { return values_; }
  const std::vector<double>& positions() const { return positions_; }
  std::vector<double>& positions() { return positions_; }
  double axisMinimum() const { return axisMinimum_; }
  double axisMaximum() const { return axisMaximum_; }
  int logScale() const { return logScale_; }
  int explicitPositions() const { return explicitPositions_; }

  unsigned addCount = 0;
  // Statistics, valid only after computeStatistics.
  double maximumValue = 0.0;
  int maximumBin = 0;
  double minimumValue = 0.0;
  int minimumBin = 0;
  int usedBins = 0;
  int firstNonZeroBin = 0;
  double binWidth = 1e99;
  int statisticsValid = 0;

 protected:
  void setTitles(const std::string& title, const std::string& xLabel, const std::string& yLabel);
  std::vector<double>& mutableValues() { return values_; }

 private:
  std::string title_;
  std::string xLabel_;
  std::string yLabel_;
  std::vector<double> values_;
  std::vector<double> positions_;
  double axisMinimum_ = 0.0;
  double axisMaximum_ = 0.0;
  int logScale_ = 0;
  int explicitPositions_ = 0;
};

// Null stays null; operation non-zero returns a heap copy, 0 deletes and returns null.
GraphData* manageGraphData(const GraphData* graph, int operation);

template <>
struct CloneManager<GraphData> {
  static GraphData* manage(const GraphData* graph, int operation) { return manageGraphData(graph, operation); }
};
