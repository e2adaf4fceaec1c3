/*
 * Tests simulation_options: how it is built from defaults files, how its tagged binary block is
 * written and read, how it is copied, and how older block layouts are read. Serializing each group
 * with blockOf turns whole groups into byte strings, so a single comparison covers every stored
 * field. readOptions folds thrown quivex_error records into plain codes, so a case table can list
 * returned and thrown failures side by side. Legacy tests edit a LegacyFixture, build its bytes
 * with legacyBlock, read them into fresh options and check fields or codes. clearTestSettings runs
 * wherever leftover defaults files could change what the constructor loads.
 */
#include "Options/simulation_options.h"

#include <gtest/gtest.h>

#include "Base/Constants.h"
#include "Options/DefaultsFile.h"
#include "Options/OptionsRuntime.h"
#include "Options/OptionsTestSupport.h"
#include "Options/simulation_options_rw.h"
#include "support/CapturedLog.h"

namespace {

// The stored fields of every group, as their blocks.
std::string groupBlocks(const simulation_options& o) {
  // textExport is left out because the block does not carry it, as CurrentBlockLayoutAndRoundTrip
  // shows.
  return blockOf(o.physicModel) + blockOf(o.distributions) + blockOf(o.microscope) + blockOf(o.advBackSet) +
         blockOf(o.xray) + blockOf(o.energyByPosition) + blockOf(o.adf);
}

std::string optionsBlock(const simulation_options& o) {
  std::ostringstream out;
  // A write failure fails the calling test through the nonzero code, but whatever bytes were
  // produced are still returned.
  EXPECT_EQ(simulation_options_rw::write(o, out).code, 0);
  return out.str();
}

// Reads bytes; a thrown record comes back as its code plus 1000.
int32_t readOptions(simulation_options& o, const std::string& bytes) {
  std::istringstream in(bytes);
  try {
    // Returned codes pass through unchanged, so they stay below 1000 and cannot be mistaken for
    // thrown ones; a thrown ErrorTagNotFound comes back as 1000 + ErrorTagNotFound.
    return simulation_options_rw::read(o, in).code;
  } catch (const quivex_error& e) {
    return 1000 + e.code;
  }
}

simulation_options changedOptions() {
  simulation_options o;
  o.physicModel.maxSecondaryOrder = 4;
  o.distributions.backscatteredAngle.divisions = 45;
  o.microscope.electronCount = 777;
  o.advBackSet.workingDistance = 7.5;
  o.xray.xrayFlag = 1;
  o.energyByPosition.projection = 1;
  o.adf.minAngle = 0.05;
  return o;
}

// version decides which prefix fields legacyBlock writes, omitSection drops one section tag but
// keeps its values, the two flag bytes decide whether the sensor matrix follows, maxThreads is
// checked through the log, and endTag controls the closing tag.
struct LegacyFixture {
  int32_t version = 3010402;
  std::string omitSection;  // a section name left out
  uint8_t useSensor = 1;
  uint8_t matrixLoaded = 0;
  int32_t maxThreads = 3;
  bool endTag = true;
};

// A block of the layout files before 3.1.4.4 carry, with recognisable values.
std::string legacyBlock(const LegacyFixture& fixture) {
  BlockBuilder b;
  b.tag("*SIMULATIONOPT").i32(fixture.version);
  // The three noise values (2, 1, 3.5) are written only from 3010403; LegacyLayoutVersions expects
  // them as noise kind, switch and percentage.
  if (fixture.version >= 3010403) b.i32(2).i32(1).f64(3.5);
  if (fixture.version >= 3010400)
    for (int i = 0; i < 10; ++i) b.f64(100.0 + i);
  if (fixture.version >= 3010309)
    for (int i = 0; i < 6; ++i) b.i32(1);
  // The lambda returns the builder so that a section's values chain after it; an omitted section
  // loses only its tag, so its values still sit in the stream.
  auto section = [&](const std::string& name) {
    if (name != fixture.omitSection) b.tag(name);
    return &b;
  };
  section("*DISTSELECT")->i32(0).i32(0).i32(1).i32(0).i32(1).i32(0).i32(1);
  // Distinct counts (11 to 15, 21 to 23) identify which field takes which count; for example, the
  // ninth value, 15, must land in backscatteredAngle.divisions.
  section("*DISTNUMPTS")->i32(11).i32(12).i32(13).i32(14).i32(-1).i32(21).i32(22).i32(23).i32(15);
  section("*XRAY")->i32(321).f64(41.0).i32(1);
  section("*ENERGYBYPOS")->i32(0).i32(2).i32(3).i32(4);
  // These untagged values hold the grid centre, the cartesian size and the visible energy fraction
  // of 0.3.
  for (double v : {1.0, 2.0, 3.0, 400.0, 500.0, 600.0, 0.3}) b.f64(v);
  // The int32 0 just before the f32 2.5 is the shot-noise switch that LegacyShotNoiseSwitch
  // overwrites.
  section("*MICROSETUP")->f64(0.0).f64(7.0).f64(0.01).f64(-2.0).f64(1.7).i32(1).i32(0).i32(2000).f64(0.0).f64(20.0)
      .f64(1.0).i32(99).i32(1).i32(0).i32(0).f32(2.5f);
  section("*SIMOPTIONS")->i32(100).i32(4).i32(1).i32(1).i32(fixture.maxThreads).i32(0);
  section("*RANGESETTING")->i32(2).f64(1.0).f64(2.0);
  section("*MATRIXSETTING")->byte(fixture.useSensor).f64(11.0).f64(2.0).f64(3.0).byte(fixture.matrixLoaded);
  // The 101 x 101 doubles are present only when both flag bytes are nonzero, matching the cases of
  // LegacySensorMatrixNeedsBothFlags.
  if (fixture.useSensor && fixture.matrixLoaded)
    for (int i = 0; i < 101 * 101; ++i) b.f64(0.5);
  // Filter fields follow the matrix, then 101 filter values and the filterByEnergy flag; tests
  // check 30.0, filterValues[100] of 0.9 and the flag 1 to prove the fields after the matrix line
  // up.
  b.f64(0.0).f64(0.0).f64(30.0).f64(1.0);
  for (int i = 0; i < 101; ++i) b.f64(0.9);
  b.i32(1);
  section("*FLAGSPHYSICMO")->i32(1).i32(1).i32(2).i32(3).i32(0).i32(4).i32(2);
  section("*PHYSICSETTING")->i32(6).f64(0.07).f64(0.0005).f64(0.2).f64(0.3);
  section("*ADFSETTINGS")->i32(0).i32(1).f64(0.6).f64(0.1).i32(50);
  if (fixture.endTag) b.tag("*SIMOPTIONS_END");
  return b.bytes();
}

}  // namespace

