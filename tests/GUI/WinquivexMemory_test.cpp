// The GUI program under an address-space limit, as on a machine with little memory:
// the largest values the sample dialogs accept end in a refusal with its reason or in
// a finished job, and the windows stay usable.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "support/AddressSpaceLimit.h"

namespace {

const std::string kExampleSim = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";
constexpr rlim_t kAddressSpace = 4000000000;

class WinquivexMemory : public WinquivexRunTest {
 protected:
  void SetUp() override {
    WinquivexRunTest::SetUp();
    if (std::string(QUIVEX_TEST_SANITIZER) != "")
      GTEST_SKIP() << "a " << QUIVEX_TEST_SANITIZER << " sanitizer build cannot run under an address-space limit";
  }
  int run(const std::vector<std::string>& script) {
    const AddressSpaceLimit limit(kAddressSpace);
    return runProgram(dir, script, "nosplash");
  }
  std::vector<std::string> focus(const std::string& dump) { return dumpLines(dir.file(dump), "focus "); }
};

// A sphere of 1100 divisions (19.4 million triangles, fewer than a shape may have) is
// refused at OK from its count, before any triangle is made; 150 divisions are taken,
// drawn and built into regions.
TEST_F(WinquivexMemory, ARoundObjectTooLargeForMemoryIsRefusedAtOkAndASmallerOneIsBuilt) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]", "command 32771",
                 "window Edit Layers", "press 1240", "window Create Sample", "menu 32859", "activate Sphere_0",
                 "window Modify Cone, Cylinder or Sphere", "type 1268 1100", "press ok",
                 "dump " + dir.file("refused.txt"), "type 1268 150", "press ok", "window Create Sample",
                 "dialog-shot " + dir.file("create.png"), "press ok", "window Edit Layers",
                 "dialog-shot " + dir.file("layers.png"), "press ok",
                 "answer no", "exit"}),
            0)
      << log();
  const std::regex refusal(
      "message \\[Error\\] The sample's 1935[0-9]{4} triangles and their oct-tree would take about "
      "[0-9]+\\.[0-9] GB of memory; ([0-9]+\\.[0-9] GB|[0-9]+ MB) are available\\. Use fewer divisions or "
      "smaller meshes\\.");
  std::smatch found;
  const std::string text = log();
  EXPECT_TRUE(std::regex_search(text, found, refusal)) << text;
  EXPECT_EQ(focus("refused.txt"), std::vector<std::string>{"1268"});
  // The smaller sphere's triangles were made once for the regions.
  const std::string debugLog = readWholeFile(dir.file("program/winquivex_debuglog.txt"));
  EXPECT_TRUE(std::regex_search(debugLog, std::regex("Number of triangles for sample : 3588[0-9]{2}\n"))) << debugLog;
  expectNotBlank(dir.file("create.png"));
  expectNotBlank(dir.file("layers.png"));
}

}  // namespace
