/*
 * Tests how quivex_simulator_rw reads and writes simulation files: results (.qvx), settings
 * (.sim), options (.cop) and sample (.sam) files, with their header, version frames and stored
 * extension tag. Most tests save simulations built by the simfile helpers through a
 * CountingFactory into a TempDir, reopen them, compare fields, and check that a second save gives
 * the same bytes. Files built by hand with BlockBuilder and the oldfiles helpers cover older
 * layouts. Cut, patched or oversized files check that a failed open throws an error naming the
 * file, adds nothing to the caller's list and leaves the factory's live count unchanged. The save
 * tests check that a refused or failed save keeps the existing target and leaves no temporary file
 * beside it.
 */
#include "Simulation/quivex_simulator_rw.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "Options/simulation_options_rw.h"
#include "Results/RuntimeStateBlock.h"
#include "Simulation/ScanPointBlock.h"
#include "Simulation/OlderSimulationFiles.h"
#include "Simulation/SimulationFileTestSupport.h"
#include "Base/StreamUtils.h"
#include "support/BlockBuilder.h"
#include "support/CapturedLog.h"
#include "support/ErrorCode.h"
#include "support/FolderEntries.h"
#include "support/MemoryCeiling.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

// Runs during static initialisation, so useTestProgramDirectory has been called before any test
// body runs.
static const std::string& kProgramDir = useTestProgramDirectory();

using simfile::CountingFactory;
using namespace oldfiles;

// Owns the simulations a test opened.
struct Opened {
  // Holds the factory by reference, so the factory must outlive this object. In every test it is
  // declared after its factory and so is destroyed first.
  explicit Opened(SimulationFactory& factory) : factory(factory) {}
  ~Opened() {
    // Each simulation that open appended to the list goes back to the factory that made it, which
    // lets tests compare factory.live at the end.
    for (simulation_* s : list) factory.deleteSimulation(s);
  }
  SimulationFactory& factory;
  std::vector<simulation_*> list;
};

// Saves through a fresh quivex_simulator_rw bound to factory and returns the bytes written, so a
// test can compare two saves or inspect offsets. Errors thrown by save propagate to the caller.
std::string saved(SimulationFactory& factory, const std::vector<simulation_*>& simulations, const std::string& path,
                  const std::string& extension) {
  quivex_simulator_rw(factory).save(simulations, path, extension);
  return readWholeFile(path);
}

// Byte-identical, or the first offset where the two differ.
::testing::AssertionResult sameBytes(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  // When one string is a prefix of the other, the loop stops at the shorter size, and that size is
  // reported as the first difference.
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", first difference at byte "
                                       << at;
}

// The error f throws; code 0 when it throws none.
template <class F>
quivex_error thrownBy(F&& f) {
  // Only quivex_error is caught; any other exception escapes to the test. Callers compare the
  // returned code with ErrorNone or pass the error to getErrorMessage.
  try {
    f();
  } catch (const quivex_error& e) {
    return e;
  }
  return quivex_error();
}

// Gives the bytes writeTag produces for text, so that offsets in saved files follow from the real
// tag size. The tests rely on a 20-byte result for both "ext=" and "%SAVE_HEADER%".
std::string tagBytes(const std::string& text) {
  std::ostringstream out;
  writeTag(out, text);
  return out.str();
}

// Gives one int32 as writeInt32 stores it. It is used both to build expected frames and to patch
// counts inside saved files.
std::string int32Bytes(int32_t value) {
  std::ostringstream out;
  writeInt32(out, value);
  return out.str();
}

// ------------------------------------------------------------ round trips

TEST(SimulationFile, ResultsFileRoundTripsByteForByteWithItsFrame) {
  TempDir dir;
  CountingFactory factory;
  simulation_* source = simfile::richSimulation(factory);
  // save gets ".qvx" here and "qvx" for the second save further down; both spellings must produce
  // the same bytes.
  const std::string path = dir.file("a.qvx");
  const std::string first = saved(factory, {source}, path, ".qvx");
  // A successful save records the target path on the simulation.
  EXPECT_EQ(source->getFileName(), path);

  // "ext=" and its three bytes, the header, version, count and the record version;
  // the sample block follows at once.
  const std::string frame = tagBytes("ext=") + "qvx" + tagBytes("%SAVE_HEADER%") + int32Bytes(kCurrentFileVersion) +
                            int32Bytes(1) + int32Bytes(kCurrentFileVersion);
  // Worked size: 20 for the ext= tag, 3 for "qvx", 20 for the header tag, then three int32 values
  // of 4 bytes each: 20 + 3 + 20 + 12 = 55.
  ASSERT_EQ(frame.size(), 55u);
  EXPECT_EQ(first.substr(0, 55), frame);
  // Pins the raw bytes of the ext= frame, so a change to writeTag's encoding is caught even though
  // tagBytes would change along with it.
  EXPECT_EQ(std::memcmp(first.data(), "\x10\x00\x00\x00" "ext=%%%%%%%%%%%\0qvx", 23), 0);
  // Skips the four bytes that come before a tag's text and finds the sample block's tag directly
  // after the 55-byte frame.
  EXPECT_EQ(first.substr(55 + 4, 15), "*QUIVEXSAMPLE%%");

  Opened opened(factory);
  // open appends to the list it is given rather than replacing it; the Opened object deletes
  // whatever it gains.
  quivex_simulator_rw(factory).open(path, ".qvx", opened.list);
  ASSERT_EQ(opened.list.size(), 1u);
  simulation_* back = opened.list[0];
  EXPECT_EQ(back->getState(), SimulationFinished);
  EXPECT_EQ(back->getFileName(), path);
  EXPECT_EQ(back->scanPointCount(), 2u);
  EXPECT_EQ(back->data().getScanPointCount(), 2);
  EXPECT_EQ(back->data().maximumElectronRange, 812.5);
  // The callback runs once for each scan point of the reopened simulation.
  back->forEachScanPoint([&](scan_point& point) {
    EXPECT_TRUE(point.hasResults);
    ASSERT_EQ(point.keptTrajectories.size(), 2u);
    // Trajectories point into the record's own sample and its vacuum record.
    EXPECT_EQ(point.keptTrajectories[0]->collisions[0]->region, simulation_data::vacuum());
    // Collision regions must point to objects owned by the reopened simulation. The first
    // collision resolves to the shared vacuum record; the second resolves to the region that the
    // in-force sample finds by id, compared by address.
    const Region_Info* region = point.keptTrajectories[0]->collisions[1]->region;
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(back->data().inForceSample().findRegion(region->regionId), region);
    EXPECT_TRUE(point.results.diffusedEnergyMatrix);
  });

  // A second save of the reopened simulation under another name must reproduce the first file
  // exactly, which shows that reading lost nothing that save writes.
  EXPECT_TRUE(sameBytes(saved(factory, {back}, dir.file("b.qvx"), "qvx"), first));
  // source is not held by an Opened object, so it is returned to the factory by hand.
  factory.deleteSimulation(source);
}

