#include "Displays/IntensityImage.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <locale>
#include <map>
#include <sstream>
#include <tiffio.hxx>
#include <utility>

#include "Options/DisplaySettings.h"
#include "Options/simulation_options.h"
#include "Platform/ReplaceFile.h"
#include "Simulation/Intensity2DGraph.h"
#include "Simulation/IntensityScanSource.h"
#include "Simulation/scan_point.h"
#include "Base/quivex_error.h"

namespace {

// Position components of the first and second axis of a scan plane.
std::pair<int, int> planeAxes(int plane) {
  switch (plane) {
    case ScanXZ:
      return {0, 2};
    case ScanYZ:
      return {1, 2};
    default:
      return {0, 1};
  }
}

std::vector<double> distinctSorted(std::vector<double> coordinates) {
  std::sort(coordinates.begin(), coordinates.end());
  coordinates.erase(std::unique(coordinates.begin(), coordinates.end()), coordinates.end());
  return coordinates;
}

const char* kindName(int32_t type) {
  switch (type) {
    case IntensityBackscattered:
      return "BE Coefficient";
    case IntensityBackscatteredWithSensor:
      return "BE Coefficient with Sensor";
    case IntensitySecondary:
      return "SE Coefficient";
    case IntensityAbsorbedEnergy:
      return "Absorbed Energy";
    case IntensityAbsorbedEnergyWithDiffusion:
      return "Absorbed Energy with diffusion";
    case IntensityTransmitted:
      return "Transmitted Electrons Coefficient";
    case IntensityDetectedTransmitted:
      return "Detected Transmitted Electrons Coefficient";
    default:
      return "";
  }
}

// Points per unit of the axis's range; 1 for a range of 0, where the ratio has no value.
float resolution(int count, double min, double max) {
  const double range = max - min;
  return range > 0.0 ? static_cast<float>(count / range) : 1.0f;
}

// Index of a grid line's coordinate; the surface's vertices carry them unchanged.
size_t gridIndex(const std::vector<double>& lines, double coordinate) {
  return static_cast<size_t>(std::lower_bound(lines.begin(), lines.end(), coordinate) - lines.begin());
}

// How far a tile reaches from grid line i towards the lines before and after it: half
// way; at the edge of the grid, as far as on its other side.
std::pair<double, double> tileReach(const std::vector<double>& lines, size_t i) {
  const double before = i > 0 ? (lines[i] - lines[i - 1]) / 2 : 0.0;
  const double after = i + 1 < lines.size() ? (lines[i + 1] - lines[i]) / 2 : 0.0;
  return {i > 0 ? before : after, i + 1 < lines.size() ? after : before};
}

// A value that no triangle of the surface reaches (none of its grid neighbours holds
// one) is still shown: a flat tile at its height over its own cell, as a bar stands
// for a lone value of a curve.
void addTilesForLoneValues(const IntensityImageRecord& grid, const std::vector<GridPoint>& points, size_t firstNew,
                           TriangleList& triangles) {
  std::vector<bool> reached(points.size(), false);
  const auto ny = static_cast<size_t>(grid.ny);
  for (size_t t = firstNew; t < triangles.size(); ++t)
    for (const Vector3* p : {&triangles[t]->p0, &triangles[t]->p1, &triangles[t]->p2})
      reached[gridIndex(grid.firsts, p->x) * ny + gridIndex(grid.seconds, p->y)] = true;
  for (const GridPoint& p : points) {
    if (std::isnan(p.height)) continue;
    const size_t i = gridIndex(grid.firsts, p.u), j = gridIndex(grid.seconds, p.v);
    if (reached[i * ny + j]) continue;
    const auto [left, right] = tileReach(grid.firsts, i);
    const auto [below, above] = tileReach(grid.seconds, j);
    const Vector3 a{p.u - left, p.v - below, p.height}, b{p.u - left, p.v + above, p.height},
        c{p.u + right, p.v + above, p.height}, d{p.u + right, p.v - below, p.height};
    triangles.push_back(std::make_unique<CTriangle>(a, b, c));
    triangles.push_back(std::make_unique<CTriangle>(a, c, d));
  }
}

void saveOrThrow(const std::string& path, std::ios::openmode mode, const std::function<void(std::ostream&)>& writer) {
  if (!Platform::replaceFileContents(path, mode, writer)) throw quivex_error(ErrorFileOpen, path);
}

}  // namespace

