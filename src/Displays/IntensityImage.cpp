#include "Displays/IntensityImage.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <locale>
#include <map>
#include <optional>
#include <sstream>
#include <tiffio.hxx>
#include <utility>

#include "Base/SimulationFileRefusal.h"
#include "Base/Utilities.h"
#include "Displays/PointTiles.h"
#include "Options/DisplaySettings.h"
#include "Options/simulation_options.h"
#include "Platform/AvailableMemory.h"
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

// The grid lines of one axis: each line's coordinate, and the smallest coordinate of
// the scan that lies on it (ascending), to find a coordinate's line.
struct AxisLines {
  std::vector<double> lines;
  std::vector<double> starts;

  size_t count() const { return lines.size(); }
  size_t indexOf(double coordinate) const {
    const auto after = std::upper_bound(starts.begin(), starts.end(), coordinate);
    return after == starts.begin() ? 0 : static_cast<size_t>(after - starts.begin()) - 1;
  }
};

// One line per distinct coordinate.
AxisLines exactLines(const std::vector<double>& distinct) { return {distinct, distinct}; }

// Coordinates less than tolerance above a line's first one join that line, at their
// mean: positions read from an instrument scatter a little around the scan's lines.
AxisLines mergedLines(const std::vector<double>& distinct, double tolerance) {
  AxisLines axis;
  double sum = 0.0;
  size_t count = 0;
  for (double c : distinct) {
    if (count > 0 && c - axis.starts.back() < tolerance) {
      sum += c;
      ++count;
      axis.lines.back() = sum / static_cast<double>(count);
      continue;
    }
    axis.starts.push_back(c);
    axis.lines.push_back(c);
    sum = c;
    count = 1;
  }
  return axis;
}

// The most grid cells a map may take: a table or image no more than a few times the
// size of the scan, and never beyond a fixed size, whatever the count of points.
constexpr uint64_t kGridCellsPerPoint = 16;
constexpr uint64_t kFewestGridCellsAllowed = 4096;
constexpr uint64_t kMostGridCells = uint64_t{1} << 24;
uint64_t mostGridCells(size_t points) {
  return std::min(std::max(kGridCellsPerPoint * points, kFewestGridCellsAllowed), kMostGridCells);
}

// What a triangle of the surface takes on the heap, with its pointer in the list.
constexpr uint64_t kTriangleBytes = sizeof(CTriangle) + sizeof(std::unique_ptr<CTriangle>) + 16;
// The surface through a whole grid (up to eight triangles a grid place, before those
// over holes are dropped) is built while it takes at most this; a larger one is drawn
// as tiles, two triangles a point.
constexpr uint64_t kSurfaceBudget = uint64_t{1} << 30;
uint64_t surfaceBytes(uint64_t cells) { return cells * (8 * kTriangleBytes + sizeof(GridPoint)); }
uint64_t tileBytes(uint64_t points) { return points * (2 * kTriangleBytes + sizeof(GridPoint) + 2 * sizeof(double)); }

std::optional<uint64_t>& availableMemoryOverride() {
  static std::optional<uint64_t> bytes;
  return bytes;
}

std::optional<uint64_t> availableMemory() {
  if (availableMemoryOverride()) return availableMemoryOverride();
  return Platform::availableMemoryBytes();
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

// A flat tile at a height over the cell of grid place (i, j).
void addCellTile(const IntensityImageRecord& grid, size_t i, size_t j, double height, TriangleList& triangles) {
  const double u = grid.firsts[i], v = grid.seconds[j];
  const auto [left, right] = tileReach(grid.firsts, i);
  const auto [below, above] = tileReach(grid.seconds, j);
  const Vector3 a{u - left, v - below, height}, b{u - left, v + above, height}, c{u + right, v + above, height},
      d{u + right, v - below, height};
  triangles.push_back(std::make_unique<CTriangle>(a, b, c));
  triangles.push_back(std::make_unique<CTriangle>(a, c, d));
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
    if (!reached[i * ny + j]) addCellTile(grid, i, j, p.height, triangles);
  }
}