// A run stopped part way, or whose failed points were never calculated, is saved
// with its points in the state the run left them and reopens as stopped.
TEST(SimulationFile, AnUnfinishedRunReopensStoppedWithItsDoneCount) {
  TempDir dir;
  CountingFactory factory;
  simulation_* source = simfile::richSimulation(factory, 4);
  // Point 1 never started, point 3 failed half way.
  const std::vector<int32_t> states{ScanPointDone, ScanPointNew, ScanPointDone, ScanPointRunning};
  // States are assigned in visiting order, so states[n] belongs to the n-th point the callback
  // sees.
  size_t n = 0;
  source->forEachScanPoint([&](scan_point& point) { point.state = states[n++]; });
  // A done count of 2 matches the two ScanPointDone entries; the reopened data must report the
  // same count.
  source->data().setScanPointsDone(2);
  // The reopened simulation is expected to come back in this state, not as finished.
  source->setState(SimulationStopRequested);
  const std::string path = dir.file("stopped.qvx");
  const std::string first = saved(factory, {source}, path, "qvx");

  Opened opened(factory);
  quivex_simulator_rw(factory).open(path, "qvx", opened.list);
  ASSERT_EQ(opened.list.size(), 1u);
  simulation_* back = opened.list[0];
  EXPECT_EQ(back->getState(), SimulationStopRequested);
  EXPECT_EQ(back->data().getScanPointCount(), 4);
  EXPECT_EQ(back->data().getScanPointsDone(), 2);
  std::vector<int32_t> read;
  back->forEachScanPoint([&](scan_point& point) { read.push_back(point.state); });
  // Point states come back unchanged and in the same order, including ScanPointNew and
  // ScanPointRunning.
  EXPECT_EQ(read, states);
  // Saved again, it is the same file.
  EXPECT_TRUE(sameBytes(saved(factory, {back}, dir.file("again.qvx"), "qvx"), first));
  factory.deleteSimulation(source);
}

TEST(SimulationFile, SimulationsFileRoundTripsAndLoadsNotStarted) {
  TempDir dir;
  CountingFactory factory;
  // The second argument becomes the first coordinate of the first defined position, as checked
  // below for b with 50.0.
  simulation_* a = simfile::definedSimulation(factory, 0.0);
  simulation_* b = simfile::definedSimulation(factory, 50.0);
  // Only b's defined options change, which shows that each record keeps its own options.
  b->data().definedOptions().microscope.beamEnergy = 7.5;
  const std::string path = dir.file("two.sim");
  const std::string first = saved(factory, {a, b}, path, "sim");
  // The three extension bytes follow the 20-byte ext= tag.
  EXPECT_EQ(first.substr(20, 3), "sim");
  // Offset 23 + 20 + 4 = 47 skips the ext frame, the header tag and the version, and lands on the
  // simulation count, here 2.
  EXPECT_EQ(first.substr(23 + 20 + 4, 4), int32Bytes(2));

  Opened opened(factory);
  quivex_simulator_rw(factory).open(path, "sim", opened.list);
  ASSERT_EQ(opened.list.size(), 2u);
  for (simulation_* s : opened.list) {
    // A .sim file holds no run: each simulation reopens not started, with no scan points, and its
    // in-force positions equal the defined ones.
    EXPECT_EQ(s->getState(), SimulationNotStarted);
    EXPECT_EQ(s->scanPointCount(), 0u);
    EXPECT_EQ(s->data().inForcePositions, s->data().definedPositions);
  }
  EXPECT_EQ(opened.list[1]->data().definedPositions[0][0], 50.0);
  // The beam energy set in b's defined options is read back as in force, in line with the in-force
  // copies being taken from the defined ones.
  EXPECT_EQ(opened.list[1]->data().inForceOptions().microscope.beamEnergy, 7.5);
  // Saving the whole reopened list, this time with ".sim", reproduces the file.
  EXPECT_TRUE(sameBytes(saved(factory, opened.list, dir.file("again.sim"), ".sim"), first));
  factory.deleteSimulation(a);
  factory.deleteSimulation(b);
}

TEST(SimulationFile, OptionsAndSampleFilesRoundTrip) {
  TempDir dir;
  CountingFactory factory;
  simulation_* source = simfile::definedSimulation(factory);
  quivex_simulator_rw rw(factory);

  // ".cop" through save carries "ext="; the options file of saveOptionsFile does not.
  const std::string cop = saved(factory, {source}, dir.file("o.cop"), "cop");
  // A save given an extension writes the 23-byte ext frame first.
  EXPECT_EQ(cop.substr(0, 23), tagBytes("ext=") + "cop");
  simulation_options options;
  rw.loadOptionsFile(dir.file("o.cop"), options);
  EXPECT_EQ(options.distributions.backscatteredAngle.divisions, 5);
  // A fresh simulation that holds only the loaded options saves to the same bytes, so source's
  // sample and positions do not reach a .cop file.
  simulation_* copy = factory.newSimulation();
  copy->data().definedOptions() = options;
  EXPECT_TRUE(sameBytes(saved(factory, {copy}, dir.file("o2.cop"), ".cop"), cop));
  // saveOptionsFile writes the same content without the ext frame.
  rw.saveOptionsFile(dir.file("plain.cop"), options);
  const std::string plain = readWholeFile(dir.file("plain.cop"));
  EXPECT_EQ(plain.substr(0, 20), tagBytes("%SAVE_HEADER%"));
  // The plain options file starts straight with the header tag and equals the tagged file from
  // byte 23 on.
  EXPECT_EQ(plain, cop.substr(23));

  const std::string sam = saved(factory, {source}, dir.file("s.sam"), "sam");
  quivex_sample sample;
  rw.loadSampleFile(dir.file("s.sam"), sample);
  // The four objects come from the sample that definedSimulation builds.
  EXPECT_EQ(sample.objects.size(), 4u);
  copy->data().definedSample() = sample;
  // As with the options, the sample alone decides the bytes of a .sam save.
  EXPECT_TRUE(sameBytes(saved(factory, {copy}, dir.file("s2.sam"), ".sam"), sam));
  rw.saveSampleFile(dir.file("plain.sam"), sample);
  EXPECT_EQ(readWholeFile(dir.file("plain.sam")), sam.substr(23));
  // Any simulation file whose first record holds the block loads.
  rw.loadSampleFile(dir.file("plain.sam"), sample);

  // Both remaining simulations are returned. A live count of zero then also shows that any
  // temporary simulations used by the .cop and .sam saves and loads were given back.
  factory.deleteSimulation(copy);
  factory.deleteSimulation(source);
  EXPECT_EQ(factory.live, 0);
}

TEST(SimulationFile, SwappedPointsRoundTripLikeVectorOnes) {
  TempDir dir;
  // The folder is created before a CountingFactory is pointed at it; simulations from that factory
  // report that they swap their scan points.
  std::filesystem::create_directories(dir.file("swap"));
  CountingFactory vectorFactory;
  simulation_* source = simfile::richSimulation(vectorFactory, 3);
  const std::string first = saved(vectorFactory, {source}, dir.file("v.qvx"), "qvx");
  {
    // The inner scope ends the Opened object and swapFactory before vectorFactory deletes source.
    CountingFactory swapFactory(dir.file("swap"));
    Opened opened(swapFactory);
    quivex_simulator_rw(swapFactory).open(dir.file("v.qvx"), "qvx", opened.list);
    ASSERT_EQ(opened.list.size(), 1u);
    EXPECT_TRUE(opened.list[0]->swapsScanPoints());
    // The bytes saved from swapped points must equal those saved from points held in a vector.
    EXPECT_TRUE(sameBytes(saved(swapFactory, opened.list, dir.file("s.qvx"), "qvx"), first));
  }
  vectorFactory.deleteSimulation(source);
}

