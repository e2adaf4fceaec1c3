#include "Script/IntensityProfileAnalysis.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "Options/OptionsMicroscope.h"
#include "Results/GraphData.h"
#include "Script/PolynomialFit.h"
#include "Base/quivex_error.h"

namespace {

// Indices are signed throughout: several searches run down to (or start from)
// one below the maximum's index, which must never wrap.
using Index = std::ptrdiff_t;

class Profile {
 public:
  explicit Profile(std::vector<double>& values) : values_(values) {}

  Index size() const { return static_cast<Index>(values_.size()); }

  double& operator[](Index i) {
    if (i < 0 || i >= size())
      throw profileTooShort(values_.size(), i);
    return values_[static_cast<std::size_t>(i)];
  }

  std::vector<double>& values() { return values_; }

 private:
  std::vector<double>& values_;
};

// The maximum among values of at least 0 and its last index, -1 when there is none.
struct Maximum {
  double value = 0.0;
  Index index = -1;
};

Maximum findMaximum(const std::vector<double>& values) {
  Maximum maximum;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] >= maximum.value) {
      maximum.value = values[i];
      maximum.index = static_cast<Index>(i);
    }
  }
  return maximum;
}

struct MeanAndDeviation {
  double mean = 0.0;
  double deviation = 0.0;
};

// One pass of the running update over [first, last). One value gives a
// not-a-number deviation (0/0) and an empty stretch the deviation sqrt(0/-1) = -0:
// both flow on into the results as they are.
MeanAndDeviation meanAndDeviation(Profile& v, Index first, Index last) {
  double mean = 0.0;
  double squares = 0.0;
  double count = 0.0;
  for (Index i = first; i < last; ++i) {
    const double x = v[i];
    count += 1.0;
    const double delta = x - mean;
    mean += delta / count;
    squares += delta * (x - mean);
  }
  return {mean, std::sqrt(squares / (count - 1.0))};
}

// One narrowing pass of the left plateau [0, b): walks left from b past the
// values that stand above the plateau's mean plus one deviation, until `needed`
// values below it were met. The value at index 0 is never examined.
Index narrowLeft(Profile& v, Index b, Index needed) {
  if (b <= 0) return b;
  const MeanAndDeviation plateau = meanAndDeviation(v, 0, b);
  const double threshold = plateau.mean + plateau.deviation;
  const Index start = b;
  Index below = 0;
  for (;;) {
    const Index p = b;
    if (v[p] < threshold && ++below >= needed) break;
    b = p - 1;
    if (p == 1) break;
  }
  if (b != start) b += 1;
  return b;
}

// The mirror image over [b, n); the stretch starts with the maximum itself.
Index narrowRight(Profile& v, Index b, Index needed) {
  const Index n = v.size();
  if (b >= n) return b;
  const MeanAndDeviation plateau = meanAndDeviation(v, b, n);
  const double threshold = plateau.mean + plateau.deviation;
  const Index start = b;
  Index below = 0;
  for (;;) {
    const Index p = b;
    if (v[p] < threshold && ++below >= needed) break;
    b = p + 1;
    if (p + 1 == n) break;
  }
  if (b != start) b -= 1;
  return b;
}

// A count of 0 acts like 1.
Index lastPassCount(Index distance) {
  const Index count = static_cast<Index>(std::floor(0.1 * static_cast<double>(distance)));
  return count < 1 ? 1 : count;
}

// Polynomial degree for a stretch, kept below its number of values.
int degreeFor(Index count) {
  if (count >= 4) return 3;
  if (count == 3) return 2;
  if (count == 2) return 1;
  return 0;
}

class StretchFit {
 public:
  StretchFit(Profile& v, const ProfileFit& fit) : v_(v), fit_(fit) {}

  bool operator()(Index start, Index end, int degree) const {
    // A negative index cannot arise from the analysis; refuse it rather than wrap it.
    if (start < 0 || end < 0) throw quivex_error(ErrorIndexOutOfRange, "negative profile index");
    const auto first = static_cast<std::size_t>(start);
    const auto last = static_cast<std::size_t>(end);
    return fit_ ? fit_(v_.values(), first, last, degree) : fitPolynomial(v_.values(), first, last, degree);
  }

