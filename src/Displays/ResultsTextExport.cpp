/*
 * Writes a simulation's sample, scan-point results and kept trajectories as text, with quoted
 * labels and tab-separated values. exportResultsAsText writes a banner and then the sample tables;
 * each table is built by writeTable and writeRow from a constant list of mask bits and labels, and
 * a callback writes each item's cell itself. It then writes each scan point's values and its
 * trajectory block. Trajectories and collisions go first to string streams, so a header reaches
 * the output only when something follows it. Each step returns a quivex_error, and the first one
 * that is not ErrorNone stops the export.
 */
#include "Displays/ResultsTextExport.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>

#include "Base/Constants.h"
#include "Models/ElementData.h"
#include "Options/OptionsRuntime.h"
#include "Results/electron_trajectory.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/SampleObject.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"

namespace {

using namespace TextExportLabels;

// The program's name and version as the export's first label line shows them.
constexpr char kExportApplicationName[] = "WinQuivex";
constexpr char kExportApplicationVersion[] = "3.3.0.4";

// Collision energies are written with this precision, and the stream's own precision is restored
// after each one.
constexpr int kCollisionEnergyDigits = 12;

// A quoted label alone on its line.
void labelLine(std::ostream& out, const std::string& label) { out << kQuote << label << kQuote << '\n'; }

template <class T>
void valueLine(std::ostream& out, const std::string& label, const T& value) {
  // The quoted label, a tab, then the value in the stream's current format.
  out << kQuote << label << kQuote << kTab << value << '\n';
}

void quotedLine(std::ostream& out, const char* line) { out << kQuote << line << kQuote << '\n'; }

// The sample tables open and close with bare separators.
void tableTitle(std::ostream& out, const char* title) {
  labelLine(out, title);
  out << kLineEquals << '\n';
}
void tableEnd(std::ostream& out) { out << kLineEquals << '\n'; }

// One table row: the label, an empty column, then one value per item.
template <class Items, class Describe>
quivex_error writeRow(std::ostream& out, const Items& items, const char* label, Describe describe) {
  out << kQuote << label << kQuote << kTab;
  quivex_error result;
  for (const auto& item : items) {
    result = describe(item);
    if (result.code != ErrorNone) break;
  }
  out << '\n';
  return result;
}

// bit selects the row in an options mask and is passed on to the item's describe, and label opens
// the row.
struct Row {
  uint32_t bit;
  const char* label;
};

// A sample table: its title, one row per bit of mask that has a row, the closing line.
template <std::size_t N, class Items, class Describe>
quivex_error writeTable(std::ostream& out, const char* title, const Row (&rows)[N], uint32_t mask, const Items& items,
                        Describe describe) {
  tableTitle(out, title);
  for (const Row& row : rows) {
    if (!(mask & row.bit)) continue;
    const quivex_error result =
        writeRow(out, items, row.label, [&](const auto& item) { return describe(item, row.bit); });
    if (result.code != ErrorNone) return result;
  }
  tableEnd(out);
  return quivex_error();
}

// Bits of options.sampleObjects; each bit is handed to the object's describeValues as the value it
// should write.
constexpr Row kSampleRows[] = {{0x1, "Name"},
                               {0x2, "Type"},
                               {0x4, "Region Name"},
                               {0x8, "Translation (x, y, z)"},
                               {0x10, "Rotation (x, y, z)"},
                               {0x20, "Scale (x, y, z)"},
                               {0x40, "Color (x, y, z)"}};

constexpr Row kRegionRows[] = {
    {0x1, "Name"},           {0x2, "Region ID"},          {0x8, "Nb Elements"},         {0x10, "substrate"},
    {0x20, "Rho"},           {0x40, "Energy Intensity"},  {0x80, "Avg Plasmon Energy"}, {0x100, "Avg Atomic Nb"},
    {0x200, "User Density"}, {0x400, "User Composition"}, {0x800, "Work Function"},     {0x1000, "Checked"},
    {0x2000, "Moller init"}, {0x4000, "Color"},           {0x8000, "Composition"}};

// Element rows take their bit from either word: elementsExtra bits stand here
// shifted above the 16 bits of elements.
constexpr uint32_t kExtra = 16;
// Rows are in output order, so Region and Region ID, which come from elementsExtra, appear right
// after Name. For example, elementsExtra 0x20 becomes 0x200000 here, and the element's describe
// gets 0 and 0x20.
constexpr Row kElementRows[] = {{0x1, "Name"},
                                {0x20 << kExtra, "Region"},
                                {0x40 << kExtra, "Region ID"},
                                {0x2, "Z"},
                                {0x8, "FWt"},
                                {0x10, "Atomic Fraction"},
                                {0x20, "SigmaTElas"},
                                {0x40, "Repetition"},
                                {0x80, "Rho"},
                                {0x100, "Atomic Weight"},
                                {0x200, "J"},
                                {0x400, "K_Gauvin"},
                                {0x800, "K_Monsel"},
                                {0x1000, "ef"},
                                {0x2000, "kf"},
                                {0x4000, "ep"},
                                {0x8000, "Secondary Minimum Energy"},
                                {0x1 << kExtra, "Plasmon Energy"},
                                {0x2 << kExtra, "Work Function"},
                                {0x4 << kExtra, "NVE"},
                                {0x8 << kExtra, "Int_PRZ"},
                                {0x10 << kExtra, "Int_PRZ_ABS"}};

// Collision column labels. Their order is not the values' order and some have no
// value at all: the format has always been so and files already written keep it.
constexpr Row kCollisionLabels[] = {{0x1, "X"},
                                    {0x2, "Y"},
                                    {0x4, "Z"},
                                    {0x40, "Rx"},
                                    {0x80, "Ry"},
                                    {0x100, "Rz"},
                                    {0x2000, "segment_length"},
                                    {0x8, "Energy"},
                                    {0x10, "CollisionType"},
                                    {0x4000, "triangle"},
                                    {0x8000, "currentNode"},
                                    {0x20, "Region_ID"},
                                    {0x200, "mfp_total"},
                                    {0x400, "mfp_elastic"},
                                    {0x800, "mfp_ionisation"},
                                    {0x1000, "mfp_plasmon"}};

// Indexed by the collision type's value, which is written only when it lies in 0..3.
constexpr const char* kCollisionTypeTexts[] = {"Atom", "Region", "Node", "Recalc"};

// Scan-point bits 0x100 to 0x1000, the five result values; any of them adds the results heading
// and closing dashes.
constexpr uint32_t kScanPointResultBits = 0x1F00;
// The trajectory bits that produce type lines: 0x1, 0x2, 0x4, 0x80, 0x100 and 0x200.
constexpr uint32_t kTrajectoryTypeBits = 0x387;
constexpr uint32_t kTrajectoryAll = 0x200;

// Only the low 16 bits of each word count, as they are the ones combined into the element mask.
bool anyElementBits(const TextExportOptions& options) {
  return (options.elements & 0xFFFF) != 0 || (options.elementsExtra & 0xFFFF) != 0;
}

// The count is an integer but has always been written as a floating-point value.
template <class T>
double asDouble(T value) {
  return static_cast<double>(value);
}

// mask is options.scanPoint. mayRefresh must be true only when the caller holds the point's mutex,
// because the refreshing accessors may recount.
void writeScanPointValues(std::ostream& out, scan_point& point, int n, const uint32_t mask, bool mayRefresh) {
  quotedLine(out, kLineEquals);
  valueLine(out, "Scan Point", n);
  quotedLine(out, kLineEquals);
  if (mask & 0x1) valueLine(out, "X", point.position[0]);
  if (mask & 0x2) valueLine(out, "Y", point.position[1]);
  if (mask & 0x8) valueLine(out, "Initial Energy", point.energy);
  if (mask & 0x20) valueLine(out, "RkoMax", point.depthExtent);
  // Dashes end the position block whenever any bit of the low byte is set.
  if (mask & 0xFF) quotedLine(out, kLineDashes);
  if (mask & kScanPointResultBits) {
    labelLine(out, "Scan Point " + std::to_string(n) + " Results : ");
    out << '\n';
  }
  const scan_point_results& results = point.results;
  if (mask & 0x100) valueLine(out, "BackScattering Coefficient", results.backscatteredCoefficient);
  if (mask & 0x200) valueLine(out, "Secondary Electron Coefficient", results.secondaryYield);
  // Bit 0x400 also selects "nb transmitted" below, and 0x800 also selects "nb transmitted sensor",
  // so each adds two lines.
  if (mask & 0x400) valueLine(out, "nb backscattered", asDouble(results.backscatteredCount));
  if (mask & 0x800) valueLine(out, "nb backscattered sensor", results.sensorSignal);
  if (mask & 0x1000) valueLine(out, "nb secondary", asDouble(results.secondaryCount));
  // The updating accessors recount the dark-field detector first when its window
  // changed since the run; only with the point's own mutex held.
  if (mask & 0x400)
    valueLine(out, "nb transmitted",
              mayRefresh ? point.transmittedCount() : asDouble(results.adfDetector.transmittedCount));
  if (mask & 0x800)
    valueLine(out, "nb transmitted sensor",
              mayRefresh ? point.detectedCount() : asDouble(results.adfDetector.detectedCount));
  if (mask & kScanPointResultBits) {
    quotedLine(out, kLineDashes);
    out << '\n';
  }
}

}  // namespace

