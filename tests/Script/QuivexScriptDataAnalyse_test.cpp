#include "Script/QuivexScriptDataAnalyse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>

#include "IntensityExportTestSupport.h"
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

const std::string kHeader =
    "sim name\tsnr\tmean left\tmean right\tnoise left\tnoise right\tmax\tFWHM left\tFWHM right\t"
    "radius between 10 and 90% left\tradius between 10 and 90% right\t";

// Backscattered counts of a Gaussian peak (standard deviation `sigma` points) on
// a flat background, with a fixed ripple of +-1 so the plateaus have a noise.
std::vector<int32_t> gaussianCounts(std::size_t count, double sigma, int background, int height) {
  std::vector<int32_t> counts;
  const double centre = 0.5 * static_cast<double>(count - 1);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = (static_cast<double>(i) - centre) / sigma;
    const int ripple = static_cast<int>(i % 3) - 1;
    counts.push_back(background + ripple + static_cast<int32_t>(std::lround(height * std::exp(-0.5 * x * x))));
  }
  return counts;
}

// The row the table must hold for counts analysed with the given spacing.
std::string expectedRow(const std::string& name, const std::vector<int32_t>& counts, double spacing,
                        IntensityProfileAnalysis& record) {
  std::vector<double> values(counts.begin(), counts.end());
  EXPECT_EQ(analyseIntensityProfile(values, spacing, record), 0);
  std::ostringstream row;
  writeProfileAnalysisRow(row, name, record);
  std::string text = row.str();
  text.pop_back();  // the line end
  return text;
}

class DataAnalyse : public ::testing::Test {
 protected:
  void SetUp() override { clearTestSettings(); }

  static QuivexScriptCommandDataAnalyse command(const std::string& path) {
    QuivexScriptCommandDataAnalyse c;
    c.type = IntensityBackscattered;
    c.path = literal(path);
    return c;
  }
  void run(const QuivexScriptCommandDataAnalyse& c) { dataAnalyse(c, entries.list, entries.resolver(), nullptr); }

  TempDir dir;
  Entries entries;
};

TEST_F(DataAnalyse, OneRowPerSimulationWithKnownResults) {
  const std::vector<int32_t> narrow = gaussianCounts(61, 4.0, 20, 100);
  const std::vector<int32_t> wide = gaussianCounts(61, 8.0, 20, 100);
  entries.add("sweep/narrow.qvx").addLine(narrow);
  entries.add("sweep/wide.qvx").addLine(wide);
  FakeSimulation& fine = entries.add("sweep/fine.qvx");
  fine.addLine(narrow, 5.0);
  fine.owner.options.microscope.scanPointSpacing = 2.0f;

  const std::string path = dir.file("table.txt");
  run(command(path));
  const std::string text = readWholeFile(path);
  const std::vector<std::string> rows = lines(text);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], kHeader);
  EXPECT_EQ(text.back(), '\n');
  for (const std::string& row : rows) EXPECT_EQ(row.back(), '\t') << row;

  IntensityProfileAnalysis narrowResult, wideResult, fineResult;
  EXPECT_EQ(rows[1], expectedRow("sweep/narrow.qvx", narrow, 1.0, narrowResult));
  EXPECT_EQ(rows[2], expectedRow("sweep/wide.qvx", wide, 1.0, wideResult));
  EXPECT_EQ(rows[3], expectedRow("sweep/fine.qvx", narrow, 2.0, fineResult));

  // The numbers a microscopist reads: background, peak height, widths in the unit
  // of the scan-point spacing (2.3548 sigma at half maximum).
  EXPECT_NEAR(narrowResult.meanLeft, 20.0, 1.0);
  EXPECT_NEAR(narrowResult.meanRight, 20.0, 1.0);
  EXPECT_NEAR(narrowResult.max, 120.0, 6.0);
  EXPECT_NEAR(narrowResult.fwhmLeft, 2.3548 * 4.0, 0.1 * 2.3548 * 4.0);
  EXPECT_NEAR(wideResult.fwhmLeft, 2.3548 * 8.0, 0.1 * 2.3548 * 8.0);
  EXPECT_DOUBLE_EQ(fineResult.fwhmLeft, 2.0 * narrowResult.fwhmLeft);
  EXPECT_DOUBLE_EQ(fineResult.radiusRight, 2.0 * narrowResult.radiusRight);
  EXPECT_GT(narrowResult.snr, 50.0);
}

