/*
 * Builds a one-row intensity profile from a simulation's scan points: build keeps only the points
 * that are done, reads one value from each through pointValue and places it at that point's
 * in-plane distance from the scan's first point. The kept indices, the point count at build and
 * the scan length let gapBefore, axisSpan and toText answer for that same build. pointValue reads
 * through the strict accessors first, and only when one reports that the value needs an update
 * does it hold the point through the source and update it.
 */
#include "Simulation/Intensity2DGraph.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "Options/DisplaySettings.h"
#include "Options/simulation_options.h"
#include "Platform/ReplaceFile.h"
#include "Simulation/IntensityScanSource.h"
#include "Results/ScanPointOwner.h"
#include "Simulation/scan_point.h"
#include "Base/quivex_error.h"

namespace {

// The two in-plane coordinates of a position for a scanning mode.
void inPlane(int32_t mode, const double p[3], double& a, double& b) {
  // Mode 0 uses x and y, 1 uses x and z, 2 uses y and z; any other mode maps every point to (0,
  // 0), so all distances come out 0.
  switch (mode) {
    case 0:
      a = p[0], b = p[1];
      break;
    case 1:
      a = p[0], b = p[2];
      break;
    case 2:
      a = p[1], b = p[2];
      break;
    default:
      a = b = 0.0;
      break;
  }
}

// The value as the strict accessors give it, or the updating one when update is set.
double selectedValue(const IntensityValueSelector& s, scan_point& point, bool update) {
  const scan_point_results& r = point.results;
  // A strict accessor may throw a quivex_error with ErrorValueNeedsUpdate; pointValue catches it
  // and calls again with update set.
  switch (s.type) {
    case IntensityBackscattered:
      return s.normalise ? r.backscatteredCoefficient : r.backscatteredCount;
    case IntensityBackscatteredWithSensor:
      return s.normalise ? r.backscatteredCoefficientWithSensor : r.sensorSignal;
    case IntensitySecondary:
      return s.normalise ? r.secondaryYield : r.secondaryCount;
    case IntensityAbsorbedEnergy:
      return s.normalise ? point.absorbedEnergyPerElectron() : point.absorbedEnergy();
    case IntensityAbsorbedEnergyWithDiffusion:
      // A point without an owner has no diffusion value and reads as 0.
      if (!point.owner) return 0.0;
      return update ? point.results.absorbedEnergyWithDiffusion(*point.owner, point.diffusionGate, s.ui)
                    : r.absorbedEnergyWithDiffusionStrict(*point.owner);
    case IntensityTransmitted:
      if (update) return s.normalise ? point.transmittedCoefficient() : point.transmittedCount();
      return s.normalise ? point.transmittedCoefficientStrict() : point.transmittedCountStrict();
    case IntensityDetectedTransmitted:
      if (update) return s.normalise ? point.detectedCoefficient() : point.detectedCount();
      return s.normalise ? point.detectedCoefficientStrict() : point.detectedCountStrict();
    default:
      return 0.0;
  }
}

}  // namespace

Intensity2DGraph::Intensity2DGraph(const DisplaySettings& settings, IntensityScanSource& simulation,
                                   QuivexUIMessageInterface* ui)
    : Intensity2DGraph(settings.intensity, &settings.graph, simulation, ui) {}

Intensity2DGraph::Intensity2DGraph(const OptionsIntensity& intensity, const OptionsGraph* graph,
                                   IntensityScanSource& simulation, QuivexUIMessageInterface* ui)
    : GraphData(0, "", "", ""),
      simulation_(&simulation),
      intensity_(&intensity),
      options_(&simulation.inForceOptions()),
      graph_(graph),
      ui_(ui) {
  build();
}