TEST(SimulationFile, NeverRunResultsSectionHasTheDerivedSize) {
  TempDir dir;
  CountingFactory factory;
  simulation_* source = simfile::definedSimulation(factory);
  // Makes the in-force copies equal the defined ones, so the .qvx and .sim records carry the same
  // options, sample and positions.
  source->applyDefinedSettings();
  const std::string withResults = saved(factory, {source}, dir.file("n.qvx"), "qvx");
  const std::string without = saved(factory, {source}, dir.file("n.sim"), "sim");
  // Same copies (defined = in force), so the record differs by the results section:
  // int32 1, the 60-byte run state, the 46-byte results block, int32 0.
  ASSERT_EQ(withResults.size(), without.size() + 4 + 60 + 46 + 4);
  const std::string tail = withResults.substr(without.size());
  EXPECT_EQ(tail.substr(0, 4), int32Bytes(1));
  // Each offset skips the four bytes that come before a tag's text: 4 for the int32 1, then 4
  // more. The results tag sits after 4 + 60 = 64 bytes.
  EXPECT_EQ(tail.substr(4 + 4, 15), "*RUNTIMESTATE%%");
  EXPECT_EQ(tail.substr(64 + 4, 15), "*SIMRESULTS%%%%");
  // The closing int32 sits where the scan-point count stands in the hand-built older frames; it is
  // 0 for a simulation that never ran.
  EXPECT_EQ(tail.substr(tail.size() - 4), int32Bytes(0));
  factory.deleteSimulation(source);
}

TEST(SimulationFile, ResultsFilesKeepTheCopiesOfTheRun) {
  TempDir dir;
  CountingFactory factory;
  simulation_* source = simfile::richSimulation(factory);
  // The defined copies change after the run.
  source->data().definedOptions().microscope.beamEnergy = 30.0;
  // The .qvx record keeps the copies the run used: beam energy 15 and two positions, even for the
  // defined positions. The .sim record keeps the changed defined ones: 30 and three positions.
  source->data().definedPositions.push_back({99, 99, 99});
  saved(factory, {source}, dir.file("r.qvx"), "qvx");
  saved(factory, {source}, dir.file("r.sim"), "sim");
  Opened opened(factory);
  quivex_simulator_rw(factory).open(dir.file("r.qvx"), "qvx", opened.list);
  // Both files open into the same list, the .qvx first, which fixes the indexes checked below.
  quivex_simulator_rw(factory).open(dir.file("r.sim"), "sim", opened.list);
  ASSERT_EQ(opened.list.size(), 2u);
  EXPECT_EQ(opened.list[0]->data().inForceOptions().microscope.beamEnergy, 15.0);
  EXPECT_EQ(opened.list[0]->data().definedPositions.size(), 2u);
  EXPECT_EQ(opened.list[1]->data().inForceOptions().microscope.beamEnergy, 30.0);
  EXPECT_EQ(opened.list[1]->data().definedPositions.size(), 3u);
  factory.deleteSimulation(source);
}

// ------------------------------------------------------------ extensions and header

TEST(SimulationFile, TheStoredExtensionDecidesHowAFileOpens) {
  TempDir dir;
  CountingFactory factory;
  simulation_* source = simfile::definedSimulation(factory);
  const std::string bytes = saved(factory, {source}, dir.file("x.sim"), "sim");
  // The same .sim bytes under a .dat name open as a settings file; the stored ext= tag decides the
  // kind, not the file name.
  const std::string dat = dir.write("x.dat", bytes);
  // A copy of a .qvx file opens when the caller gives "qvxbak".
  const std::string backup = dir.write("y.qvxbak", saved(factory, {source}, dir.file("y.qvx"), "qvx"));
  {
    Opened opened(factory);
    quivex_simulator_rw(factory).open(dat, "dat", opened.list);
    ASSERT_EQ(opened.list.size(), 1u);
    EXPECT_EQ(opened.list[0]->getState(), SimulationNotStarted);
    quivex_simulator_rw(factory).open(backup, "qvxbak", opened.list);
    EXPECT_EQ(opened.list.size(), 2u);
  }
  // A sample file is no simulation file, whatever the caller says.
  saved(factory, {source}, dir.file("s.sam"), "sam");
  std::vector<simulation_*> list;
  try {
    // The caller says qvx, but the stored tag says sam, so the open fails with ErrorFileOpen and
    // names the file.
    quivex_simulator_rw(factory).open(dir.file("s.sam"), "qvx", list);
    FAIL() << "a sample file opened";
  } catch (const quivex_error& e) {
    EXPECT_EQ(e.code, ErrorFileOpen);
    EXPECT_EQ(getErrorMessage(e),
              "Impossible to open the requested file.\nwith filename = \"" + dir.file("s.sam") + "\"");
  }
  // Without a tag the caller's extension counts, matched exactly.
  const std::string untagged = dir.write("u.bin", bytes.substr(23));
  // With no stored tag, "SIM" is refused while ".sim" below is accepted: case matters, but the
  // leading dot may be present.
  EXPECT_EQ(errorCode([&] { quivex_simulator_rw(factory).open(untagged, "SIM", list); }), ErrorFileOpen);
  {
    Opened opened(factory);
    quivex_simulator_rw(factory).open(untagged, ".sim", opened.list);
    EXPECT_EQ(opened.list.size(), 1u);
  }
  // None of the failed opens added anything to list.
  EXPECT_TRUE(list.empty());
  factory.deleteSimulation(source);
  EXPECT_EQ(factory.live, 0);
}