TEST(simulation_options, EmptySettingsGiveResetValuesAndTheMasks) {
  // Without this, defaults files left by another test would feed the constructor instead of the
  // reset values.
  clearTestSettings();
  const simulation_options o;
  EXPECT_EQ(blockOf(o.physicModel), blockOf(OptionsPhysicModel()));
  EXPECT_EQ(blockOf(o.microscope), blockOf(OptionsMicroscope()));
  EXPECT_EQ(blockOf(o.distributions), blockOf(OptionsDistributions()));
  EXPECT_EQ(o.distributions.xrayDivisions, 500);
  EXPECT_EQ(blockOf(o.advBackSet), blockOf(OptionsAdvBackSet()));
  EXPECT_EQ(blockOf(o.xray), blockOf(OptionsXRay()));
  EXPECT_EQ(blockOf(o.energyByPosition), blockOf(OptionsEnergyByPosition()));
  EXPECT_EQ(blockOf(o.adf), blockOf(OptionsADFSet()));
  const TextExportOptions& m = o.textExport;
  // Comparing all nine masks as one vector reports every wrong mask at once.
  EXPECT_EQ((std::vector<uint32_t>{m.collisions, m.trajectories, m.scanPoint, m.elementsExtra, m.elements, m.regions,
                                   m.sampleObjects, m.reserved, m.collisionTypes}),
            (std::vector<uint32_t>{479, 120, 28143, 65535, 65535, 65535, 255, 65535, 3}));
}