// A failed save names the file and the system's reason ("File too large"); a file
// that holds a simulation is refused before anything is written.
void saveOrThrow(const std::string& path, std::ios::openmode mode, const std::function<void(std::ostream&)>& writer) {
  saveExportedFile(path, mode, writer);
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

void IntensityImage::buildGrid(IntensityImageRecord& record) const { fillGrid(distinctPositions(samples()), record); }

std::vector<IntensityImage::Sample> IntensityImage::distinctPositions(const std::vector<Sample>& list) {
  std::vector<Sample> sorted = list;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Sample& p, const Sample& q) {
    return p.second != q.second ? p.second < q.second : p.first < q.first;
  });
  // A position met again would take a second place on the grid: the first point there
  // (in the scan's order) stands for it.
  sorted.erase(std::unique(sorted.begin(), sorted.end(),
                           [](const Sample& p, const Sample& q) { return p.first == q.first && p.second == q.second; }),
               sorted.end());
  return sorted;
}

void IntensityImage::fillGrid(const std::vector<Sample>& placed, IntensityImageRecord& record) const {
  std::vector<double> firsts, seconds;
  for (const Sample& s : placed) {
    firsts.push_back(s.first);
    seconds.push_back(s.second);
  }
  firsts = distinctSorted(std::move(firsts));
  seconds = distinctSorted(std::move(seconds));
  record.nx = static_cast<int>(firsts.size());
  record.ny = static_cast<int>(seconds.size());
  record.positions = static_cast<int>(placed.size());
  record.firstMin = firsts.empty() ? 0.0 : firsts.front();
  record.firstMax = firsts.empty() ? 0.0 : firsts.back();
  record.secondMin = seconds.empty() ? 0.0 : seconds.front();
  record.secondMax = seconds.empty() ? 0.0 : seconds.back();
  record.pointsWithoutResult = static_cast<int>(
      std::count_if(placed.begin(), placed.end(), [](const Sample& s) { return !s.hasResult; }));

  // The grid of the distinct coordinates, judged by its count of cells before it is
  // made. Too large for the scan, positions far closer together than the scan's
  // spacing share a grid line, as long as no two points then share a place.
  AxisLines A = exactLines(firsts), B = exactLines(seconds);
  const uint64_t most = mostGridCells(placed.size());
  record.onGrid = uint64_t{A.count()} * B.count() <= most;
  const double area = (record.firstMax - record.firstMin) * (record.secondMax - record.secondMin);
  if (!record.onGrid && area > 0) {
    const double spacing = std::sqrt(area / static_cast<double>(placed.size()));
    AxisLines mergedA = mergedLines(firsts, spacing / 20), mergedB = mergedLines(seconds, spacing / 20);
    if (uint64_t{mergedA.count()} * mergedB.count() <= most) {
      std::vector<uint64_t> places;
      for (const Sample& s : placed)
        places.push_back(mergedA.indexOf(s.first) * mergedB.count() + mergedB.indexOf(s.second));
      std::sort(places.begin(), places.end());
      if (std::adjacent_find(places.begin(), places.end()) == places.end()) {
        A = std::move(mergedA);
        B = std::move(mergedB);
        record.onGrid = true;
        record.nx = static_cast<int>(A.count());
        record.ny = static_cast<int>(B.count());
      }
    }
  }
  record.firsts = std::move(A.lines);
  record.seconds = std::move(B.lines);
  if (!record.onGrid) {
    record.values = Matrix2D();
    return;
  }
  record.values = Matrix2D(record.nx, record.ny, std::numeric_limits<double>::quiet_NaN());
  for (const Sample& s : placed) {
    const size_t i = A.indexOf(s.first), j = B.indexOf(s.second);
    record.values.values[i][j] = s.hasResult ? s.value : std::numeric_limits<double>::quiet_NaN();
  }
}

std::string IntensityImage::tableRefusal() const {
  const IntensityImageRecord& r = image_;
  if (r.onGrid) return std::string();
  return "The " + std::to_string(r.positions) + " scan points of this map lie on no common grid: a table or image of " +
         "them would need " + std::to_string(r.nx) + " columns by " + std::to_string(r.ny) + " rows (" +
         std::to_string(uint64_t{static_cast<uint64_t>(r.nx)} * static_cast<uint64_t>(r.ny)) +
         " cells), more than " + std::to_string(kGridCellsPerPoint) +
         " per point. The map shows each point as a tile of its own.";
}