TEST(SimulationFile, TheHeaderMustEndWithinTheFirst1024Bytes) {
  TempDir dir;
  CountingFactory factory;
  // The version, then a simulation count of 0, so a file that passes the header check opens to
  // nothing.
  const std::string body = int32Bytes(kCurrentFileVersion) + int32Bytes(0);
  // The header's NUL is byte 1024 (ending within the limit) or byte 1025.
  const std::string header = tagBytes("%SAVE_HEADER%");
  // 1024 − 20 = 1004 filler bytes put the header's last byte at byte 1024. The next file uses
  // 1005, which pushes it to byte 1025.
  const std::string within = dir.write("in.sim", std::string(1024 - header.size(), 'x') + header + body);
  const std::string beyond = dir.write("out.sim", std::string(1025 - header.size(), 'x') + header + body);
  // Captures the log, so that the two version lines at level 3 and the error line at level 1 can
  // be counted.
  CapturedLog log(3);
  std::vector<simulation_*> list;
  // A header within the limit and a count of zero open without error and add no simulation.
  quivex_simulator_rw(factory).open(within, "sim", list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(log.find(3, "Quivex file version of open file: 30300004").size(), 1u);
  EXPECT_EQ(log.find(3, "Current Quivex file version (program): 30300004").size(), 1u);
  // The header that ends at byte 1025 is not found, and the open fails with ErrorFileVersion.
  EXPECT_EQ(errorCode([&] { quivex_simulator_rw(factory).open(beyond, "sim", list); }), ErrorFileVersion);
  EXPECT_EQ(log.find(1, "Unknown quivex file version, cannot open file.").size(), 1u);
  // What holds no header is no simulation file, whatever its size: only its head is
  // read. Two gigabytes of zeros (a sparse file) are refused at once.
  const std::string zeros = dir.write("zeros.sim", "");
  // Extends the empty file to 2 << 30 = 2147483648 bytes. The test expects the same prompt refusal
  // as for a short file without a header.
  std::filesystem::resize_file(zeros, std::uintmax_t(2) << 30);
  const struct {
    std::string path;
    std::string why;
  } none[] = {
      {beyond, "no simulation file header in its first 1024 bytes"},
      {dir.write("text.sim", "just text, no header at all\n"), "no simulation file header in its first 1024 bytes"},
      {dir.write("empty.sim", ""), "it is empty"},
      {zeros, "no simulation file header in its first 1024 bytes"},
  };
  // Each case is tried as both .sim and .qvx and through loadSampleFile, and every path must give
  // the same message.
  for (const auto& c : none) {
    for (const char* kind : {"sim", "qvx"}) {
      const quivex_error error = thrownBy([&] { quivex_simulator_rw(factory).open(c.path, kind, list); });
      EXPECT_EQ(error.code, ErrorFileVersion);
      EXPECT_EQ(getErrorMessage(error), "The file \"" + c.path + "\" is not a simulation file (" + c.why + ").");
    }
    quivex_sample sample;
    EXPECT_EQ(getErrorMessage(thrownBy([&] { quivex_simulator_rw(factory).loadSampleFile(c.path, sample); })),
              "The file \"" + c.path + "\" is not a simulation file (" + c.why + ").");
  }
  EXPECT_EQ(factory.live, 0);
}

// ------------------------------------------------------------ older files

TEST(SimulationFile, OlderFramesByVersion) {
  TempDir dir;
  CountingFactory factory;
  const simulation_options options = simfile::richOptions();
  const ScanPosition p0{3, 4, 0}, p1{-3, 1, 0};

  // 30107001: no simulation count, positions as whole scan-point blocks.
  {
    BlockBuilder b;
    // The version appears twice with no simulation count between, as the comment above describes
    // for this version.
    b.tag("%SAVE_HEADER%").i32(30107001).i32(30107001).raw(sampleBlock()).raw(optionsBlock(options));
    // Two defined positions, each stored as a whole scan-point block; they must come back as
    // definedPositions and also as the in-force positions.
    b.i32(2).raw(plainPointBlock(p0, 30300004)).raw(plainPointBlock(p1, 30300004));
    // A results flag of 1, the run state, the results block, then one stored scan point.
    b.i32(1).raw(runState()).raw(depositTotalResults()).i32(1).raw(plainPointBlock(p1, 30300004));
    Opened opened(factory);
    quivex_simulator_rw(factory).open(dir.write("a.qvx", b.bytes()), "qvx", opened.list);
    ASSERT_EQ(opened.list.size(), 1u);
    simulation_data& data = opened.list[0]->data();
    EXPECT_EQ(data.definedPositions, (ScanPositions{p0, p1}));
    EXPECT_EQ(data.inForcePositions, data.definedPositions);
    EXPECT_EQ(data.beamEnergy, 12.0);
    EXPECT_EQ(opened.list[0]->scanPointCount(), 1u);
    // The only stored point is done, so the run reopens finished.
    EXPECT_EQ(opened.list[0]->getState(), SimulationFinished);
  }
  // The same frame of a run stopped after its first point: its second never started.
  {
    BlockBuilder b;
    b.tag("%SAVE_HEADER%").i32(30107001).i32(30107001).raw(sampleBlock()).raw(optionsBlock(options));
    b.i32(2).raw(plainPointBlock(p0, 30300004)).raw(plainPointBlock(p1, 30300004));
    // Two stored points follow this time, and the second is left as ScanPointNew.
    b.i32(1).raw(runState()).raw(depositTotalResults()).i32(2);
    b.raw(plainPointBlock(p0, 30300004)).raw(plainPointBlock(p1, 30300004, ScanPointNew));
    Opened opened(factory);
    quivex_simulator_rw(factory).open(dir.write("stopped.qvx", b.bytes()), "qvx", opened.list);
    ASSERT_EQ(opened.list.size(), 1u);
    // A point that never started makes the run reopen stopped, with a done count of 1 out of 2.
    EXPECT_EQ(opened.list[0]->getState(), SimulationStopRequested);
    EXPECT_EQ(opened.list[0]->data().getScanPointCount(), 2);
    EXPECT_EQ(opened.list[0]->data().getScanPointsDone(), 1);
  }
  // 30104059: "Sim"+i, "scanPtCount", "ScanPt"+j, and a results block after each point.
  auto tagged = [&](int32_t version, bool tags) { return taggedEntriesFile(version, tags, options, p0, p1); };
  {
    Opened opened(factory);
    quivex_simulator_rw(factory).open(dir.write("b.qvx", tagged(30104059, true)), "qvx", opened.list);
    ASSERT_EQ(opened.list.size(), 2u);
    std::vector<double> coefficients;
    opened.list[1]->forEachScanPoint(
        [&](scan_point& point) { coefficients.push_back(point.results.backscatteredCoefficient); });
    // These coefficients are the ones taggedEntriesFile stores for the second simulation's points.
    EXPECT_EQ(coefficients, (std::vector<double>{0.5, 1.5}));
    // Without the tags that version cannot be read.
    EXPECT_EQ(errorCode([&] {
                // The failed open must leave the two simulations already in opened.list as they
                // were.
                quivex_simulator_rw(factory).open(dir.write("c.qvx", tagged(30104059, false)), "qvx", opened.list);
              }),
              ErrorInvalidStream);
    EXPECT_EQ(opened.list.size(), 2u);
  }
  {
    Opened opened(factory);
    // From version 30104060 on, the same content reads without the tags.
    quivex_simulator_rw(factory).open(dir.write("d.qvx", tagged(30104060, false)), "qvx", opened.list);
    ASSERT_EQ(opened.list.size(), 2u);
    opened.list[0]->forEachScanPoint(
        [&](scan_point& point) { EXPECT_EQ(point.results.backscatteredCoefficient, 0.25); });
  }
  // K = 0: the template goes and no simulation comes.
  {
    BlockBuilder b;
    // The version, a count of 1, the record version, then the sample and the options.
    b.tag("%SAVE_HEADER%").i32(30300004).i32(1).i32(30300004).raw(sampleBlock()).raw(optionsBlock(options));
    // With a position count of K = 0, the simulation made from the template is returned, as the
    // live count of zero at the end shows.
    b.i32(0).i32(0);
    std::vector<simulation_*> list;
    quivex_simulator_rw(factory).open(dir.write("e.qvx", b.bytes()), "qvx", list);
    EXPECT_TRUE(list.empty());
  }
  EXPECT_EQ(factory.live, 0);
}

TEST(SimulationFile, OldestFramesNameTheirVersionInTheHeader) {
  TempDir dir;
  CountingFactory factory;
  simulation_options options = simfile::richOptions();
  // Advanced beam settings are switched on with a z plane of 7, which is the value that must
  // replace the stored z.
  options.microscope.advancedBeamSettings = 1;
  options.microscope.zPlanePosition = 7.0;
  auto file = [&](bool withTraj1) { return oldestFile(options, withTraj1); };
  {
    Opened opened(factory);
    quivex_simulator_rw(factory).open(dir.write("old.qvx", file(true)), "qvx", opened.list);
    ASSERT_EQ(opened.list.size(), 1u);
    // The stored z (12) gives way to the focal point of the advanced beam settings.
    EXPECT_EQ(opened.list[0]->data().definedPositions, (ScanPositions{{5, 2, 7}}));
    opened.list[0]->forEachScanPoint([&](scan_point& point) {
      EXPECT_EQ(point.position[2], 7.0);
      // These electron, trajectory and detector values are the ones oldestFile stores for its
      // single point.
      EXPECT_EQ(point.electronsDone, 40);
      EXPECT_EQ(point.keptTrajectories.size(), 2u);
      EXPECT_EQ(point.results.backscatteredCoefficient, 0.75);
      EXPECT_EQ(point.results.adfDetector.transmittedCount, 10);
    });
  }
  // The trajectory count promises a "Traj1" that is not there.
  std::vector<simulation_*> list;
  try {
    // Without the second trajectory, the stored count promises more than the file holds.
    quivex_simulator_rw(factory).open(dir.write("cut.qvx", file(false)), "qvx", list);
    FAIL();
  } catch (const quivex_error& e) {
    EXPECT_EQ(e.code, ErrorInvalidStream);
    // The detail counts scan points from 1 and names the tag it was waiting for.
    EXPECT_NE(e.detail.find("(scan point 1: no tag Traj1 before the end of the file)"), std::string::npos) << e.detail;
  }
  // The partly read simulation is neither left in list nor kept alive.
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(factory.live, 0);
}

TEST(SimulationFile, TrajectoriesOnlyContentTakesZFromTheOptions) {
  CountingFactory factory;
  simulation_* owner = factory.newSimulation();
  simulation_options options = simfile::richOptions();
  options.microscope.zPlanePosition = 9.0;
  // A legacy content block built by hand: position 1, 2, 12, energy 10, further values, a done
  // state, and a trajectory count of 0 after its tag. The stored z of 12 is not the one expected
  // back.
  const std::string bytes = BlockBuilder()
                                .tag("*SCANPTCONTENT%")
                                .f64(1)
                                .f64(2)
                                .f64(12)
                                .f64(10)
                                .i32(0)
                                .f64(3)
                                .f64(4)
                                .i32(5)
                                .i32(ScanPointDone)
                                .raw(std::string("\x07\x00\x00\x00NbTraj\0", 11))
                                .i32(0)
                                .bytes();
  // With advanced beam settings off, z comes back as 0; with them on, it is the options'
  // zPlanePosition of 9.
  for (int advanced : {0, 1}) {
    options.microscope.advancedBeamSettings = advanced;
    scan_point point(0, 0, 0, &owner->data());
    std::istringstream in(bytes);
    // The reader reports through the returned error's code, which must be ErrorNone here.
    ASSERT_EQ(quivex_simulator_rw::readScanPointContentLegacy(in, point, quivex_sample(), options,
                                                               simulation_data::vacuum())
                  .code,
              ErrorNone);
    EXPECT_EQ(point.position[2], advanced ? 9.0 : 0.0);
    EXPECT_EQ(point.energy, 10.0);
    EXPECT_EQ(point.radialExtent, 4.0);
    EXPECT_TRUE(point.keptTrajectories.empty());
  }
  scan_point point(0, 0, 0, &owner->data());
  // A stream without the opening tag gives ErrorTagNotFound. A stream already marked bad gives
  // ErrorInvalidStream, even though its bytes are valid.
  std::istringstream missing("nothing");
  EXPECT_EQ(quivex_simulator_rw::readScanPointContentLegacy(missing, point, quivex_sample(), options, nullptr).code,
            ErrorTagNotFound);
  std::istringstream failed(bytes);
  failed.setstate(std::ios::badbit);
  EXPECT_EQ(quivex_simulator_rw::readScanPointContentLegacy(failed, point, quivex_sample(), options, nullptr).code,
            ErrorInvalidStream);
  factory.deleteSimulation(owner);
}

TEST(SimulationFile, ScanPointBlocksThroughTheFileReader) {
  CountingFactory factory;
  simulation_* owner = factory.newSimulation();
  const simulation_options options = simfile::richOptions();
  const quivex_sample sample;
  // A block older than the diffused flag without an energy matrix gets no diffused
  // matrix; a graph flag other than 1 leaves the graph empty; no trajectories.
  std::string bytes = plainPointBlock({1, 2, 3}, 30104072);
  // Worked offset 20 + 116 + 16 + 4 = 156 is the byte this test treats as the zMax graph flag;
  // plainPointBlock writes it as 0.
  const size_t zMaxFlag = 20 + 116 + 16 + 4;
  ASSERT_EQ(bytes[zMaxFlag], 0);
  bytes[zMaxFlag] = 2;
  scan_point point(0, 0, 0, &owner->data());
  // A graph that is already present must be cleared by the read, not just left in place.
  point.results.zMax.reset(new GraphData(2, "old", "x", "y"));
  std::istringstream in(bytes);
  quivex_simulator_rw::readScanPoint(in, point, options, sample, simulation_data::vacuum());
  EXPECT_TRUE(point.hasResults);
  EXPECT_EQ(point.position[2], 3.0);
  EXPECT_EQ(point.results.backscatteredCoefficient, 0.25);
  EXPECT_FALSE(point.results.zMax);
  EXPECT_FALSE(point.results.energyMatrix);
  EXPECT_FALSE(point.results.diffusedEnergyMatrix);
  EXPECT_TRUE(point.keptTrajectories.empty());
  // The read consumed the whole block and left nothing in the stream.
  EXPECT_EQ(in.peek(), EOF);
  // Without its opening tag the block is not there.
  std::istringstream none("no block");
  scan_point other(0, 0, 0, &owner->data());
  EXPECT_EQ(errorCode([&] {
              quivex_simulator_rw::readScanPoint(none, other, options, sample, simulation_data::vacuum());
            }),
            ErrorTagNotFound);
  // The failed read leaves hasResults false.
  EXPECT_FALSE(other.hasResults);
  factory.deleteSimulation(owner);
}

// The simulator's newSimulation and deleteSimulation, as the programs pass them.
struct FakeSimulator {
  // Counts each call, so a test can check that every simulation made through the simulator also
  // goes back through it.
  simulation_* newSimulation() {
    ++made;
    return factory.newSimulation();
  }
  void deleteSimulation(simulation_* simulation) {
    ++deleted;
    factory.deleteSimulation(simulation);
  }
  CountingFactory factory;
  int made = 0;
  int deleted = 0;
};

TEST(SimulationFile, ASimulatorServesAsTheFactory) {
  TempDir dir;
  FakeSimulator simulator;
  // SimulatorFactory lets an object with these two methods stand where quivex_simulator_rw expects
  // a SimulationFactory.
  SimulatorFactory<FakeSimulator> factory(simulator);
  // source comes straight from the inner factory, so it is not counted in made.
  simulation_* source = simfile::definedSimulation(simulator.factory);
  quivex_simulator_rw(factory).save({source}, dir.file("o.cop"), "cop");
  // The temporary simulation of an options file comes from the simulator and goes back.
  EXPECT_EQ(simulator.made, 1);
  EXPECT_EQ(simulator.deleted, 1);
  simulation_options options;
  quivex_simulator_rw(factory).loadOptionsFile(dir.file("o.cop"), options);
  // Loading an options file also gives back every simulation it makes.
  EXPECT_EQ(simulator.made, simulator.deleted);
  simulator.factory.deleteSimulation(source);
  EXPECT_EQ(simulator.factory.live, 0);
}

// ------------------------------------------------------------ safe saving

struct ExistingTarget {
  // Writes a known content, so that expectIntact can tell whether a refused save touched the
  // target.
  ExistingTarget() : path(dir.write("keep.qvx", "the old content")) {}
  void expectIntact() const {
    EXPECT_EQ(readWholeFile(path), "the old content");
    // The folder must hold only keep.qvx, so no temporary file written beside the target may
    // remain.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"keep.qvx"}) << "temporary files left";
  }
  TempDir dir;
  std::string path;
};

TEST(SimulationFile, RefusedSavesLeaveTheOldFileAlone) {
  CountingFactory factory;
  simulation_* a = simfile::definedSimulation(factory);
  simulation_* b = simfile::definedSimulation(factory);
  ExistingTarget target;
  quivex_simulator_rw rw(factory);

  // "dat" can be opened but is refused as a save extension.
  EXPECT_EQ(errorCode([&] { rw.save({a}, target.path, "dat"); }), ErrorFileOpen);
  // checkSaveExtension matches exactly: "QVX" fails while ".sam" passes.
  EXPECT_EQ(errorCode([&] { quivex_simulator_rw::checkSaveExtension("QVX", target.path); }), ErrorFileOpen);
  EXPECT_EQ(errorCode([&] { quivex_simulator_rw::checkSaveExtension(".sam", target.path); }), ErrorNone);
  // An empty path is refused with its own code, ErrorNoFileName.
  EXPECT_EQ(errorCode([&] { rw.save({a}, "", "qvx"); }), ErrorNoFileName);
  // A .cop or .sam file holds one simulation, so a save of two is refused with a message that
  // names the file kind.
  for (const char* extension : {"cop", ".sam"}) {
    try {
      rw.save({a, b}, target.path, extension);
      FAIL() << extension;
    } catch (const quivex_error& e) {
      EXPECT_EQ(getErrorMessage(e), std::string("Generic failure\nmore than one sim cannot be save as ") +
                                        (extension[0] == 'c' ? "options file" : "sample file"));
    }
  }
  for (SimulationState state : {SimulationRunning, SimulationPaused}) {
    a->setState(state);
    // A running or paused simulation anywhere in the list, here in second place, makes the whole
    // .qvx save fail with ErrorGeneric.
    EXPECT_EQ(errorCode([&] { rw.save({b, a}, target.path, "qvx"); }), ErrorGeneric);
    // Defined copies are safe to write at any time.
    rw.save({a}, target.dir.file("defined.sim"), "sim");
    // Removed so that the folder again holds only the target for expectIntact.
    std::filesystem::remove(target.dir.file("defined.sim"));
  }
  // b was never saved successfully, so its recorded file name is still empty.
  EXPECT_EQ(b->getFileName(), "");
  target.expectIntact();
  factory.deleteSimulation(a);
  factory.deleteSimulation(b);
  EXPECT_EQ(factory.live, 0);
}

// A sample or options file, and a save told which kind it may replace (the GUI's
// "Save Sample and Options"), replace a file of their own kind whatever its name but
// refuse every other simulation file, made by the real saves or in an older version's
// layout: its bytes stay, no temporary is left. The simulation's own save replaces any.
TEST(SimulationFile, SavesOfOneKindReplaceNoOtherSimulationFile) {
  TempDir dir;
  CountingFactory factory;
  simulation_* finished = simfile::richSimulation(factory);
  simulation_* defined = simfile::definedSimulation(factory);
  quivex_simulator_rw rw(factory);
  // Builds one file of each kind, tagged or plain, that the writers below are tried against.
  rw.save({finished}, dir.file("run.qvx"), "qvx");
  rw.save({defined}, dir.file("set.sim"), "sim");
  rw.save({defined}, dir.file("tagged.sam"), "sam");
  rw.save({defined}, dir.file("tagged.cop"), "cop");
  rw.saveSampleFile(dir.file("plain.sam"), defined->data().definedSample());
  rw.saveOptionsFile(dir.file("plain.cop"), defined->data().definedOptions());
  // Names the file dialog keeps as typed.
  rw.saveSampleFile(dir.file("cu.SAM"), defined->data().definedSample());
  rw.saveSampleFile(dir.file("sample"), defined->data().definedSample());
  rw.saveOptionsFile(dir.file("opts.txt"), defined->data().definedOptions());
  rw.saveOptionsFile(dir.file("options.sam"), defined->data().definedOptions());
  // A .qvx file under a sample name, which no sample or options writer may replace.
  dir.write("run.sam", readWholeFile(dir.file("run.qvx")));
  // Without a tag, an older version's results and sample.
  dir.write("old.sam", oldestFile(simfile::richOptions(), true));
  dir.write("old.SAM", BlockBuilder().tag("V3.1.3.4").i32(3010205).raw(sampleBlock()).bytes());
  dir.write("notes.txt", "notes\n");
  // Taken once; after every attempt the folder must list exactly these names, which also shows
  // that no temporary file was left.
  const std::vector<std::string> files = folderEntries(dir.path());
  std::map<std::string, std::string> original;
  for (const std::string& name : files) original[name] = readWholeFile(dir.file(name));

  using Save = std::function<void(const std::string&)>;
  const struct {
    const char* writer;
    Save save;
    std::vector<std::string> replaces;
  } writers[] = {
      {"saveSampleFile", [&](const std::string& path) { rw.saveSampleFile(path, defined->data().definedSample()); },
       {"tagged.sam", "plain.sam", "cu.SAM", "sample", "old.SAM", "notes.txt"}},
      {"saveOptionsFile", [&](const std::string& path) { rw.saveOptionsFile(path, defined->data().definedOptions()); },
       {"tagged.cop", "plain.cop", "opts.txt", "options.sam", "notes.txt"}},
      {"save .sam, the sample only",
       [&](const std::string& path) { rw.save({defined}, path, "sam", SimulationFileKind::Sample); },
       {"tagged.sam", "plain.sam", "cu.SAM", "sample", "old.SAM", "notes.txt"}},
      {"save .sim, settings only",
       [&](const std::string& path) { rw.save({defined}, path, "sim", SimulationFileKind::Settings); },
       {"set.sim", "notes.txt"}},
  };
  for (const auto& w : writers) {
    for (const std::string& name : files) {
      SCOPED_TRACE(std::string(w.writer) + " over " + name);
      // Each attempt starts from the original bytes, since an earlier writer may have replaced
      // this file.
      const std::string path = dir.write(name, original[name]);
      const std::string& before = original[name];
      // The replaces list of each writer holds the names it may overwrite; every other file must
      // keep its bytes.
      const bool replaces = std::find(w.replaces.begin(), w.replaces.end(), name) != w.replaces.end();
      const quivex_error error = thrownBy([&] { w.save(path); });
      if (replaces) {
        EXPECT_EQ(error.code, ErrorNone) << getErrorMessage(error);
        // A replaced file must again start with a simulation header.
        EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(path));
      } else {
        // The refusal names the path and gives the reason: the file already starts with a
        // simulation header.
        EXPECT_EQ(getErrorMessage(error), "Error when trying to write to a file.\ncannot write \"" + path +
                                              "\": it is a simulation file (its first bytes are a simulation "
                                              "file's header)");
        EXPECT_EQ(readWholeFile(path), before);
      }
      EXPECT_EQ(folderEntries(dir.path()), files);
    }
  }
  // The failed settings saves left the recorded name alone; it is set.sim, one of the files the
  // settings save was allowed to replace.
  EXPECT_EQ(defined->getFileName(), dir.file("set.sim"));
  // Save and Save As replace whatever was chosen.
  rw.save({defined}, dir.file("run.qvx"), "qvx");
  EXPECT_EQ(defined->getFileName(), dir.file("run.qvx"));
  factory.deleteSimulation(finished);
  factory.deleteSimulation(defined);
  EXPECT_EQ(factory.live, 0);
}