TEST_F(DataAnalyse, PathOfTheFirstEntryOnlyAndNothingWithoutEntries) {
  QuivexScriptCommandDataAnalyse c = command(dir.file("res_"));
  QuivexScriptTag name;
  name.kind = TagSimName;
  c.path.appendTag(name);
  c.path.appendText(".txt");

  run(c);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no entries, no file";

  entries.add("a.qvx").addLine({1, 3, 9, 3, 1});
  entries.add("b.qvx").addLine({1, 3, 9, 3, 1});
  run(c);
  EXPECT_EQ(lines(readWholeFile(dir.file("res_a.txt"))).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("res_b.txt")));

  // Only the first entry's path is evaluated: a tag without value there stops
  // the command before anything is written.
  QuivexScriptCommandDataAnalyse ranged = command(dir.file("r"));
  ranged.path.appendTag(tagWithoutValue());
  EXPECT_THROW(run(ranged), QuivexScriptError);
  EXPECT_FALSE(std::filesystem::exists(dir.file("r")));
}

// Every row is made before the file is touched: an analysis that fails part way, or
// of a simulation never run, leaves an earlier file byte for byte.
TEST_F(DataAnalyse, AFailingAnalysisLeavesTheFileAsItWas) {
  const std::string path = dir.write("t.txt", "an earlier analysis\n");
  entries.add("good.qvx").addLine({1, 3, 9, 3, 1});
  entries.add("short.qvx").addLine({1, 3});
  entries.add("after.qvx").addLine({1, 3, 9, 3, 1});
  EXPECT_EQ(errorCode([&] { run(command(path)); }), ErrorIndexOutOfRange);
  EXPECT_EQ(readWholeFile(path), "an earlier analysis\n");

  Entries never;
  never.add("never.sim");
  EXPECT_EQ(errorCode([&] { dataAnalyse(command(path), never.list, never.resolver(), nullptr); }),
            ErrorIndexOutOfRange);
  EXPECT_EQ(readWholeFile(path), "an earlier analysis\n");
  EXPECT_EQ(errorCode([&] { dataAnalyse(command(dir.file("new.txt")), never.list, never.resolver(), nullptr); }),
            ErrorIndexOutOfRange);
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.txt")));
}

// Each says which file and why, in the system's words; a full disk (/dev/full) too.
TEST_F(DataAnalyse, UnwritablePathsAreErrorsSayingWhy) {
  entries.add("a.qvx").addLine({1, 3, 9, 3, 1});
  const std::string missing = dir.file("nodir/t.txt");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{missing, "No such file or directory"},
               {dir.path(), "Is a directory"},
               {"/dev/full", "No space left on device"}};
  for (const auto& c : cases) {
    if (!std::filesystem::exists(c.path) && c.path == "/dev/full") continue;
    try {
      run(command(c.path));
      ADD_FAILURE() << c.path << ": no error";
    } catch (const quivex_error& e) {
      EXPECT_EQ(getErrorMessage(e), "Error when trying to write to a file.\nthe file could not be written: \"" +
                                        c.path + "\" (" + c.reason + ")");
    }
  }

  // The file is written only once every analysis is done: a failing one is reported.
  entries.add("short.qvx").addLine({1});
  EXPECT_EQ(errorCode([&] { run(command(missing)); }), ErrorIndexOutOfRange);
}

}  // namespace

// A flat profile (nothing backscattered anywhere, as in a run without a signal)
// still gives a full row: zero levels and widths, and not-a-number noise and
// signal-to-noise ratio, never leftovers of another analysis.
TEST_F(DataAnalyse, AFlatProfileGivesZerosAndNotANumberNoise) {
  entries.add("flat.qvx").addLine(std::vector<int32_t>(9, 0));
  entries.add("peak.qvx").addLine({1, 3, 9, 3, 1});
  entries.add("flat2.qvx").addLine(std::vector<int32_t>(9, 0));
  const std::string path = dir.file("flat.txt");
  run(command(path));
  const std::vector<std::string> rows = lines(readWholeFile(path));
  ASSERT_EQ(rows.size(), 4u);
  const std::string nan = "-?nan";
  for (std::size_t r : {1u, 3u}) {
    const std::string name = r == 1 ? "flat\\.qvx" : "flat2\\.qvx";
    // snr, mean left, mean right, noise left, noise right, max, FWHM x2, radius x2.
    EXPECT_TRUE(
        std::regex_match(rows[r], std::regex(name + "\t" + nan + "\t0\t0\t" + nan + "\t" + nan + "\t0\t0\t0\t0\t0\t")))
        << rows[r];
  }
}