void IntensityImage::setAvailableMemoryForTesting(std::optional<uint64_t> bytes) { availableMemoryOverride() = bytes; }

void IntensityImage::exportTo(const std::string& path, char code) const {
  if (code == '*') {
    IntensityImageRecord fresh;
    buildGrid(fresh);
    if (!fresh.onGrid) throw quivex_error(ErrorMemoryAllocation, tableRefusal());
    writeTiff(path, fresh);
  } else if (code == '\n') {
    std::string text;
    writeText(text);
    saveOrThrow(path, std::ios::out, [&](std::ostream& out) { out << text; });
  }
}

void IntensityImage::writeText(std::string& text) const {
  if (!image_.onGrid) throw quivex_error(ErrorMemoryAllocation, tableRefusal());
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
  const std::vector<Sample> placed = distinctPositions(list);
  fillGrid(placed, image_);
  double maximum = 0.0, minimum = 3e34;
  for (const Sample& s : list) {
    if (!s.hasResult) continue;
    maximum = std::max(maximum, s.value);
    minimum = std::min(minimum, s.value);
  }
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
  minimum_ = minimum;
  maximum_ = maximum;
  // Without a range (constant data, or equal user limits) every point sits at the bottom.
  const double range = maximum - minimum;
  largestHeight_ = 0.0;
  auto height = [&](double value) {
    if (std::isnan(value)) return value;
    const double h = range > 0.0 ? std::max(0.0, (value - minimum) / range) : 0.0;
    largestHeight_ = std::max(largestHeight_, h);
    return h;
  };

  const uint64_t cells = uint64_t{static_cast<uint64_t>(image_.nx)} * static_cast<uint64_t>(image_.ny);
  const std::optional<uint64_t> available = availableMemory();
  const uint64_t surfaceRoom = std::min(kSurfaceBudget, available.value_or(kSurfaceBudget));
  if (image_.onGrid && surfaceBytes(cells) <= surfaceRoom) {
    // The surface runs over the whole grid: a place without a value (no point there,
    // or a point without a result) keeps its neighbours joined as in a full scan, and
    // its triangles are dropped below, leaving a hole.
    std::vector<GridPoint> points;
    for (int j = 0; j < image_.ny; ++j)
      for (int i = 0; i < image_.nx; ++i)
        points.push_back({image_.firsts[static_cast<size_t>(i)], image_.seconds[static_cast<size_t>(j)],
                          height(image_.values.values[static_cast<size_t>(i)][static_cast<size_t>(j)])});
    const size_t kept = triangles.size();
    triangulatePointGrid(points, triangles);
    triangles.erase(std::remove_if(triangles.begin() + static_cast<std::ptrdiff_t>(kept), triangles.end(),
                                   [](const std::unique_ptr<CTriangle>& t) {
                                     return std::isnan(t->p0.z) || std::isnan(t->p1.z) || std::isnan(t->p2.z);
                                   }),
                    triangles.end());
    addTilesForLoneValues(image_, points, kept, triangles);
    return;
  }

  // Too many places for a surface, or no grid at all: a tile per point, judged first.
  const uint64_t needed = tileBytes(placed.size());
  if (available && needed > *available)
    throw quivex_error(ErrorMemoryAllocation,
                       "The intensity map of " + std::to_string(placed.size()) + " scan points would take about " +
                           memorySizeText(static_cast<double>(needed)) + " of memory; " +
                           memorySizeText(static_cast<double>(*available)) + " are available.");
  if (image_.onGrid) {
    for (size_t i = 0; i < image_.firsts.size(); ++i)
      for (size_t j = 0; j < image_.seconds.size(); ++j)
        if (!std::isnan(image_.values.values[i][j]))
          addCellTile(image_, i, j, height(image_.values.values[i][j]), triangles);
    return;
  }
  std::vector<GridPoint> points;
  for (const Sample& s : placed)
    points.push_back({s.first, s.second, height(s.hasResult ? s.value : std::numeric_limits<double>::quiet_NaN())});
  addPointTiles(points, triangles);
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