// Saves a finished simulation over path with writes limited to 512 bytes, as a full
// disk would cut them; exits 0 when the save reported a write error in the system's
// words and named no file.
[[noreturn]] void saveUnderASizeLimit(const std::string& path) {
  CountingFactory factory;
  simulation_* source = simfile::richSimulation(factory);
  // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process,
  // so the save sees the failure.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  // The soft and hard limits are both 512 bytes for any file this process writes. The file's frame
  // alone is 55 bytes, so a rich simulation goes past the limit during the save.
  limit.rlim_cur = limit.rlim_max = 512;
  setrlimit(RLIMIT_FSIZE, &limit);
  int code = 0;
  std::string detail;
  try {
    quivex_simulator_rw(factory).save({source}, path, "qvx");
  } catch (const quivex_error& e) {
    code = e.code;
    detail = e.detail;
  }
  // "File too large" is the system's text for EFBIG and must appear in the detail.
  const bool said = detail.find("(File too large)") != std::string::npos;
  // _Exit ends the child at once, without destructors or atexit handlers. 0 means all three checks
  // held; otherwise 100 plus the error code shows which code came back.
  std::_Exit(code == ErrorFileWrite && said && source->getFileName().empty() ? 0 : 100 + code);
}

TEST(SimulationFile, AWriteFailureIsAWriteErrorSayingWhyAndKeepsTheOldFile) {
  ExistingTarget target;
  // In a child process, so that the limit stays there.
  EXPECT_EXIT(saveUnderASizeLimit(target.path), ::testing::ExitedWithCode(0), "");
  // Back in the parent, the old content must be untouched and no temporary file may remain.
  target.expectIntact();
}