 private:
  Profile& v_;
  const ProfileFit& fit_;
};

// Crossing positions are counted from the top at index `top`; the left one
// carries a constant -1 that cancels in every difference taken below.
class EdgeMeasure {
 public:
  EdgeMeasure(Profile& v, const Maximum& top, double spacing) : v_(v), top_(top), spacing_(spacing) {}

  // Width of the falling edge between the levels base + a*D and base + h*D,
  // D = max - base.
  double right(double a, double h, double base) {
    if (top_.index < 0) return 0.0;
    const double depth = top_.value - base;
    const double lowLevel = base + a * depth;
    const double highLevel = base + h * depth;
    const Index p = firstBelowFromTop(highLevel);
    const Index q = firstBelowFromTop(lowLevel);
    if (p < 0 || q < 0) return 0.0;
    return (rightCrossing(q, lowLevel) - rightCrossing(p, highLevel)) * spacing_;
  }

  // Width of the rising edge, searched from just left of the top down to index 0.
  double left(double a, double h, double base) {
    if (top_.index < 0) return 0.0;
    const double depth = top_.value - base;
    const double lowLevel = base + a * depth;
    const double highLevel = base + h * depth;
    const Index r = lastBelowBeforeTop(highLevel);
    const Index rLow = lastBelowBeforeTop(lowLevel);
    if (r < 0 || rLow < 0) return 0.0;
    return (leftCrossing(rLow + 1, lowLevel) - leftCrossing(r + 1, highLevel)) * spacing_;
  }

  double width(double a, double base) { return right(a, 1.0, base) + left(a, 1.0, base); }

 private:
  Index firstBelowFromTop(double level) {
    for (Index k = top_.index; k < v_.size(); ++k)
      if (v_[k] < level) return k;
    return -1;
  }

  Index lastBelowBeforeTop(double level) {
    for (Index k = top_.index - 1; k >= 0; --k)
      if (v_[k] < level) return k;
    return -1;
  }

  double rightCrossing(Index k, double level) {
    // The top itself lies below a level only when the level was rounded above
    // the maximum; the crossing is then at the top, and interpolating towards
    // k - 1 would read the wrong side of the peak (or before the profile).
    if (k == top_.index) return 0.0;
    return static_cast<double>(k - 1 - top_.index) + (level - v_[k - 1]) / (v_[k] - v_[k - 1]);
  }

  double leftCrossing(Index k, double level) {
    // Only the top can lie below a level here (the level rounded above the
    // maximum): the crossing is at the top, not an interpolation across it.
    if (v_[k] < level) return -1.0;
    return static_cast<double>(top_.index - k - 1) + (level - v_[k]) / (v_[k - 1] - v_[k]);
  }

  Profile& v_;
  Maximum top_;
  double spacing_;
};

void clearResults(IntensityProfileAnalysis& record) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  record.meanLeft = record.meanRight = record.level = nan;
  record.noiseLeft = record.noiseRight = record.noise = nan;
  record.max = record.snr = nan;
  record.fwhmLeft = record.fwhmRight = record.radiusLeft = record.radiusRight = nan;
}

}  // namespace

