#include "Script/QuivexScriptIntensityExport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>

#include "Base/Constants.h"
#include "Base/StreamUtils.h"
#include "IntensityExportTestSupport.h"
#include "Options/DefaultsFile.h"
#include "Options/OptionsGraph.h"
#include "Script/ProfileAnalysisText.h"
#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptTag.h"
#include "support/ErrorCode.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

static const std::string& kProgramDir = useTestProgramDirectory();

using exporttest::Entries;
using exporttest::FakeSimulation;
using exporttest::lines;
using exporttest::literal;
using exporttest::tagWithoutValue;

// Each test starts from an empty settings folder: built-in display settings, so
// the exports write counts.
class IntensityExport : public ::testing::Test {
 protected:
  void SetUp() override { clearTestSettings(); }
  void TearDown() override { clearTestSettings(); }

  static QuivexScriptCommandExport command(int type, const std::string& path, bool dataAnalyse = false,
                                           bool tiff = false) {
    QuivexScriptCommandExport c;
    c.type = type;
    c.dataAnalyse = dataAnalyse;
    c.tiff = tiff;
    c.path = literal(path);
    return c;
  }
  void run(const QuivexScriptCommandExport& c) { exportIntensity(c, entries.list, entries.resolver(), nullptr); }

  TempDir dir;
  Entries entries;
};

// A peak of backscattered counts on a flat background, with a little ripple so
// the plateaus have a noise.
const std::vector<int32_t> kPeak = {20, 21, 20, 19, 20, 21, 20, 19, 30, 60, 90, 100,
                                    90, 60, 30, 19, 20, 21, 20, 19, 20, 21, 20};

const std::vector<std::string> kBlockLabels = {"sim name:\t",
                                               "snr:\t",
                                               "mean left:\t",
                                               "mean right:\t",
                                               "noise left:\t",
                                               "noise right:\t",
                                               "max:\t",
                                               "FWHM left:\t",
                                               "FWHM right:\t",
                                               "radius between 10 and 90% left:\t",
                                               "radius between 10 and 90% right\t"};

// True when the twelve lines from `first` are an analysis block of `simName`.
::testing::AssertionResult isBlock(const std::vector<std::string>& text, std::size_t first,
                                   const std::string& simName) {
  if (text.size() < first + 12) return ::testing::AssertionFailure() << "too few lines for a block";
  for (std::size_t i = 0; i < 11; ++i)
    if (text[first + i].rfind(kBlockLabels[i], 0) != 0)
      return ::testing::AssertionFailure() << "line " << first + i << " is \"" << text[first + i] << "\"";
  if (text[first] != "sim name:\t" + simName) return ::testing::AssertionFailure() << text[first];
  if (!text[first + 11].empty()) return ::testing::AssertionFailure() << "no empty line after the block";
  return ::testing::AssertionSuccess();
}

TEST_F(IntensityExport, EveryTypeWritesItsHeaderAndOneLinePerScanPoint) {
  const struct {
    int type;
    const char* header;
  } cases[] = {{0, "BE"},
               {1, "BE with Sensor"},
               {2, "SE"},
               {3, "Absorbed Energy"},
               {4, "Absorbed Energy with diffusion"},
               {5, "Transmitted Electrons"},
               {6, "Detected Transmitted Electrons"}};
  entries.add("three.qvx").addLine({0, 0, 0});
  entries.add("none.sim");  // never run: no scan points
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    QuivexScriptCommandExport export_ = command(c.type, "");
    QuivexScriptTag name;
    name.kind = TagSimName;
    export_.path = literal(dir.path() + "/t" + std::to_string(c.type) + "_");
    export_.path.appendTag(name);
    export_.path.appendText(".txt");
    run(export_);
    const std::string header = std::string("Pos X\tPos Y\tPos Z\t") + c.header;
    const std::vector<std::string> three = lines(readWholeFile(dir.file("t" + std::to_string(c.type) + "_three.txt")));
    ASSERT_EQ(three.size(), 4u);
    EXPECT_EQ(three[0], header);
    EXPECT_EQ(three[1], "0\t0\t0\t0");
    EXPECT_EQ(three[3], "20\t0\t0\t0");
    EXPECT_EQ(readWholeFile(dir.file("t" + std::to_string(c.type) + "_none.txt")), header + "\n");
  }
}