// No bit in the low byte means no table and success. An object's describeValues returns an empty
// string when it succeeds; any other text becomes an ErrorGeneric with that text.
quivex_error writeSampleInfoText(std::ostream& out, const quivex_sample& sample, const TextExportOptions& options) {
  if ((options.sampleObjects & 0xFF) == 0) return quivex_error();
  return writeTable(out, "Sample Info : ", kSampleRows, options.sampleObjects, sample.objects,
                    [&out](const auto& entry, uint32_t bit) {
                      const std::string detail = entry.second->describeValues(out, bit);
                      return detail.empty() ? quivex_error() : quivex_error(ErrorGeneric, detail);
                    });
}

quivex_error writeRegionsInfoText(std::ostream& out, const quivex_sample& sample, const TextExportOptions& options) {
  if ((options.regions & 0xFFFF) == 0) return quivex_error();
  return writeTable(out, "Regions Info : ", kRegionRows, options.regions, sample.regions,
                    [&out](const auto& entry, uint32_t bit) { return entry.second->describe(out, bit); });
}

// Each record is stamped before the duplicate check, so a record shared by two regions keeps the
// name and id of the last region visited. The std::find makes the search quadratic in the number
// of records.
std::vector<ElementData*> collectSampleElements(quivex_sample& sample) {
  std::vector<ElementData*> elements;
  for (auto& entry : sample.regions) {
    Region_Info& region = *entry.second;
    for (ElementPtr& element : region.elements) {
      if (!element) continue;
      element->regionName = region.name;
      element->regionId = region.regionId;
      if (std::find(elements.begin(), elements.end(), element.get()) == elements.end())
        elements.push_back(element.get());
    }
  }
  return elements;
}