// ------------------------------------------------------------ damaged input

// Every cut of a ".sim" file, and every cut of a ".qvx" file's head (sample, options,
// positions, run state) with a sample of the rest, is refused naming the file: a cut
// before the header as no simulation file, any other as damaged, with the part of the
// file and what is wrong there, cut inside an options group (a missing end tag)
// included. Nothing is loaded.
TEST(SimulationFile, EveryTruncationIsRefusedNamingTheFileAndChangesNothing) {
  TempDir dir;
  CountingFactory factory;
  const struct {
    const char* kind;
    simulation_* source;
    // SIZE_MAX tries every cut of the .sim file. A value of 0 for .qvx means the head ends at the
    // first scan-point block, which is located below.
    size_t head;  // cuts up to here all tried, then a sample
  } files[] = {{"sim", simfile::definedSimulation(factory, 0.0, true), SIZE_MAX},
               {"qvx", simfile::richSimulation(factory, 2, true), 0}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.kind);
    const std::string bytes = saved(factory, {f.source}, dir.file(std::string("full.") + f.kind), f.kind);
    // Deleted as soon as its bytes are saved; the full file is reopened below as the reference
    // simulation.
    factory.deleteSimulation(f.source);
    size_t head = f.head;
    if (head == 0) {
      // Up to the first scan point's block.
      head = bytes.find(tagBytes("*SCANPTRUNTIME%"));
      ASSERT_NE(head, std::string::npos);
    }
    const std::string path = dir.file(std::string("cut.") + f.kind);
    // The path is escaped for the regex by putting a backslash before each special character. The
    // pattern then requires "is damaged (part: what).", with a lowercase part name and text after
    // the colon.
    const std::string file = "The file \"" + path + "\" ";
    // "part: what", the part being a block, "simulation file" or "scan point N".
    const std::regex damaged(std::regex_replace(file, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                             R"(is damaged \([a-z][a-z -]*[a-z0-9]: [^\n]+\)\.)");

    Opened opened(factory);
    quivex_simulator_rw(factory).open(dir.file(std::string("full.") + f.kind), f.kind, opened.list);
    ASSERT_EQ(opened.list.size(), 1u);
    simulation_* before = opened.list[0];
    // Taken after the reference opens, so every failed open must leave exactly this many
    // simulations alive.
    const int liveBefore = factory.live;
    std::vector<size_t> cuts;
    for (size_t n = 0; n < std::min(bytes.size(), head); ++n) cuts.push_back(n);
    // Past the head, the step is 1 + size / 300, which gives about 300 sampled cuts; for example,
    // a 30000-byte file steps by 101.
    for (size_t n = head; n < bytes.size(); n += 1 + bytes.size() / 300) cuts.push_back(n);
    bool headerless = false, damagedSeen = false;
    for (size_t n : cuts) {
      dir.write(std::string("cut.") + f.kind, bytes.substr(0, n));
      const quivex_error error = thrownBy([&] { quivex_simulator_rw(factory).open(path, f.kind, opened.list); });
      const std::string message = getErrorMessage(error);
      // Cut 0 is an empty file. Other cuts that end before the header's end report no header in
      // the first 1024 bytes.
      if (error.code == ErrorFileVersion) {
        EXPECT_EQ(message, file + (n == 0 ? "is not a simulation file (it is empty)."
                                          : "is not a simulation file (no simulation file header in its first "
                                            "1024 bytes)."))
            << "cut at " << n;
        headerless = true;
      } else {
        EXPECT_EQ(error.code, ErrorInvalidStream) << "cut at " << n << ": " << message;
        // The message is the fixed stream text followed by the detail, which the regex checks.
        EXPECT_EQ(message, "The stream is invalid.\n" + error.detail) << "cut at " << n;
        EXPECT_TRUE(std::regex_match(error.detail, damaged)) << "cut at " << n << ": " << error.detail;
        damagedSeen = true;
      }
      // After each failed open, the list still holds only the reference simulation.
      ASSERT_EQ(opened.list.size(), 1u) << "cut at " << n;
      EXPECT_EQ(opened.list[0], before);
      ASSERT_EQ(factory.live, liveBefore) << "cut at " << n;
    }
    // Each file kind must produce both kinds of refusal at some cut.
    EXPECT_TRUE(headerless && damagedSeen);
  }
}