TEST_F(IntensityExport, CountsUnlessTheGraphDefaultsAskForCoefficients) {
  FakeSimulation& sim = entries.add("a.qvx");
  sim.add(-1.5, 2, 1e-5, 25, 7, 200);
  sim.add(0, 0, 0, 50, 9, 200).state = ScanPointRunning;  // holds no result: left out
  const std::string path = dir.file("v.txt");

  run(command(IntensityBackscattered, path));
  EXPECT_EQ(readWholeFile(path), "Pos X\tPos Y\tPos Z\tBE\n-1.5\t2\t1e-05\t25\n");
  run(command(IntensitySecondary, path));
  EXPECT_EQ(lines(readWholeFile(path))[1], "-1.5\t2\t1e-05\t7");

  // Every command reads the defaults afresh.
  OptionsGraph graph;
  graph.normalize = 1;
  ASSERT_EQ(saveDefaultsFile(graph, DisplayDefaultsFiles::kGraph).code, 0);
  run(command(IntensityBackscattered, path));
  EXPECT_EQ(readWholeFile(path), "Pos X\tPos Y\tPos Z\tBE\n-1.5\t2\t1e-05\t0.125\n");
  run(command(IntensitySecondary, path));
  EXPECT_EQ(lines(readWholeFile(path))[1], "-1.5\t2\t1e-05\t0.035");
}

TEST_F(IntensityExport, DataAnalyseWritesTheSmoothedTableThenTheBlock) {
  entries.add("run one/peak.qvx").addLine(kPeak);
  const std::string path = dir.file("peak.txt");
  run(command(IntensityBackscattered, path, true));

  // The same analysis on the raw counts gives the smoothed values and the results.
  std::vector<double> expected(kPeak.begin(), kPeak.end());
  IntensityProfileAnalysis record;
  ASSERT_EQ(analyseIntensityProfile(expected, 1.0, record), 0);

  const std::vector<std::string> text = lines(readWholeFile(path));
  ASSERT_EQ(text.size(), 1 + kPeak.size() + 12);
  EXPECT_EQ(text[0], "Pos X\tPos Y\tPos Z\tBE");
  for (std::size_t i = 0; i < kPeak.size(); ++i) {
    std::ostringstream line;
    line << 10.0 * static_cast<double>(i) << "\t0\t0\t" << expected[i];
    EXPECT_EQ(text[1 + i], line.str()) << i;
  }
  // The plateaus were written as their means, not as the raw ripple.
  const auto value = [&](std::size_t line) { return text[line].substr(text[line].rfind('\t') + 1); };
  EXPECT_EQ(value(1), value(2));
  EXPECT_TRUE(isBlock(text, 1 + kPeak.size(), "run one/peak.qvx"));
  std::ostringstream block;
  writeProfileAnalysisBlock(block, "run one/peak.qvx", record);
  EXPECT_EQ(readWholeFile(path).substr(readWholeFile(path).find("sim name:")), block.str());
  EXPECT_NEAR(record.meanLeft, 20.0, 1.0);
  EXPECT_GT(record.fwhmLeft, 3.0);
}