quivex_error writeElementsInfoText(std::ostream& out, quivex_sample& sample, const TextExportOptions& options) {
  // Collection, and its stamping, happens even when no element bit is set.
  const std::vector<ElementData*> elements = collectSampleElements(sample);
  if (!anyElementBits(options)) return quivex_error();
  const uint32_t mask = (options.elements & 0xFFFF) | ((options.elementsExtra & 0xFFFF) << kExtra);
  // A row's combined bit is split back into its two words for describe: the low 16 bits for
  // elements and the shifted part for elementsExtra.
  return writeTable(
      out, "Element Info : ", kElementRows, mask, elements,
      [&out](const ElementData* element, uint32_t bit) { return element->describe(bit & 0xFFFF, out, bit >> kExtra); });
}

quivex_error writeCollisionLine(std::ostream& out, const TextExportOptions& options,
                                const trajectory_collision& collision, const double direction[3]) {
  // Each selected value is followed by a tab, so a line ends with a tab before its newline.
  const uint32_t mask = options.collisions;
  if (mask & 0x1) out << collision.x << kTab;
  if (mask & 0x2) out << collision.y << kTab;
  if (mask & 0x4) out << collision.z << kTab;
  if (mask & 0x40) out << direction[0] << kTab;
  if (mask & 0x80) out << direction[1] << kTab;
  if (mask & 0x100) out << direction[2] << kTab;
  if (mask & 0x2000) out << collision.segmentLength << kTab;
  if (mask & 0x8) {
    const std::streamsize precision = out.precision(kCollisionEnergyDigits);
    out << collision.energy << kTab;
    out.precision(precision);
  }
  // An unknown type still gets its tab, leaving an empty cell so later columns keep their place.
  if (mask & 0x10) {
    const int32_t kind = static_cast<int32_t>(collision.type);
    if (kind >= 0 && kind <= 3) out << kCollisionTypeTexts[kind];
    out << kTab;
  }
  // Points outside every region refer to the vacuum record (id -1).
  if (mask & 0x20) out << (collision.region ? collision.region->regionId : -1) << kTab;
  out << '\n';
  return quivex_error();
}

