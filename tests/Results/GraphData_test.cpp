/*
 * Tests a histogram whose axis is either uniform, linear or logarithmic between a minimum and a
 * maximum, or a list of explicit positions. add picks a bin and counts the hit, at reaches a bin
 * directly, and computeStatistics, normalise, clear and release act on the bins afterwards. The
 * tests also cover conversions, display scaling, text and file output, the binary block and deep
 * copies.
 */
#include "Results/GraphData.h"

#include <gtest/gtest.h>

#include "support/ErrorCode.h"

#include <clocale>
#include <cmath>
#include <filesystem>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"
#include "support/BlockBuilder.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

namespace {

// Builds a linear axis of n bins from minimum to maximum, with title T and labels x and y.
GraphData linearAxis(unsigned n, double minimum, double maximum) {
  return GraphData(n, 0, 0, "T", "x", "y", minimum, maximum);
}

GraphData explicitAxis(const std::vector<double>& positions) {
  // The positions are replaced after construction, which gives one bin per explicit position.
  GraphData g(static_cast<unsigned>(positions.size()), "Intensity", "pos", "value");
  g.positions() = positions;
  return g;
}


TEST(GraphData, UniformBinning) {
  struct Case {
    const char* name;
    unsigned n;
    int logScale;
    double minimum, maximum, x;
    int bin;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Eleven linear bins over 0 to 10 are 1 apart, and x goes to bin floor(x - minimum): 10.9 gives
  // 10, while 11 gives 11, one past the end. Three log bins over 1 to 100 span a decade each, so
  // 10 gives 1 and 9.9 gives 0. One bin takes every finite value, and equal limits take none.
  const Case cases[] = {
      {"maximum lands in the last bin", 11, 0, 0, 10, 10, 10},
      {"up to one spacing past the maximum", 11, 0, 0, 10, 10.9, 10},
      {"one spacing past is dropped", 11, 0, 0, 10, 11, -1},
      {"below the minimum is dropped", 11, 0, 0, 10, -0.001, -1},
      {"bin starts at its position", 11, 0, 0, 10, 3, 3},
      {"inside a bin", 11, 0, 0, 10, 3.99, 3},
      {"a single bin takes everything", 1, 0, 0, 10, 1e6, 0},
      {"a single bin takes below the minimum too", 1, 0, 0, 10, -5, 0},
      {"log axis drops zero", 3, 1, 1, 100, 0, -1},
      {"log axis drops negatives", 3, 1, 1, 100, -10, -1},
      {"log axis middle", 3, 1, 1, 100, 10, 1},
      {"log axis below the middle", 3, 1, 1, 100, 9.9, 0},
      {"NaN is dropped", 11, 0, 0, 10, nan, -1},
      {"infinity is dropped", 11, 0, 0, 10, inf, -1},
      {"infinity on a single bin is dropped", 1, 0, 0, 10, inf, -1},
      {"degenerate axis drops", 5, 0, 3, 3, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphData g(c.n, c.logScale, 0, "T", "x", "y", c.minimum, c.maximum);
    g.statisticsValid = 1;
    EXPECT_EQ(g.add(c.x, 2.0), c.bin);
    EXPECT_EQ(g.statisticsValid, 0);  // also when the value was dropped
    EXPECT_EQ(g.addCount, c.bin < 0 ? 0u : 1u);
    if (c.bin >= 0) {
      EXPECT_EQ(g.at(static_cast<unsigned>(c.bin)), 2.0);
    }
  }
}

TEST(GraphData, PositionsAndIndices) {
  const GraphData lin = linearAxis(11, 0, 10);
  // Linear positions are minimum + i * spacing. Negative indices give the minimum, and indices
  // past the end are extrapolated.
  for (int i = 0; i <= 10; ++i) EXPECT_DOUBLE_EQ(lin.getBinPosition(i), i);
  EXPECT_DOUBLE_EQ(lin.getBinPosition(-3), 0.0);
  EXPECT_DOUBLE_EQ(lin.getBinPosition(12.5), 12.5);  // extrapolated
  EXPECT_DOUBLE_EQ(lin.getBinIndex(-2), -2.0);       // no range test

  const GraphData log(3, 1, 0, "T", "x", "y", 1, 100);
  EXPECT_DOUBLE_EQ(log.getBinPosition(0), 1.0);
  EXPECT_DOUBLE_EQ(log.getBinPosition(1), 10.0);
  EXPECT_DOUBLE_EQ(log.getBinPosition(2), 100.0);
  EXPECT_DOUBLE_EQ(log.getBinIndex(-1), -1.0);

  const GraphData single = linearAxis(1, 4, 9);
  EXPECT_EQ(single.getBinPosition(0.7), 4.0);

  // getBinIndex returns the nearest position's index. getBinPosition truncates its argument, so
  // 1.9 reads position 1, which is 2, while index 3 is past the end and gives 0.
  GraphData ex = explicitAxis({0, 2, 4});
  EXPECT_EQ(ex.getBinIndex(1), 0);  // tie: the lowest index
  EXPECT_EQ(ex.getBinIndex(3.1), 2);
  EXPECT_EQ(ex.getBinPosition(1.9), 2.0);
  EXPECT_EQ(ex.getBinPosition(3), 0.0);
  EXPECT_EQ(explicitAxis({5e34}).getBinIndex(0), -1);  // too far never matches
  EXPECT_EQ(explicitAxis({}).getBinIndex(0), -1);
  // Explicit axes take no values through add or findBin. add returns -1 without touching addCount
  // or statisticsValid, unlike a dropped value on a uniform axis.
  ex.statisticsValid = 1;
  EXPECT_EQ(ex.add(2, 1), -1);
  EXPECT_EQ(ex.findBin(2), -1);
  EXPECT_EQ(ex.addCount, 0u);
  EXPECT_EQ(ex.statisticsValid, 1);
}

TEST(GraphData, DisplayScaling) {
  const GraphData lin = linearAxis(11, 0, 10);
  // scaleToDisplay gives the value's fraction of the range times the pixels: (5 - 0) / (10 - 0) *
  // 200 = 100. On a log axis 10 is halfway from 1 to 100, so it maps to 1 of 2. A reversed range,
  // zero pixels or a log limit of 0 all give 0.
  EXPECT_DOUBLE_EQ(lin.scaleToDisplay(5, 0, 10, 200), 100.0);
  EXPECT_EQ(lin.scaleToDisplay(5, 10, 0, 200), 0.0);
  EXPECT_EQ(lin.scaleToDisplay(5, 0, 10, 0), 0.0);
  EXPECT_DOUBLE_EQ(lin.getDisplayValue(5, 0, 10, 200), 100.0);
  EXPECT_EQ(lin.getDisplayValue(11, 0, 10, 200), 0.0);
  EXPECT_EQ(lin.getDisplayValue(-0.5, 0, 10, 200), 0.0);
  const GraphData log(3, 1, 0, "T", "x", "y", 1, 100);
  EXPECT_DOUBLE_EQ(log.scaleToDisplay(10, 1, 100, 2), 1.0);
  EXPECT_EQ(log.scaleToDisplay(10, 0, 100, 2), 0.0);
}

TEST(GraphData, AtRejectsIndicesPastTheEnd) {
  GraphData g = linearAxis(3, 0, 1);
  // Index 3 is one past three bins. After release no index is valid, and the error carries no
  // detail text.
  EXPECT_EQ(errorCode([&] { g.at(3); }), ErrorIndexOutOfRange);
  g.release();
  EXPECT_EQ(errorCode([&] { g.at(0); }), ErrorIndexOutOfRange);
  try {
    g.at(7);
  } catch (const quivex_error& e) {
    EXPECT_TRUE(e.detail.empty());
  }
}

TEST(GraphData, NormaliseDividesByHits) {
  GraphData g = linearAxis(4, 0, 3);
  g.normalise();  // no hits: unchanged
  EXPECT_EQ(g.values(), std::vector<double>(4, 0.0));
  // Four hits of 1 land in bin 2, whose 4 divided by the 4 counted hits gives 1. The earlier call
  // with no hits left the zeros unchanged.
  for (int i = 0; i < 4; ++i) g.add(2, 1);
  g.add(-5, 1);  // dropped, not counted
  g.normalise();
  EXPECT_EQ(g.values(), (std::vector<double>{0, 0, 1, 0}));
}

TEST(GraphData, Statistics) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double max;
    int maxBin;
    double min;
    int minBin;
    int used, firstNonZero;
  };
  // The maximum starts at 0 in bin -1 and moves to any bin at least as large, so ties go to the
  // last bin and all-negative graphs keep -1; minimum ties also go last. usedBins is the last
  // non-zero bin plus one. With no non-zero bin, usedBins is every bin and firstNonZeroBin is the
  // last bin.
  const Case cases[] = {
      {"all zero", {0, 0, 0, 0}, 0, 3, 0, 3, 4, 3},
      {"ties go to the last bin", {0, 5, 2, 5, 0}, 5, 3, 0, 4, 4, 1},
      {"negatives are not a maximum", {-1, -3, -2}, 0, -1, -3, 1, 3, 0},
      {"value only in bin 0", {7, 0, 0}, 7, 0, 0, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphData g = linearAxis(static_cast<unsigned>(c.values.size()), 0, 10);
    for (size_t i = 0; i < c.values.size(); ++i) g.at(static_cast<unsigned>(i)) = c.values[i];
    g.computeStatistics();
    EXPECT_EQ(g.statisticsValid, 1);
    EXPECT_EQ(g.maximumValue, c.max);
    EXPECT_EQ(g.maximumBin, c.maxBin);
    EXPECT_EQ(g.minimumValue, c.min);
    EXPECT_EQ(g.minimumBin, c.minBin);
    EXPECT_EQ(g.usedBins, c.used);
    EXPECT_EQ(g.firstNonZeroBin, c.firstNonZero);
    EXPECT_DOUBLE_EQ(g.binWidth, 10.0 / c.values.size());  // n, not n - 1
  }

  // Explicit axis: the limits widen to the positions and the width is the smallest gap.
  GraphData ex = explicitAxis({3, 10, 4.5, -2});
  ex.computeStatistics();
  EXPECT_EQ(ex.axisMinimum(), -2.0);
  EXPECT_EQ(ex.axisMaximum(), 10.0);
  EXPECT_DOUBLE_EQ(ex.binWidth, 1.5);

  // With no bins the statistics still become valid, and binWidth is 1e99.
  GraphData none = linearAxis(0, 0, 1);
  none.computeStatistics();
  EXPECT_EQ(none.statisticsValid, 1);
  EXPECT_EQ(none.binWidth, 1e99);
}

// A line scan of a million points: the smallest gap between its positions is found
// among neighbours in order, not by comparing every pair (which took minutes); what
// is no finite number has no gap to anything.
TEST(GraphData, ExplicitAxisOfAMillionPointsFindsItsSmallestGapAtOnce) {
  // 7919 shares no factor with 1000000, so k * 7919 mod 1000000 visits every index once. The
  // positions are therefore a shuffled 0, 10, ..., 9999990 with gaps of 10.
  std::vector<double> positions(1000000);
  for (size_t k = 0; k < positions.size(); ++k)
    positions[k] = 10.0 * static_cast<double>((k * 7919) % positions.size());
  positions[123456] = 4321.25;  // 1.25 from 4320
  positions[5] = std::nan("");
  positions[6] = std::numeric_limits<double>::infinity();
  GraphData g = explicitAxis(positions);
  callGuarded("computeStatistics", [&] { g.computeStatistics(); });
  EXPECT_EQ(g.binWidth, 1.25);
  EXPECT_EQ(g.axisMaximum(), std::numeric_limits<double>::infinity());
}

TEST(GraphData, ClearAndRelease) {
  GraphData g = linearAxis(3, 0, 2);
  g.add(1, 4);
  g.computeStatistics();
  const double width = g.binWidth;
  // clear zeroes the bins, hit count and statistics but keeps binWidth and the axis limits, so the
  // maximum stays 2.
  g.clear();
  EXPECT_EQ(g.values(), std::vector<double>(3, 0.0));
  EXPECT_EQ(g.addCount, 0u);
  EXPECT_EQ(g.maximumValue + g.minimumValue, 0.0);
  EXPECT_EQ(g.maximumBin + g.minimumBin + g.usedBins + g.firstNonZeroBin + g.statisticsValid, 0);
  EXPECT_EQ(g.binWidth, width);
  EXPECT_EQ(g.axisMaximum(), 2.0);

  GraphData ex = explicitAxis({1, 2});
  // release frees both the value and the position storage down to capacity 0, but keeps the
  // labels.
  ex.release();
  EXPECT_EQ(ex.size(), 0u);
  EXPECT_EQ(ex.values().capacity(), 0u);
  EXPECT_EQ(ex.positions().capacity(), 0u);
  EXPECT_EQ(ex.title(), "Intensity");
}

TEST(GraphData, TextUsesSixDigitsAndTheClassicLocale) {
  // A comma-decimal global locale, as a GUI might set, must not leak into the text.
  const std::locale previous = std::locale::global(std::locale::classic());
  try {
    std::locale::global(std::locale("de_DE.UTF-8"));
  } catch (const std::runtime_error&) {
  }
  GraphData g(3, 0, 0, "Z Max", "Depth (nm)", "Hits (Normalized)", 0, 1);
  // With six significant digits 1/3 prints 0.333333 and 1234567 prints 1.23457e+06. The three bins
  // over 0 to 1 sit at 0, 0.5 and 1.
  g.at(0) = 1.0 / 3.0;
  g.at(2) = 1234567.0;
  std::string text = "prefix:";
  g.toText(text);
  std::locale::global(previous);
  EXPECT_EQ(text, "prefix:Z Max\nDepth (nm)\tHits (Normalized)\n0\t0.333333\n0.5\t0\n1\t1.23457e+06\n");

  std::string empty;
  linearAxis(0, 0, 1).toText(empty);
  EXPECT_EQ(empty, "T\nx\ty\n");
}

TEST(GraphData, WriteFileByFormat) {
  const TempDir dir;
  GraphData g = linearAxis(2, 0, 1);
  g.at(1) = 2.5;
  // write gives the same text layout toText builds: title, labels, then one tab-separated row per
  // bin.
  g.write(dir.file("graph.txt"));
  EXPECT_EQ(readWholeFile(dir.file("graph.txt")), "T\nx\ty\n0\t0\n1\t2.5\n");

  dir.write("other.txt", "old contents");
  // With format '*', writeFile leaves the existing file in place but empty.
  g.writeFile(dir.file("other.txt"), '*');
  EXPECT_TRUE(std::filesystem::exists(dir.file("other.txt")));
  EXPECT_EQ(readWholeFile(dir.file("other.txt")), "");

  // A file that cannot be written is reported, with its path and the system's reason.
  const std::string unwritable = dir.file("missing/graph.txt");
  try {
    g.write(unwritable);
    ADD_FAILURE() << "no error";
  } catch (const quivex_error& e) {
    EXPECT_EQ(e.code, ErrorFileWrite);
    EXPECT_EQ(e.detail, "the file could not be written: \"" + unwritable + "\" (No such file or directory)");
  }
}

TEST(GraphData, BlockRoundTripsByteForByte) {
  GraphData uniform(4, 1, 0, "Surface Radius of BE", "Radius (nm)", "Hits (Normalized) / nm\xC2\xB2", 1, 1000);
  uniform.add(10, 1.5);
  uniform.add(999, 0.25);
  GraphData ex = explicitAxis({0, 10, 30});
  ex.at(1) = 4;
  for (const GraphData* g : {&uniform, &ex}) {
    std::ostringstream out;
    g->writeBlock(out);
    std::istringstream in(out.str());
    GraphData back(in);
    // Reading consumes exactly the block, and statisticsValid is not stored, so it reads back as
    // 0.
    EXPECT_EQ(bytesRemaining(in), 0);
    EXPECT_EQ(back.values(), g->values());
    EXPECT_EQ(back.positions(), g->positions());
    EXPECT_EQ(back.yLabel(), g->yLabel());
    EXPECT_EQ(back.statisticsValid, 0);
    std::ostringstream again;
    back.writeBlock(again);
    EXPECT_EQ(again.str(), out.str());
  }

  // Exact layout of a small uniform block.
  GraphData small(1, 0, 0, "t", "", "yy", -1, 2);
  small.at(0) = 0.5;
  std::ostringstream out;
  small.writeBlock(out);
  // The block holds the version, bin count, minimum, maximum and two int32 fields. Then come the
  // title, x label and y label, each as a length and bytes, then one double per bin. The damaged
  // cases show that a second field of 1 means position and value pairs.
  const std::string expected =
      BlockBuilder().i32(30300004).i32(1).f64(-1).f64(2).i32(0).i32(0).str("t").str("").str("yy").f64(0.5).bytes();
  EXPECT_EQ(out.str(), expected);

  // A released graph still writes its header, with no bins.
  GraphData released = linearAxis(5, 0, 1);
  released.release();
  std::ostringstream rel;
  released.writeBlock(rel);
  std::istringstream relIn(rel.str());
  readInt32(relIn);
  EXPECT_EQ(readInt32(relIn), 0);
}

TEST(GraphData, BlockReadingVersionsAndDamage) {
  // Older than 3010403: only the version is read and the graph keeps its contents.
  GraphData g = linearAxis(2, 0, 1);
  g.at(0) = 3;
  // 3010402 is one below the cut-off, so readBlock reads that int32 alone and leaves 99 next in
  // the stream.
  std::istringstream old(BlockBuilder().i32(3010402).i32(99).bytes());
  g.readBlock(old);
  EXPECT_EQ(g.values(), (std::vector<double>{3, 0}));
  EXPECT_EQ(readInt32(old), 99);

  // Strings end at their first NUL.
  std::istringstream nul(BlockBuilder()
                             .i32(30300004)
                             .i32(0)
                             .f64(0)
                             .f64(1)
                             .i32(0)
                             .i32(0)
                             .i32(5)
                             .raw(std::string("ab\0cd", 5))
                             .str("x")
                             .str("y")
                             .bytes());
  EXPECT_EQ(GraphData(nul).title(), "ab");

  const std::string header = BlockBuilder().i32(30300004).bytes();
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each damaged block must throw ErrorInvalidStream: a count of -1, a million bins followed by
  // one double, two explicit bins with three of their four doubles, or a string length of 400 with
  // 3 bytes behind it.
  const Case damaged[] = {
      {"empty", ""},
      {"version only", header},
      {"negative count", BlockBuilder().i32(30300004).i32(-1).f64(0).f64(1).i32(0).i32(0).str("").str("").str("").bytes()},
      {"count beyond the bytes", BlockBuilder().i32(30300004).i32(1000000).f64(0).f64(1).i32(0).i32(0).str("").str("").str("").f64(1).bytes()},
      {"explicit pairs cut short", BlockBuilder().i32(30300004).i32(2).f64(0).f64(1).i32(0).i32(1).str("").str("").str("").f64(1).f64(2).f64(3).bytes()},
      {"string longer than the stream", BlockBuilder().i32(30300004).i32(0).f64(0).f64(1).i32(0).i32(0).i32(400).raw("abc").bytes()},
  };
  for (const Case& c : damaged) {
    std::istringstream in(c.bytes);
    EXPECT_EQ(errorCode([&] { GraphData read(in); }), ErrorInvalidStream) << c.name;
  }
}

TEST(GraphData, ManagerAndHolderCopyDeeply) {
  // A flag of 1 copies deeply, carrying statisticsValid and addCount with the bins. A flag of 0
  // deletes and returns null, and null in gives null out.
  EXPECT_EQ(manageGraphData(nullptr, 1), nullptr);
  GraphData g = linearAxis(3, 0, 2);
  g.add(1, 1);
  g.computeStatistics();
  GraphData* copy = manageGraphData(&g, 1);
  g.at(1) = 9;
  EXPECT_EQ(copy->at(1), 1.0);
  EXPECT_EQ(copy->statisticsValid, 1);
  EXPECT_EQ(copy->addCount, 1u);
  EXPECT_EQ(manageGraphData(copy, 0), nullptr);

  ClonePtr<GraphData> holder(new GraphData(g));
  const ClonePtr<GraphData> second(holder);
  ASSERT_NE(second.get(), holder.get());
  EXPECT_EQ(second->values(), holder->values());
}

}  // namespace