TEST_F(IntensityExport, TiffWritesNoTableAndOnlyAppendsTheBlock) {
  entries.add("p.qvx").addLine(kPeak);
  const std::string path = dir.file("t.txt");

  run(command(IntensityAbsorbedEnergy, path, false, true));
  EXPECT_FALSE(std::filesystem::exists(path)) << "TIFF alone writes nothing";

  run(command(IntensityBackscattered, path, true, true));
  run(command(IntensityBackscattered, path, true, true));
  std::vector<std::string> text = lines(readWholeFile(path));
  ASSERT_EQ(text.size(), 24u);
  EXPECT_TRUE(isBlock(text, 0, "p.qvx"));
  EXPECT_TRUE(isBlock(text, 12, "p.qvx"));

  // Appended after whatever the file held.
  dir.write("old.txt", "kept\n");
  run(command(IntensityBackscattered, dir.file("old.txt"), true, true));
  text = lines(readWholeFile(dir.file("old.txt")));
  ASSERT_EQ(text.size(), 13u);
  EXPECT_EQ(text[0], "kept");
  EXPECT_TRUE(isBlock(text, 1, "p.qvx"));
}

// The append copies the old file a block at a time: a file shorter than the bytes its
// header is judged on, one of a block exactly and one of several blocks and a part keep
// every byte (NULs too) before the new block; one that begins with a simulation file's
// header, however long, is refused and left as it was.
TEST_F(IntensityExport, TiffAppendCopiesTheOldFileWholeAndRefusesASimulation) {
  entries.add("p.qvx").addLine(kPeak);
  const std::string path = dir.file("t.txt");
  run(command(IntensityBackscattered, path, true, true));
  const std::string block = readWholeFile(path);
  std::mt19937 random(7);
  for (const std::size_t size : {std::size_t{1}, std::size_t{1023}, std::size_t{65536}, std::size_t{3 * 65536 + 17}}) {
    std::string old(size, '\0');
    for (char& byte : old) byte = static_cast<char>(random());
    dir.write("t.txt", old);
    run(command(IntensityBackscattered, path, true, true));
    const std::string saved = readWholeFile(path);
    EXPECT_EQ(saved.size(), size + block.size());
    EXPECT_TRUE(saved == old + block) << size << " bytes before the block";
  }

  std::ostringstream simulation;
  writeTag(simulation, "%SAVE_HEADER%");
  writeInt32(simulation, 31040);
  simulation << std::string(3 * 65536, 'x');
  dir.write("t.txt", simulation.str());
  EXPECT_THROW(run(command(IntensityBackscattered, path, true, true)), QuivexScriptError);
  EXPECT_TRUE(readWholeFile(path) == simulation.str());
}

// A simulation whose run stopped or failed part way: its table holds the points
// with a result in the usual layout; how many were left out is said apart from it.
TEST_F(IntensityExport, PointsWithoutAResultAreLeftOutAndCounted) {
  FakeSimulation& stopped = entries.add("stopped.qvx");
  stopped.addLine({5, 6, 7, 8});
  stopped.points[1]->state = ScanPointNew;
  stopped.points[3]->state = ScanPointRunning;
  entries.add("finished.qvx").addLine({1, 2});
  QuivexScriptCommandExport export_ = command(0, "");
  QuivexScriptTag name;
  name.kind = TagSimName;
  export_.path = literal(dir.path() + "/");
  export_.path.appendTag(name);
  export_.path.appendText(".txt");
  std::ostringstream warnings;
  exportIntensity(export_, entries.list, entries.resolver(), nullptr, warnings);
  EXPECT_EQ(readWholeFile(dir.file("stopped.txt")), "Pos X\tPos Y\tPos Z\tBE\n0\t0\t0\t5\n20\t0\t0\t7\n");
  EXPECT_EQ(lines(readWholeFile(dir.file("finished.txt"))).size(), 3u);
  EXPECT_EQ(warnings.str(), "EXPORT INTENSITY: 2 of 4 scan point(s) of \"stopped.qvx\" hold no result (its run did "
                            "not finish them) and are left out of \"" +
                                dir.file("stopped.txt") + "\"\n");
}