// Where a cut lies is said in the user's terms: the block, the tag it misses, the
// scan point counted from 1.
TEST(SimulationFile, ACutFileIsNamedWithThePartWhereItEnds) {
  TempDir dir;
  CountingFactory factory;
  simulation_* source = simfile::richSimulation(factory, 2, true);
  const std::string bytes = saved(factory, {source}, dir.file("full.qvx"), "qvx");
  factory.deleteSimulation(source);
  // Finds the nth occurrence of the tag's bytes, counting from 0, each search starting one past
  // the previous hit, and keeps the file up to it. nth 1 of *SCANPTRUNTIME% cuts before the second
  // point, which is reported as scan point 2.
  const auto cutBefore = [&](const std::string& tag, size_t nth) {
    size_t at = 0;
    for (size_t i = 0; i <= nth; ++i) at = bytes.find(tagBytes(tag), i == 0 ? 0 : at + 1);
    return bytes.substr(0, at);
  };
  const struct {
    std::string bytes;
    std::string part;
  } cases[] = {
      {cutBefore("*MATRX_SET_END", 0), "(options block: no tag *MATRX_SET_END before the end of the file)."},
      {cutBefore("*SIMRESULTS%%%%", 0), "(simulation results: no tag *SIMRESULTS%%%% before the end of the file)."},
      {cutBefore("*SIMSTATE%%%%%%", 0), "(run-state block: no tag *SIMSTATE%%%%%% before the end of the file)."},
      {cutBefore("*SCANPTRUNTIME%", 1), "(scan point 2: no tag *SCANPTRUNTIME% before the end of the file)."},
  };
  for (const auto& c : cases) {
    const std::string path = dir.write("cut.qvx", c.bytes);
    std::vector<simulation_*> list;
    const quivex_error error = thrownBy([&] { quivex_simulator_rw(factory).open(path, "qvx", list); });
    // The detail names the file, the part in which it ends and the tag it was waiting for.
    EXPECT_EQ(getErrorMessage(error), "The stream is invalid.\nThe file \"" + path + "\" is damaged " + c.part);
    EXPECT_TRUE(list.empty());
  }
  EXPECT_EQ(factory.live, 0);
}