IntensityImage::IntensityImage(const DisplaySettings& settings, IntensityScanSource& simulation,
                               QuivexUIMessageInterface* ui)
    : IntensityImage(settings.intensity, &settings.graph, simulation, ui) {}

IntensityImage::IntensityImage(const OptionsIntensity& intensity, const OptionsGraph* graph,
                               IntensityScanSource& simulation, QuivexUIMessageInterface* ui)
    : microscope_(&simulation.inForceOptions().microscope),
      intensity_(&intensity),
      graph_(graph),
      simulation_(&simulation),
      ui_(ui) {
  buildGrid(image_);
}

int IntensityImage::scanPlane() const { return microscope_->advancedBeamSettings ? microscope_->scanningMode : ScanXY; }

std::vector<IntensityImage::Sample> IntensityImage::samples() const {
  const auto [a, b] = planeAxes(scanPlane());
  const IntensityValueSelector selector{intensity_->intensityType, graph_ && graph_->normalize != 0, ui_};
  std::vector<Sample> list;
  for (scan_point* point : simulation_->scanPoints())
    list.push_back({point->position[a], point->position[b],
                    Intensity2DGraph::pointValue(selector, *point, simulation_), point->state == ScanPointDone});
  return list;
}

void IntensityImage::buildGrid(IntensityImageRecord& record) const { fillGrid(samples(), record); }

void IntensityImage::fillGrid(const std::vector<Sample>& list, IntensityImageRecord& record) const {
  std::vector<double> firsts, seconds;
  for (const Sample& s : list) {
    firsts.push_back(s.first);
    seconds.push_back(s.second);
  }
  record.firsts = distinctSorted(std::move(firsts));
  record.seconds = distinctSorted(std::move(seconds));
  const std::vector<double>& A = record.firsts;
  const std::vector<double>& B = record.seconds;
  record.nx = static_cast<int>(A.size());
  record.ny = static_cast<int>(B.size());
  record.firstMin = A.empty() ? 0.0 : A.front();
  record.firstMax = A.empty() ? 0.0 : A.back();
  record.secondMin = B.empty() ? 0.0 : B.front();
  record.secondMax = B.empty() ? 0.0 : B.back();
  record.values = Matrix2D(record.nx, record.ny, std::numeric_limits<double>::quiet_NaN());
  record.pointsWithoutResult = 0;

  std::vector<Sample> sorted = list;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Sample& p, const Sample& q) {
    return p.second != q.second ? p.second < q.second : p.first < q.first;
  });
  // A position met again would shift every later point and open a row past the last:
  // the first point there (in the scan's order) stands for it.
  sorted.erase(std::unique(sorted.begin(), sorted.end(),
                           [](const Sample& p, const Sample& q) { return p.first == q.first && p.second == q.second; }),
               sorted.end());

  size_t next = 0;
  for (int j = 0; j < record.ny && next < sorted.size(); ++j) {
    const double rowSecond = sorted[next].second;
    for (int i = 0; i < record.nx; ++i) {
      if (next < sorted.size() && sorted[next].second == rowSecond && sorted[next].first == A[static_cast<size_t>(i)]) {
        const Sample& s = sorted[next++];
        if (!s.hasResult) ++record.pointsWithoutResult;
        record.values.values[static_cast<size_t>(i)][static_cast<size_t>(j)] =
            s.hasResult ? s.value : std::numeric_limits<double>::quiet_NaN();
      }
    }
  }
}

void IntensityImage::exportTo(const std::string& path, char code) const {
  if (code == '*') {
    IntensityImageRecord fresh;
    buildGrid(fresh);
    writeTiff(path, fresh);
  } else if (code == '\n') {
    std::string text;
    writeText(text);
    saveOrThrow(path, std::ios::out, [&](std::ostream& out) { out << text; });
  }
}