TEST(simulation_options, DamagedDefaultsFileResetsOnlyItsGroup) {
  clearTestSettings();
  OptionsPhysicModel physics;
  physics.maxSecondaryOrder = 2;
  const std::string physicsBlock = blockOf(physics);
  // The end tag cut short.
  std::ofstream(defaultsFilePath(OptionDefaultsFiles::kPhysicModel), std::ios::binary)
      << physicsBlock.substr(0, physicsBlock.size() - 3);
  OptionsMicroscope microscope;
  microscope.electronCount = 1234;
  ASSERT_EQ(microscope.writeFile(defaultsFilePath(OptionDefaultsFiles::kMicroscope)).code, 0);

  // The damaged physics file must fall back to reset values, while the intact microscope file
  // still supplies electronCount 1234.
  const simulation_options o;
  EXPECT_EQ(blockOf(o.physicModel), blockOf(OptionsPhysicModel()));
  EXPECT_EQ(o.microscope.electronCount, 1234);
  // Cleared again so the microscope defaults file cannot leak into later tests.
  clearTestSettings();
}

TEST(simulation_options, CurrentBlockLayoutAndRoundTrip) {
  clearTestSettings();
  const std::string bytes = optionsBlock(simulation_options());
  // A default block is 1786 bytes; the sensor-matrix test adds 81608 to this for a stored matrix.
  ASSERT_EQ(bytes.size(), 1786u);
  EXPECT_EQ(bytes.substr(0, 20), std::string("\x10\0\0\0*SIMULATIONOPT%\0", 20));
  EXPECT_EQ(bytes.substr(20, 4), std::string("\x64\x57\xce\x01", 4));
  std::string::size_type previous = 0;
  // Each group tag must appear after the one before it, so the offsets strictly increase in the
  // listed order.
  for (const char* tag : {"*ADF_SET_BEG", "*MATRX_SET_BEG", "*DIST_OPT_BEG", "*EN_POS_SET_BEG", "*MICRO_SET_BEG",
                          "*PHYS_MOD_BEG", "*XRAY_OPT_BEG"}) {
    SCOPED_TRACE(tag);
    const auto offset = tagOffset(bytes, tag);
    ASSERT_NE(offset, std::string::npos);
    EXPECT_GT(offset, previous);
    previous = offset;
  }
  EXPECT_EQ(bytes.substr(bytes.size() - 20), std::string("\x10\0\0\0*SIM_OPT_END%%%\0", 20));

  const simulation_options written = changedOptions();
  simulation_options loaded;
  // Setting collisions beforehand shows that read leaves the masks untouched, since they are not
  // in the block.
  loaded.textExport.collisions = 1;  // the masks are not in the block
  EXPECT_EQ(readOptions(loaded, optionsBlock(written)), 0);
  EXPECT_TRUE(groupBlocks(loaded) == groupBlocks(written));
  EXPECT_EQ(loaded.textExport.collisions, 1u);
}

TEST(simulation_options, CopiesAreDeep) {
  simulation_options a = changedOptions();
  // After assignment, changing a's matrix must not reach b, which proves the matrix storage is not
  // shared.
  a.advBackSet.sensorMatrix = Matrix2D(101, 101, 0.25);
  a.advBackSet.matrixLoaded = 1;
  a.textExport.regions = 7;
  simulation_options b;
  b = a;
  EXPECT_TRUE(groupBlocks(b) == groupBlocks(a));
  a.advBackSet.sensorMatrix.values[3][3] = 1.0;
  EXPECT_EQ(b.advBackSet.sensorMatrix.values[3][3], 0.25);
  EXPECT_EQ(b.textExport.regions, 7u);
}