// A stored sample is judged by the triangle count of its tree before any triangle is
// read or sorted: one that would not fit is refused naming the file, the count and the
// memory, and nothing is loaded.
TEST(SimulationFile, AStoredSampleThatWouldNotFitIsRefusedNamingTheFile) {
  TempDir dir;
  CountingFactory factory;
  simulation_* source = simfile::definedSimulation(factory);
  const size_t triangles = source->data().definedSample().tree->triangleCount();
  ASSERT_GT(triangles, 0u);
  const std::string path = dir.file("big.sim");
  saved(factory, {source}, path, "sim");
  const std::string samplePath = dir.file("big.sam");
  quivex_simulator_rw(factory).saveSampleFile(samplePath, source->data().definedSample());
  factory.deleteSimulation(source);

  // A ceiling one byte below this estimate must refuse the load, and a ceiling of exactly this
  // amount must allow it.
  const uint64_t needed = OctTree::estimatedBytes(triangles);
  {
    MemoryCeiling ceiling(needed - 1);
    // Read before and after, to show that the refused loads changed no tree divisions.
    const size_t divisions = OctTree::divisionCount();
    std::vector<simulation_*> list;
    const quivex_error refused = thrownBy([&] { quivex_simulator_rw(factory).open(path, "sim", list); });
    EXPECT_EQ(refused.code, ErrorMemoryAllocation);
    // The refusal names the file and then gives OctTree's own text for this triangle count.
    EXPECT_EQ(refused.detail, "The file \"" + path + "\" cannot be loaded. " + OctTree::memoryRefusal(triangles));
    EXPECT_EQ(getErrorMessage(refused),
              "Memory allocation failed: there is not enough memory on your system.\n" + refused.detail);
    quivex_sample sample;
    const quivex_error sampleRefused =
        thrownBy([&] { quivex_simulator_rw(factory).loadSampleFile(samplePath, sample); });
    EXPECT_EQ(sampleRefused.code, ErrorMemoryAllocation);
    EXPECT_EQ(sampleRefused.detail,
              "The file \"" + samplePath + "\" cannot be loaded. " + OctTree::memoryRefusal(triangles));
    EXPECT_TRUE(sample.objects.empty());
    // The refused sample load left the caller's sample empty.
    EXPECT_EQ(OctTree::divisionCount(), divisions);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(factory.live, 0);
  }
  // At exactly the estimated memory, the same file loads with every triangle.
  MemoryCeiling ceiling(needed);
  Opened opened(factory);
  quivex_simulator_rw(factory).open(path, "sim", opened.list);
  ASSERT_EQ(opened.list.size(), 1u);
  EXPECT_EQ(opened.list[0]->data().definedSample().tree->triangleCount(), triangles);
}

TEST(SimulationFile, HostileCountsAndPaths) {
  TempDir dir;
  CountingFactory factory;
  simulation_* source = simfile::definedSimulation(factory);
  const std::string bytes = saved(factory, {source}, dir.file("s.sim"), "sim");
  factory.deleteSimulation(source);
  std::vector<simulation_*> list;

  // The simulation count, then the position count, patched to the largest int32.
  std::string patched = bytes;
  // Offset 47 is the simulation count, as in the settings round trip.
  patched.replace(23 + 20 + 4, 4, int32Bytes(0x7fffffff));
  EXPECT_EQ(errorCode([&] { quivex_simulator_rw(factory).open(dir.write("n.sim", patched), "sim", list); }),
            ErrorInvalidStream);
  patched = bytes;
  // Found from the end: the position count comes before three 24-byte positions and a final 4
  // bytes; the assertion checks that it holds 3.
  const size_t positions = bytes.size() - 4 - 3 * 24;
  ASSERT_EQ(bytes.substr(positions, 4), int32Bytes(3));
  // A huge count and a negative one must both be refused as an invalid stream.
  for (int32_t count : {0x7fffffff, -1}) {
    patched.replace(positions, 4, int32Bytes(count));
    EXPECT_EQ(errorCode([&] { quivex_simulator_rw(factory).open(dir.write("p.sim", patched), "sim", list); }),
              ErrorInvalidStream);
  }
  // Options whose energy grid no file could hold, with a matrix said to follow.
  {
    simulation_options huge = simfile::richOptions();
    // Every cartesian division is set to 2,000,000.
    for (int32_t& n : huge.distributions.cartesianDivisions) n = 2000000;
    std::ostringstream options;
    simulation_options_rw::write(huge, options);
    std::ostringstream state;
    writeRuntimeState(state, SimulationRunState{});
    // A frame with no positions and a results flag of 1, followed by a results block whose flag
    // byte 1 announces a matrix; the two doubles after it are the only bytes the file holds.
    const std::string file = BlockBuilder()
                                 .tag("%SAVE_HEADER%")
                                 .i32(kCurrentFileVersion)
                                 .i32(1)
                                 .i32(kCurrentFileVersion)
                                 .raw(sampleBlock())
                                 .raw(options.str())
                                 .i32(0)
                                 .i32(1)
                                 .raw(state.str())
                                 .tag("*SIMRESULTS%%%%")
                                 .i32(kCurrentFileVersion)
                                 .byte(1)
                                 .f64(1)
                                 .f64(2)
                                 .bytes();
    EXPECT_EQ(errorCode([&] { quivex_simulator_rw(factory).open(dir.write("g.qvx", file), "qvx", list); }),
              ErrorInvalidStream);
  }
  // Paths that name no readable file.
  EXPECT_EQ(errorCode([&] { quivex_simulator_rw(factory).open(dir.path(), "sim", list); }), ErrorFileOpen);
  // The system's reason follows the name: not every path that does not open is missing.
  const std::string notAFolder = dir.write("plain.sim", "x") + "/a.sim";
  // A single name of PATH_MAX characters is longer than the system allows, so opening fails with
  // "File name too long".
  const std::string tooLong = dir.file(std::string(PATH_MAX, 'x') + ".sim");
  const struct {
    std::string path, reason;
  } unopened[] = {{dir.file("missing.sim"), "No such file or directory"},
                  {notAFolder, "Not a directory"},
                  {tooLong, "File name too long"}};
  for (const auto& c : unopened) {
    try {
      quivex_simulator_rw(factory).open(c.path, "sim", list);
      ADD_FAILURE() << c.reason;
    } catch (const quivex_error& e) {
      EXPECT_EQ(e.code, ErrorFileOpen);
      // The detail gives the path, then the system's reason in parentheses.
      EXPECT_EQ(e.detail, "\nIn File : " + c.path + " (" + c.reason + ")");
    }
  }
  // An empty path is refused with ErrorNoFileName before any file is tried.
  EXPECT_EQ(errorCode([&] { quivex_simulator_rw(factory).open("", "sim", list); }), ErrorNoFileName);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(factory.live, 0);
}

TEST(SimulationFile, LoadingASampleOrOptionsChangesTheOutputOnlyOnSuccess) {
  TempDir dir;
  CountingFactory factory;
  quivex_simulator_rw rw(factory);
  simulation_options options = simfile::richOptions();
  options.microscope.beamEnergy = 42.0;
  quivex_sample sample;
  // The sample starts with one object, so an unchanged sample can be recognised after a failed
  // load.
  sample.addObject(new Box());

  // No simulation in the file: error 4 naming it.
  const std::string empty = dir.write("empty.cop", tagBytes("%SAVE_HEADER%") + int32Bytes(30300004) + int32Bytes(0));
  // A valid header and version, but a simulation count of 0.
  try {
    rw.loadOptionsFile(empty, options);
    FAIL();
  } catch (const quivex_error& e) {
    EXPECT_EQ(e.code, ErrorFileRead);
    EXPECT_NE(e.detail.find(empty), std::string::npos);
  }
  EXPECT_EQ(errorCode([&] { rw.loadSampleFile(empty, sample); }), ErrorFileRead);
  // A damaged one.
  rw.saveOptionsFile(dir.file("o.cop"), simfile::richOptions());
  const std::string whole = readWholeFile(dir.file("o.cop"));
  // Half of a valid options file.
  const std::string cut = dir.write("cut.cop", whole.substr(0, whole.size() / 2));
  EXPECT_NE(errorCode([&] { rw.loadOptionsFile(cut, options); }), ErrorNone);
  // The failed load left the caller's options at 42.
  EXPECT_EQ(options.microscope.beamEnergy, 42.0);
  EXPECT_NE(errorCode([&] { rw.loadSampleFile(cut, sample); }), ErrorNone);
  // The failed sample load left the single object in place.
  EXPECT_EQ(sample.objects.size(), 1u);
  // A good one.
  rw.loadOptionsFile(dir.file("o.cop"), options);
  // 15 is the beam energy of richOptions, saved in o.cop above.
  EXPECT_EQ(options.microscope.beamEnergy, 15.0);
  EXPECT_EQ(factory.live, 0);
}

}  // namespace