int analyseIntensityProfile(std::vector<double>& values, double spacing, IntensityProfileAnalysis& record,
                            const ProfileFit& fitFunction) {
  clearResults(record);
  Profile v(values);
  const StretchFit fit(v, fitFunction);
  const Index n = v.size();
  const Maximum top = findMaximum(values);
  // Without a value of at least 0 there is no maximum index to measure from.
  if (top.index < 0) throw quivex_error(ErrorIndexOutOfRange, "profile without a maximum");
  const Index m = top.index;

  // Left plateau [0, L).
  Index b = m;
  for (Index previous = -1; previous != b;) {
    previous = b;
    b = narrowLeft(v, b, 1);
  }
  b = narrowLeft(v, b, lastPassCount(m - b));
  const MeanAndDeviation leftPlateau = meanAndDeviation(v, 0, b);
  record.noiseLeft = leftPlateau.deviation;
  for (Index i = 0; i < b; ++i) v[i] = leftPlateau.mean;
  const Index L = b;

  // Right plateau [b, n); its first value keeps its own.
  b = m;
  for (Index previous = -1; previous != b;) {
    previous = b;
    b = narrowRight(v, b, 1);
  }
  b = narrowRight(v, b, lastPassCount(b - m));
  const MeanAndDeviation rightPlateau = meanAndDeviation(v, b, n);
  record.noiseRight = rightPlateau.deviation;
  for (Index i = b + 1; i < n; ++i) v[i] = rightPlateau.mean;
  const Index R = b + 1 == n ? b : b + 1;

  // Points a quarter of the way up each edge, against the maximum found before
  // the plateaus were written.
  const double M = top.value;
  const double F = v[0];
  Index e = L;
  for (Index i = L; i <= m - 1; ++i) {
    e = i;
    if (v[i] - F > 0.25 * (M - F)) break;
  }
  const double G = v[n - 1];
  Index g = R;
  for (Index j = R; j >= m + 1; --j) {
    g = j;
    if (v[j] - G > 0.25 * (M - G)) break;
  }

  // Smoothing. For fewer than three values stop lies past the end, and the fit's
  // index check raises code 12.
  const Index start = L >= 3 ? L - 2 : 0;
  const Index stop = (n < 3 || R < n - 3) ? R + 2 : n - 1;
  bool fitsSucceeded = true;
  if (g - e < 2) {
    fitsSucceeded = fit(start, stop, degreeFor(stop - start));
  } else {
    const bool risingFitted = fit(start, e, degreeFor(e - start + 1));
    const bool fallingFitted = risingFitted && fit(g, stop, degreeFor(stop - g + 1));
    const double o = v[e];
    const double t = v[g];
    bool topFitted = true;
    if (risingFitted && fallingFitted) topFitted = fit(e, g, degreeFor(g - e));
    // Each junction takes the average of the edge fit and the top fit.
    v[e] = o + (v[e] - o) * 0.5;
    v[g] = t + (v[g] - t) * 0.5;
    fitsSucceeded = risingFitted && fallingFitted && topFitted;
  }
  const Maximum smoothedTop = findMaximum(values);
  if (!fitsSucceeded) return -2;

  record.meanLeft = v[0];
  record.meanRight = v[n - 1];
  record.noise = (record.noiseLeft + record.noiseRight) * 0.5;
  record.level = (record.meanRight + record.meanLeft) * 0.5;
  record.max = smoothedTop.value;

  EdgeMeasure edges(v, smoothedTop, spacing);
  record.fwhmLeft = edges.width(0.5, record.meanLeft);
  record.fwhmRight = edges.width(0.5, record.meanRight);
  record.radiusLeft = edges.left(0.1, 0.9, record.meanLeft);
  record.radiusRight = edges.right(0.1, 0.9, record.meanRight);
  record.snr = (record.max - record.level) / record.noise;
  return 0;
}

int analyseIntensityProfile(IntensityProfileAnalysis& record) {
  if (record.graph == nullptr || record.microscope == nullptr)
    throw std::invalid_argument("profile analysis needs a graph and a microscope");
  GraphData& graph = *record.graph;
  std::vector<double> values = graph.values();
  // The graph always ends up holding what the analysis made of the profile, as if
  // it had worked on the graph itself.
  const auto writeBack = [&] {
    for (unsigned i = 0; i < graph.size(); ++i) graph.at(i) = values[i];
    graph.computeStatistics();
  };
  int result = 0;
  try {
    result = analyseIntensityProfile(values, static_cast<double>(record.microscope->scanPointSpacing), record);
  } catch (...) {
    writeBack();
    throw;
  }
  writeBack();
  return result;
}