void IntensityImage::writeText(std::string& text) const {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << kindName(intensity_->intensityType) << "\n";
  switch (scanPlane()) {
    case ScanXZ:
      out << "\nPos Y : " << microscope_->yPlanePosition << " nm\n"
          << "\nPos X\\Pos Z\t";
      break;
    case ScanYZ:
      out << "\nPos X : " << microscope_->xPlanePosition << " nm\n"
          << "\nPos Y\\Pos Z\t";
      break;
    default:
      out << "\nPos Z : " << microscope_->zPlanePosition << " nm\n"
          << "\nPos X\\Pos Y\t";
      break;
  }
  const IntensityImageRecord& r = image_;
  for (int i = 0; i < r.nx; ++i) out << r.firsts[static_cast<size_t>(i)] << "\t";
  out << "\n";
  for (int j = 0; j < r.ny; ++j) {
    out << r.seconds[static_cast<size_t>(j)] << "\t";
    for (int i = 0; i < r.nx; ++i)
      out << static_cast<float>(r.values.values[static_cast<size_t>(i)][static_cast<size_t>(j)]) << "\t";
    out << "\n";
  }
  text += out.str();
}

void IntensityImage::writeTiff(const std::string& path, const IntensityImageRecord& record) {
  // An image without pixels (a scan without points) is no TIFF at all.
  if (record.nx <= 0 || record.ny <= 0 || !record.values.hasShape(record.nx, record.ny))
    throw quivex_error(ErrorFileOpen, path);
  // The image is encoded in memory, then saved like every other file: a failure never
  // leaves a half-written image in place of the old one.
  std::ostringstream encoded;
  TIFF* tif = TIFFStreamOpen("intensity", static_cast<std::ostream*>(&encoded));
  if (!tif) throw quivex_error(ErrorFileOpen, path);
  const uint32_t width = static_cast<uint32_t>(record.nx);
  const uint32_t length = static_cast<uint32_t>(record.ny);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, length);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, length);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, resolution(record.nx, record.firstMin, record.firstMax));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, resolution(record.ny, record.secondMin, record.secondMax));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
  TIFFSetField(tif, TIFFTAG_MINSAMPLEVALUE, static_cast<uint16_t>(0));
  TIFFSetField(tif, TIFFTAG_MAXSAMPLEVALUE, static_cast<uint16_t>(1));

  std::vector<float> strip;
  strip.reserve(static_cast<size_t>(width) * length);
  for (uint32_t j = 0; j < length; ++j)
    for (uint32_t i = 0; i < width; ++i) strip.push_back(static_cast<float>(record.values.values[i][j]));
  const tmsize_t bytes = static_cast<tmsize_t>(strip.size() * sizeof(float));
  const bool written = TIFFWriteRawStrip(tif, 0, strip.data(), bytes) == bytes && TIFFWriteDirectory(tif) == 1;
  TIFFClose(tif);
  if (!written || !encoded) throw quivex_error(ErrorFileOpen, path);
  const std::string image = encoded.str();
  saveOrThrow(path, std::ios::out | std::ios::binary, [&](std::ostream& out) { out << image; });
}