TEST_F(IntensityExport, FailuresStopBeforeTheEntryIsWritten) {
  // The table, and the analysis block alone: a missing folder (nothing created), a
  // folder, a full disk (/dev/full, where the write fails after the open). Each says
  // which file and why, in the system's words.
  entries.add("a.qvx").addLine({1, 2, 3});
  const std::string missing = dir.file("nodir/x.txt");
  const struct {
    std::string path;
    bool analysisOnly;
    const char* reason;
  } cases[] = {{missing, false, "No such file or directory"},
               {missing, true, "No such file or directory"},
               {dir.path(), false, "Is a directory"},
               {dir.path(), true, "Is a directory"},
               {"/dev/full", false, "No space left on device"},
               {"/dev/full", true, "No space left on device"}};
  for (const auto& c : cases) {
    if (!std::filesystem::exists(c.path) && c.path == "/dev/full") continue;
    try {
      run(command(IntensityBackscattered, c.path, c.analysisOnly, c.analysisOnly));
      ADD_FAILURE() << c.path << ": no error";
    } catch (const quivex_error& e) {
      EXPECT_EQ(getErrorMessage(e), "Error when trying to write to a file.\nthe file could not be written: \"" +
                                        c.path + "\" (" + c.reason + ")")
          << c.analysisOnly;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("nodir")));

  // Too short to analyse: code 12 before any file is written, so the old file stays,
  // and so does the file of the entry before it, which analyses well.
  Entries two;
  two.add("long.qvx").addLine({1, 5, 1});
  two.add("short.qvx").addLine({1, 5});
  for (const bool analysisOnly : {false, true}) {
    SCOPED_TRACE(analysisOnly);
    QuivexScriptCommandExport named = command(IntensityBackscattered, dir.file("s_"), true, analysisOnly);
    QuivexScriptTag name;
    name.kind = TagSimName;
    named.path.appendTag(name);
    dir.write("s_short", "old");
    dir.write("s_long", "old");
    EXPECT_EQ(errorCode([&] { exportIntensity(named, two.list, two.resolver(), nullptr); }), ErrorIndexOutOfRange);
    EXPECT_EQ(readWholeFile(dir.file("s_short")), "old");
    EXPECT_EQ(readWholeFile(dir.file("s_long")), "old");
  }

  // A tag without a value for the entry: a script error, nothing written.
  QuivexScriptCommandExport ranged = command(IntensityBackscattered, dir.file("r"));
  ranged.path.appendTag(tagWithoutValue());
  EXPECT_THROW(run(ranged), QuivexScriptError);
  EXPECT_FALSE(std::filesystem::exists(dir.file("r")));
}

TEST(ProfileAnalysisText, BlockAndTableLayout) {
  IntensityProfileAnalysis record;
  record.snr = 12.5;
  record.meanLeft = 0.1;
  record.meanRight = 1e-5;
  record.noiseLeft = 0.0123456789;
  // noiseRight stays not-a-number, as after a failed fit.
  record.max = 1234567.0;
  record.fwhmLeft = 20;
  record.fwhmRight = -0.5;
  record.radiusLeft = std::numeric_limits<double>::infinity();
  record.radiusRight = 3;

  std::ostringstream block;
  writeProfileAnalysisBlock(block, "dir/a.qvx", record);
  EXPECT_EQ(block.str(),
            "sim name:\tdir/a.qvx\n"
            "snr:\t12.5\n"
            "mean left:\t0.1\n"
            "mean right:\t1e-05\n"
            "noise left:\t0.0123457\n"
            "noise right:\tnan\n"
            "max:\t1.23457e+06\n"
            "FWHM left:\t20\n"
            "FWHM right:\t-0.5\n"
            "radius between 10 and 90% left:\tinf\n"
            "radius between 10 and 90% right\t3\n"
            "\n");

  std::ostringstream table;
  writeProfileAnalysisHeader(table);
  writeProfileAnalysisRow(table, "dir/a.qvx", record);
  EXPECT_EQ(table.str(),
            "sim name\tsnr\tmean left\tmean right\tnoise left\tnoise right\tmax\tFWHM left\tFWHM right\t"
            "radius between 10 and 90% left\tradius between 10 and 90% right\t\n"
            "dir/a.qvx\t12.5\t0.1\t1e-05\t0.0123457\tnan\t1.23457e+06\t20\t-0.5\tinf\t3\t\n");
}

}  // namespace