quivex_error writeCollisionsText(std::ostream& out, const TextExportOptions& options,
                                 const electron_trajectory& trajectory) {
  // The header is built apart from the lines and written only if some collision line follows.
  std::ostringstream header;
  if (options.collisions != 0) {
    labelLine(header, "Collisions");
    header << '\n';
    for (const Row& label : kCollisionLabels)
      if (options.collisions & label.bit) header << kQuote << label.label << kQuote << kTab;
    header << '\n';
  }

  std::ostringstream lines;
  quivex_error result;
  double direction[3] = {0.0, 0.0, 0.0};
  const std::vector<trajectory_collision*>& collisions = trajectory.collisions;
  // The direction is updated for every collision, including those filtered out below, so skipping
  // one does not change the next. For points (0,0,0), (0,0,0), (3,4,0): the first keeps (0,0,0),
  // the second gets (0.6,0.8,0), and the last keeps that.
  for (std::size_t i = 0; i < collisions.size(); ++i) {
    const trajectory_collision& c = *collisions[i];
    // Direction of the step to the next point that lies elsewhere; a repeated point
    // and the last one keep the direction they had.
    if (i + 1 < collisions.size()) {
      const trajectory_collision& next = *collisions[i + 1];
      const double v[3] = {next.x - c.x, next.y - c.y, next.z - c.z};
      if (v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0) {
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; ++k) direction[k] = v[k] / length;
      }
    }
    const int32_t kind = static_cast<int32_t>(c.type);
    // options.collisionTypes has one bit per type value, so a Region collision (1) is written only
    // when bit 0x2 is set.
    if (kind < 0 || kind > 3 || !(options.collisionTypes & (1u << kind))) continue;
    result = writeCollisionLine(lines, options, c, direction);
    if (result.code != ErrorNone) return result;
  }
  // When no line was written, nothing at all is written, not even the header.
  if (!lines.str().empty()) out << header.str() << lines.str();
  return result;
}

quivex_error writeTrajectoryText(std::ostream& out, const TextExportOptions& options,
                                 const electron_trajectory& trajectory) {
  const uint32_t mask = options.trajectories;
  const int32_t flags = trajectory.flags;
  std::ostringstream header;
  // The "Type : " label is written when any type bit is chosen, even if no type line follows.
  if (mask & kTrajectoryTypeBits) labelLine(header, "Type : ");
  auto typeLine = [&header](const char* text) { header << kTab << text << '\n'; };
  if ((mask & 0x1) && (flags & TrajectoryBackscattered)) typeLine("Backscattered");
  if ((mask & 0x80) && (flags & TrajectorySecondary)) typeLine("Secondary Electron");
  if ((mask & 0x2) && (flags & TrajectoryTransmitted)) typeLine("Transmitted");
  if ((mask & 0x4) && (flags & TrajectoryDetected)) typeLine("Detected");
  // Both flags are needed for this line, so such a trajectory may also get separate Backscattered
  // and Secondary Electron lines above.
  if ((mask & 0x100) && (flags & TrajectorySecondary) && (flags & TrajectoryBackscattered))
    typeLine("Backscattered Secondary Electron");
  // The "Non specific" bit gives exactly one line: the first flag that matches, in this order, or
  // Simple when none does.
  if (mask & kTrajectoryAll) {
    if (flags & TrajectoryBackscattered)
      typeLine("Backscattered");
    else if (flags & TrajectorySecondary)
      typeLine("Secondary Electron");
    else if (flags & TrajectoryTransmitted)
      typeLine("Transmitted");
    else if (flags & TrajectoryDetected)
      typeLine("Detected");
    else
      typeLine("Simple");
  }
  if (mask & 0x8) valueLine(header, "NbCollisions", trajectory.collisions.size());
  if (mask & 0x10) valueLine(header, "Zmax", maxOverNonEmptyEntries(trajectory));
  if (mask & 0x20) valueLine(header, "Display", flags & TrajectoryDisplayed);
  if (mask & 0x40) valueLine(header, "order", trajectory.order);
  // A blank line separates the header from the collisions whenever any trajectory bit is set.
  if (mask != 0) header << '\n';

  // With no collision column, a trajectory selected by "Non specific" still gives
  // one bare line per collision, as it always has.
  const int32_t ended = TrajectoryBackscattered | TrajectoryTransmitted | TrajectoryDetected | TrajectorySecondary;
  std::ostringstream collisions;
  quivex_error result;
  // Collisions are written for a trajectory that ended in one of the four ways when collision
  // columns are chosen, or for one inside the box when "Non specific" is chosen.
  if ((options.collisions != 0 && (flags & ended)) || ((mask & kTrajectoryAll) && (flags & TrajectoryInsideBox)))
    result = writeCollisionsText(collisions, options, trajectory);
  // The header is dropped along with everything else when no collision produced text.
  if (!collisions.str().empty()) out << header.str() << collisions.str();
  return result;
}