void IntensityImage::buildSurfaceMesh(TriangleList& triangles) {
  const std::vector<Sample> list = samples();
  fillGrid(list, image_);
  double maximum = 0.0, minimum = 3e34;
  for (const Sample& s : list) {
    if (!s.hasResult) continue;
    maximum = std::max(maximum, s.value);
    minimum = std::min(minimum, s.value);
  }
  // The surface runs over the whole grid: a place without a value (no point there, or
  // a point without a result) keeps its neighbours joined as in a full scan, and its
  // triangles are dropped below, leaving a hole.
  std::vector<GridPoint> points;
  for (int j = 0; j < image_.ny; ++j)
    for (int i = 0; i < image_.nx; ++i)
      points.push_back({image_.firsts[static_cast<size_t>(i)], image_.seconds[static_cast<size_t>(j)],
                        image_.values.values[static_cast<size_t>(i)][static_cast<size_t>(j)]});
  // No point with a result: the scale is not left at its search value.
  if (!list.empty() && std::none_of(list.begin(), list.end(), [](const Sample& s) { return s.hasResult; }))
    minimum = maximum;
  if (!intensity_->autoscaleMaximum) maximum = intensity_->scaleMaximum;
  if (!intensity_->autoscaleMinimum) minimum = intensity_->scaleMinimum;
  const int32_t type = intensity_->intensityType;
  const bool absorbedEnergy = type == IntensityAbsorbedEnergy || type == IntensityAbsorbedEnergyWithDiffusion;
  if (!absorbedEnergy && graph_ && graph_->normalize) {
    maximum = std::clamp(maximum, 0.0, 1.0);
    minimum = std::clamp(minimum, 0.0, 1.0);
    if (maximum <= minimum) {
      if (minimum <= 0.999) {
        maximum = minimum + 0.001;
      } else {
        maximum = minimum;
        minimum -= 0.001;
      }
    }
  }
  // Without a range (constant data, or equal user limits) every point sits at the bottom.
  const double range = maximum - minimum;
  double largest = 0.0;
  for (GridPoint& p : points) {
    if (std::isnan(p.height)) continue;
    p.height = range > 0.0 ? std::max(0.0, (p.height - minimum) / range) : 0.0;
    largest = std::max(largest, p.height);
  }
  minimum_ = minimum;
  maximum_ = maximum;
  largestHeight_ = largest;
  const size_t kept = triangles.size();
  triangulatePointGrid(points, triangles);
  triangles.erase(std::remove_if(triangles.begin() + static_cast<std::ptrdiff_t>(kept), triangles.end(),
                                 [](const std::unique_ptr<CTriangle>& t) {
                                   return std::isnan(t->p0.z) || std::isnan(t->p1.z) || std::isnan(t->p2.z);
                                 }),
                  triangles.end());
  addTilesForLoneValues(image_, points, kept, triangles);
}

std::array<float, 3 * kIntensityColourEntries> intensityColourTable(OptionsIntensity& intensity) {
  std::array<float, 3 * kIntensityColourEntries> table{};
  auto set = [&](int entry, const OptionsIntensityTheme::Colour& colour) {
    for (size_t c = 0; c < 3; ++c) table[static_cast<size_t>(3 * entry) + c] = static_cast<float>(colour[c]);
  };
  if (intensity.scaleColouring == ScaleBlackAndWhite) {
    for (int i = 0; i < kIntensityColourEntries; ++i) {
      const double grey = i / 31.04;
      set(i, {grey, grey, grey});
    }
    return table;
  }
  if (intensity.scaleColouring != ScaleRainbow) return table;

  std::map<int32_t, OptionsIntensityTheme::Colour>& stops = intensity.theme.colourStops;
  const auto first = stops.lower_bound(0);
  const auto end = stops.upper_bound(kIntensityColourEntries - 1);
  if (first == end) return table;  // no stop on the scale
  const OptionsIntensityTheme::Colour low = first->second, high = std::prev(end)->second;
  stops.emplace(0, low);
  stops.emplace(kIntensityColourEntries - 1, high);

  auto previous = stops.end();
  for (auto stop = stops.find(0); stop != stops.end() && stop->first < kIntensityColourEntries; ++stop) {
    set(stop->first, stop->second);
    if (previous != stops.end()) {
      const int m = previous->first, u = stop->first, b = u - m - 1;
      // Entry u - 1 already takes the colour of u: the ramp ends one entry early.
      for (int k = 1; k <= b; ++k) {
        OptionsIntensityTheme::Colour mixed;
        for (size_t c = 0; c < 3; ++c) mixed[c] = ((b - k) * previous->second[c] + k * stop->second[c]) / b;
        set(m + k, mixed);
      }
    }
    previous = stop;
  }
  return table;
}