void Intensity2DGraph::build() {
  clear();
  shownPoints_.clear();
  pointsWithoutResult_ = 0;
  const OptionsMicroscope& microscope = options_->microscope;
  // Without advanced beam settings the scan is taken as mode 0, the x-y plane.
  const int32_t mode = microscope.advancedBeamSettings ? microscope.scanningMode : 0;
  const std::vector<scan_point*> points = simulation_->scanPoints();
  // Recorded before the early returns, so toText can check the point count even after an empty
  // build.
  builtFromPoints_ = points.size();
  scanLength_ = 0.0;
  if (points.empty()) return;
  const int32_t type = intensity_->intensityType;
  // An unknown type leaves the graph cleared, with no bins.
  if (!isIntensityType(type)) return;
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i]->state == ScanPointDone) shownPoints_.push_back(i);
  // Example: ten points of which seven are done give seven bins and three points without a result.
  pointsWithoutResult_ = points.size() - shownPoints_.size();
  GraphData::operator=(GraphData(static_cast<unsigned>(shownPoints_.size()), "Intensity Scan", "Point Position",
                                 intensityAxisLabel(type)));
  const IntensityValueSelector selector{type, graph_ && graph_->normalize != 0, ui_};
  // Distances stay those from the scan's first point, whether or not it holds a result.
  double p0 = 0.0, q0 = 0.0;
  inPlane(mode, points.front()->position, p0, q0);
  std::vector<double> distances(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    double p = 0.0, q = 0.0;
    inPlane(mode, points[i]->position, p, q);
    // Example: first point at (0, 0) and this one at (3, 4) in the plane give a distance of 5.
    distances[i] = std::sqrt((p - p0) * (p - p0) + (q - q0) * (q - q0));
  }
  std::vector<double>& values = mutableValues();
  for (size_t bin = 0; bin < shownPoints_.size(); ++bin) {
    values[bin] = pointValue(selector, *points[shownPoints_[bin]], simulation_);
    positions()[bin] = distances[shownPoints_[bin]];
    ++addCount;
    statisticsValid = 0;
  }
  // The whole scan, also where its points hold no result: the axis spans it, and a
  // bar is at most one scan step wide. The statistics only narrow the bin width further
  // where shown points lie closer together.
  std::sort(distances.begin(), distances.end());
  scanLength_ = distances.back();
  // Equal distances are skipped, so only positive gaps count: sorted distances 0, 2, 2, 5 narrow
  // binWidth to at most 2.
  for (size_t i = 1; i < distances.size(); ++i)
    if (distances[i] > distances[i - 1]) binWidth = std::min(binWidth, distances[i] - distances[i - 1]);
}

std::pair<double, double> Intensity2DGraph::axisSpan() const { return {0.0, scanLength_}; }

bool Intensity2DGraph::gapBefore(unsigned bin) const {
  // Shown indices 0, 1, 4 give a gap before bin 2 only; bin 0 and bins past the end never have
  // one.
  return bin > 0 && bin < shownPoints_.size() && shownPoints_[bin] != shownPoints_[bin - 1] + 1;
}

double Intensity2DGraph::pointValue(const IntensityValueSelector& selector, scan_point& point,
                                    IntensityScanSource* source) {
  if (point.state != ScanPointDone) return 0.0;
  const bool rowNeedsUpdates = selector.type == IntensityAbsorbedEnergyWithDiffusion ||
                               selector.type == IntensityTransmitted || selector.type == IntensityDetectedTransmitted;
  // Without a swap manager these three types are updated directly, with no strict read tried
  // first.
  if (rowNeedsUpdates && !(source && source->hasSwapManager())) return selectedValue(selector, point, true);
  try {
    return selectedValue(selector, point, false);
  } catch (const quivex_error& error) {
    // Any other error reaches the caller; only a value that needs updating goes on to the held
    // update.
    if (error.code != ErrorValueNeedsUpdate) throw;
  }
  // The point is released on both the normal and the exception path, so a throwing update does not
  // leave it held.
  source->holdForWriting(point);
  double value = 0.0;
  try {
    value = selectedValue(selector, point, true);
  } catch (...) {
    source->postRelease(point);
    throw;
  }
  source->postRelease(point);
  return value;
}

void Intensity2DGraph::writeFile(const std::string& path, char format) const {
  if (format != '\n') return;
  GraphData::writeFile(path, format);
}

void Intensity2DGraph::toText(std::string& text) const {
  std::ostringstream out;
  // The classic locale keeps the number format fixed whatever the global locale is.
  out.imbue(std::locale::classic());
  out << "Pos X"
      << "\t"
      << "Pos Y"
      << "\t"
      << "Pos Z"
      << "\t" << intensityColumnHeader(intensity_->intensityType) << "\n";
  const std::vector<scan_point*> points = simulation_->scanPoints();
  // The bin indices refer to the collection as it stood at build, so a changed point count refuses
  // the text.
  if (points.size() != builtFromPoints_) throw quivex_error(ErrorIndexOutOfRange);
  for (size_t bin = 0; bin < shownPoints_.size() && bin < size(); ++bin) {
    const double* p = points[shownPoints_[bin]]->position;
    out << p[0] << "\t" << p[1] << "\t" << p[2] << "\t" << values()[bin] << "\n";
  }
  text += out.str();
}

// Each orders by the second named axis first and breaks ties on the other; positions equal on both
// compare as neither less.
bool lessByYThenX(const double a[3], const double b[3]) { return a[1] == b[1] ? a[0] < b[0] : a[1] < b[1]; }
bool lessByZThenX(const double a[3], const double b[3]) { return a[2] == b[2] ? a[0] < b[0] : a[2] < b[2]; }
bool lessByZThenY(const double a[3], const double b[3]) { return a[2] == b[2] ? a[1] < b[1] : a[2] < b[2]; }