// Returns at once when neither trajectories nor collisions are selected. Otherwise, it stops at
// the first error after writing whatever that trajectory produced.
quivex_error exportTrajectoryAsText(std::ostream& out, const TextExportOptions& options,
                                    const std::vector<electron_trajectory*>& trajectories) {
  quivex_error result;
  if (options.trajectories == 0 && options.collisions == 0) return result;
  int t = 0;
  for (const electron_trajectory* trajectory : trajectories) {
    std::ostringstream text;
    // Matching out's precision makes values in the buffered text look the same as values written
    // to out directly.
    text.precision(out.precision());
    result = writeTrajectoryText(text, options, *trajectory);
    if (!text.str().empty()) {
      quotedLine(out, kLineDashes);
      valueLine(out, "Trajectory", t);
      out << '\n' << text.str();
    }
    if (result.code != ErrorNone) return result;
    ++t;
  }
  return result;
}

quivex_error exportResultsAsText(simulation_& simulation, const TextExportOptions& options, std::ostream& out,
                                 const OptionsRuntime& runtime) {
  simulation_data& record = simulation.data();
  quotedLine(out, kLineEquals);
  labelLine(out, std::string(kExportApplicationName) + " " + kExportApplicationVersion);
  quotedLine(out, kLineEquals);

  quivex_sample& sample = record.inForceSample();
  quivex_error result;
  // The tables run in order, and each later one runs only while no earlier one has failed.
  if ((options.sampleObjects & 0xFF) != 0) result = writeSampleInfoText(out, sample, options);
  if (result.code == ErrorNone && (options.regions & 0xFFFF) != 0) result = writeRegionsInfoText(out, sample, options);
  if (result.code == ErrorNone && anyElementBits(options)) result = writeElementsInfoText(out, sample, options);
  if (result.code != ErrorNone) return result;

  quotedLine(out, kLineEquals);
  valueLine(out, "initial energy", record.beamEnergy);
  quotedLine(out, kLineDashes);

  // Trajectory blocks need something selected and a keeping mode other than KeepNone; otherwise
  // only the scan-point values are written.
  const bool trajectoryBlocks =
      (options.trajectories != 0 || options.collisions != 0) && runtime.keepTrajectoriesMode != KeepNone;
  int n = 0;
  simulation.forEachScanPoint([&](scan_point& point) {
    // forEachScanPoint cannot be stopped, so after an error the remaining points are passed over
    // here.
    if (result.code != ErrorNone) return;
    // A paused worker sleeps holding its point's mutex: waiting for it would hang
    // until a resume nobody can click, so a busy point is written as it stands.
    std::unique_lock<std::recursive_mutex> own(point.mutex, std::try_to_lock);
    // The sleeping worker reads the state under the record's mutex after its last
    // write to the point; reading it here too makes those writes visible.
    if (!own.owns_lock()) simulation.getState();
    // Dark-field counts are refreshed only while the lock is owned; otherwise the stored counts
    // are written.
    if (options.scanPoint != 0) writeScanPointValues(out, point, n, options.scanPoint, own.owns_lock());
    if (trajectoryBlocks) {
      quotedLine(out, kLineHashes);
      out << kQuote << "Scan Point" << kQuote << kTab << n << kTab << kQuote << " Trajectories : " << kQuote << '\n';
      quotedLine(out, kLineHashes);
      // A failing trajectory ends the export without the closing line of hashes.
      result = exportTrajectoryAsText(out, options, point.keptTrajectories);
      if (result.code != ErrorNone) return;
      quotedLine(out, kLineHashes);
    }
    ++n;
  });
  return result;
}