TEST(simulation_options, BlocksWithTheOldRuntimeGroup) {
  OptionsRuntime runtime;
  runtime.maxThreads = 7;
  const simulation_options source = changedOptions();
  // The runtime group sits between the physics and xray blocks; the log check shows it is read
  // only below 30107002, and above that the next tag search skips it.
  for (int32_t version : {3010404, 30107001, 30107002}) {
    SCOPED_TRACE(version);
    const std::string bytes = BlockBuilder()
                                  .tag("*SIMULATIONOPT")
                                  .i32(version)
                                  .block(source.adf)
                                  .block(source.advBackSet)
                                  .block(source.distributions)
                                  .block(source.energyByPosition)
                                  .block(source.microscope)
                                  .block(source.physicModel)
                                  .block(runtime)
                                  .block(source.xray)
                                  .tag("*SIM_OPT_END")
                                  .bytes();
    // Declared before the read so the maxThreads message is captured.
    CapturedLog log;
    simulation_options loaded;
    EXPECT_EQ(readOptions(loaded, bytes), 0);
    EXPECT_TRUE(groupBlocks(loaded) == groupBlocks(source));
    // Read (and logged) only for the versions that hold it; skipped by the tag search after.
    EXPECT_EQ(log.holds("Maximum number of threads: 7"), version < 30107002);
  }
}

TEST(simulation_options, MissingTagsReturnedOrThrown) {
  const std::string good = optionsBlock(changedOptions());
  struct Case {
    const char* what;
    std::string bytes;
    int32_t expected;  // 1000 + code when thrown
  };
  // Cutting the last 20 bytes removes the end tag, the same 20 bytes the layout test compares.
  std::string noEnd = good.substr(0, good.size() - 20);
  std::string noXRay = good;
  // Overwriting four bytes of the xray tag makes it unfindable while keeping the block the same
  // length.
  noXRay.replace(tagOffset(good, "*XRAY_OPT_BEG"), 4, "*YYY");
  // A missing start tag is returned as a code, while a missing end or group tag is thrown, hence
  // the 1000 offset.
  const Case cases[] = {
      {"no start tag", good.substr(20), ErrorTagNotFound},
      {"empty", "", ErrorTagNotFound},
      {"no end tag", noEnd, 1000 + ErrorTagNotFound},
      {"no group tag", noXRay, 1000 + ErrorTagNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simulation_options o;
    EXPECT_EQ(readOptions(o, c.bytes), c.expected);
  }
  // A failed stream is not a file.
  std::istringstream failed(good);
  // A stream already in a failed state gives ErrorInvalidStream rather than a tag error, and so
  // does an ifstream that was never opened.
  failed.setstate(std::ios::failbit);
  simulation_options o;
  EXPECT_EQ(simulation_options_rw::read(o, failed).code, ErrorInvalidStream);
  std::ifstream closed;
  EXPECT_EQ(simulation_options_rw::read(o, closed).code, ErrorInvalidStream);
}

TEST(simulation_options, LegacyLayoutVersions) {
  struct Case {
    int32_t version;
    int32_t expected;
  };
  // 3010304 and 3010306 are refused while 3010305 between them is accepted, so acceptance is not a
  // single lower bound.
  const Case cases[] = {{3010304, ErrorFileVersion}, {3010306, ErrorFileVersion}, {3010305, 0},
                        {3010309, 0},                {3010399, 0},                {3010400, 0},
                        {3010402, 0},                {3010403, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    LegacyFixture fixture;
    fixture.version = c.version;
    simulation_options o;
    // The presets differ from what reading must yield, so each expectation proves the field was
    // written, even for refused versions whose flags, limits and scanning mode are still checked.
    o.distributions.maximumDepth.logarithmic = 1;
    o.microscope.scanningMode = 2;
    o.microscope.noisePercentage = 9.0;
    ASSERT_EQ(readOptions(o, legacyBlock(fixture)), c.expected);
    const auto& d = o.distributions;
    EXPECT_EQ(o.microscope.scanningMode, 0);
    // Log flags: absent below 3010309.
    const int32_t flag = c.version >= 3010309 ? 1 : 0;
    for (const DistributionRange* r :
         {&d.maximumDepth, &d.backscatteredEnergy, &d.transmittedEnergy, &d.backscatteredRadius, &d.backscatteredAngle})
      EXPECT_EQ(r->logarithmic, flag);
    EXPECT_EQ(d.xrayLogarithmic, flag);
    // Limits: all auto below 3010400.
    EXPECT_EQ(d.backscatteredEnergy.maximum, c.version >= 3010400 ? 100.0 : kAutoRangeLimit);
    EXPECT_EQ(d.backscatteredAngle.minimum, c.version >= 3010400 ? 109.0 : kAutoRangeLimit);
    EXPECT_EQ(d.maximumDepth.maximum, c.version >= 3010400 ? 106.0 : kAutoRangeLimit);
    // Noise is checked only for accepted versions.
    if (c.expected != 0) continue;
    // Noise: defaults below 3010403, then the shot-noise switch of the microscope section (0 here).
    EXPECT_EQ(o.microscope.noiseKind, 2);
    EXPECT_EQ(o.microscope.simulateNoise, c.version >= 3010403 ? 1 : 0);
    EXPECT_EQ(o.microscope.noisePercentage, c.version >= 3010403 ? 3.5 : 0.0);
  }
}

TEST(simulation_options, LegacySectionsFillTheirFields) {
  LegacyFixture fixture;
  simulation_options o;
  // Fields that no legacy section covers must keep their earlier values through the read.
  o.adf.quantumEfficiency = 0.4;                 // in no legacy section: kept
  o.distributions.sphericDivisions = 17;         // likewise
  CapturedLog log;
  ASSERT_EQ(readOptions(o, legacyBlock(fixture)), 0);
  const auto& d = o.distributions;
  EXPECT_EQ(d.xrayEnabled, 0);
  EXPECT_EQ(d.backscatteredEnergy.enabled, 1);
  EXPECT_EQ(d.backscatteredAngle.enabled, 1);
  EXPECT_EQ(d.energyByPositionEnabled, 0);
  EXPECT_EQ(d.maximumDepth.divisions, 11);
  EXPECT_EQ(d.backscatteredRadius.divisions, 14);
  EXPECT_EQ(d.cartesianDivisions[0], 21);
  EXPECT_EQ(d.cartesianDivisions[2], 23);
  EXPECT_EQ(d.backscatteredAngle.divisions, 15);
  EXPECT_EQ(d.xrayDivisions, 321);
  EXPECT_EQ(o.xray.xrayValue, 41.0);
  EXPECT_EQ(o.energyByPosition.projection, 2);
  EXPECT_EQ(d.gridCentre[2], 3.0);
  EXPECT_EQ(d.cartesianSize[0], 400.0);
  EXPECT_EQ(o.energyByPosition.visibleEnergyFraction, 0.3);
  EXPECT_EQ(o.microscope.beamRadius, 7.0);
  EXPECT_EQ(o.microscope.electronCount, 2000);
  EXPECT_EQ(o.microscope.beamEnergy, 20.0);
  EXPECT_EQ(o.microscope.generateSecondaryElectrons, 1);
  EXPECT_EQ(o.microscope.scanPointSpacing, 2.5f);
  EXPECT_EQ(o.microscope.keepPointDistributions, 1);
  EXPECT_TRUE(log.holds("Maximum number of threads: 3"));
  EXPECT_EQ(d.maximumRangeMode, 2);
  EXPECT_EQ(o.advBackSet.workingDistance, 11.0);
  EXPECT_EQ(o.advBackSet.filterMaximumEnergy, 30.0);
  EXPECT_EQ(o.advBackSet.filterValues[100], 0.9);
  EXPECT_EQ(o.advBackSet.filterByEnergy, 1);
  EXPECT_EQ(o.physicModel.randomNumberGenerator, 1);
  EXPECT_EQ(o.physicModel.directionCosineModel, 0);  // kept as read in this layout
  EXPECT_EQ(o.physicModel.ionisationPotentialModel, 2);
  EXPECT_EQ(o.physicModel.maxSecondaryOrder, 6);
  EXPECT_EQ(o.physicModel.minimumElectronEnergy, 0.07);
  EXPECT_EQ(o.physicModel.residualEnergyLoss, 0.0005);
  EXPECT_EQ(o.adf.enabled, 0);
  EXPECT_EQ(o.adf.maxKeptAngles, 50);
  EXPECT_EQ(o.adf.quantumEfficiency, 0.4);
  EXPECT_EQ(d.sphericDivisions, 17);
}

TEST(simulation_options, LegacyShotNoiseSwitch) {
  LegacyFixture fixture;
  std::string bytes = legacyBlock(fixture);
  // The switch is the int32 just before the float spacing and the "*SIMOPTIONS" tag.
  const auto at = tagOffset(bytes, "*SIMOPTIONS") - 4 - 8;
  // With the switch set to 1, noiseKind becomes 1 instead of the default 2, and noise simulation
  // turns on.
  bytes.replace(at, 4, BlockBuilder().i32(1).bytes());
  simulation_options o;
  ASSERT_EQ(readOptions(o, bytes), 0);
  EXPECT_EQ(o.microscope.noiseKind, 1);
  EXPECT_EQ(o.microscope.simulateNoise, 1);
}

TEST(simulation_options, LegacyMissingSections) {
  struct Case {
    const char* omitted;
    int32_t expected;
  };
  // Three missing section tags are returned as codes, but a missing ADF tag is thrown.
  const Case cases[] = {{"*DISTSELECT", ErrorTagNotFound},   {"*RANGESETTING", ErrorTagNotFound},
                        {"*PHYSICSETTING", ErrorTagNotFound}, {"*ADFSETTINGS", 1000 + ErrorTagNotFound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.omitted);
    LegacyFixture fixture;
    fixture.omitSection = c.omitted;
    simulation_options o;
    EXPECT_EQ(readOptions(o, legacyBlock(fixture)), c.expected);
    // The read stops at the missing section without undoing what came before it.
    if (std::string(c.omitted) == "*RANGESETTING") {
      // Everything before the missing section is already read.
      EXPECT_EQ(o.distributions.maximumDepth.divisions, 11);
      EXPECT_EQ(o.xray.xrayValue, 41.0);
      EXPECT_EQ(o.energyByPosition.visibleEnergyFraction, 0.3);
      EXPECT_EQ(o.microscope.electronCount, 2000);
      // maximumRangeMode stays 0 rather than the 2 that the skipped range section holds.
      EXPECT_EQ(o.distributions.maximumRangeMode, 0);
    }
  }
  LegacyFixture noEnd;
  noEnd.endTag = false;
  simulation_options o;
  // A missing closing tag in the legacy layout is thrown, as in the current layout.
  EXPECT_EQ(readOptions(o, legacyBlock(noEnd)), 1000 + ErrorTagNotFound);
}

TEST(simulation_options, LegacySensorMatrixNeedsBothFlags) {
  struct Case {
    uint8_t useSensor, matrixLoaded;
    bool matrix;
    uint8_t flagAfter;
  };
  // Only when both flags are 1 is a matrix kept and matrixLoaded left at 1; any other pair clears
  // the flag.
  for (const Case& c : {Case{1, 1, true, 1}, Case{0, 1, false, 0}, Case{1, 0, false, 0}, Case{0, 0, false, 0}}) {
    SCOPED_TRACE(testing::Message() << int(c.useSensor) << "/" << int(c.matrixLoaded));
    LegacyFixture fixture;
    fixture.useSensor = c.useSensor;
    fixture.matrixLoaded = c.matrixLoaded;
    simulation_options o;
    ASSERT_EQ(readOptions(o, legacyBlock(fixture)), 0);
    EXPECT_EQ(o.advBackSet.hasFullSensorMatrix(), c.matrix);
    EXPECT_EQ(o.advBackSet.matrixLoaded, c.flagAfter);
    EXPECT_EQ(o.advBackSet.filterByEnergy, 1);  // the fields after the matrix line up
    // Re-saving writes matrix bytes only with a matrix.
    const std::string saved = optionsBlock(o);
    // 81608 is 101 * 101 doubles of 8 bytes each, written only when a matrix is held.
    EXPECT_EQ(saved.size(), c.matrix ? 1786u + 81608u : 1786u);
    simulation_options again;
    ASSERT_EQ(readOptions(again, saved), 0);
    // Reading the saved bytes back must reproduce the group exactly, with or without the matrix.
    EXPECT_TRUE(blockOf(again.advBackSet) == blockOf(o.advBackSet));
  }
}
