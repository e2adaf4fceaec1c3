// Every test of the build tree has a time-out of at most half an hour, so that one that
// hangs fails alone instead of holding the run, also under a ctest started by hand.

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/CommandRun.h"

TEST(TestTimeOuts, EveryTestHasOneOfAtMostHalfAnHour) {
  constexpr double kLimit = 1800;
  const CommandRun run = runCommand(std::string("cd '") + QUIVEX_TEST_BINARY_DIR + "' && '" +
                                    QUIVEX_TEST_CTEST_COMMAND + "' --show-only=json-v1 2>/dev/null");
  ASSERT_EQ(run.status, 0);
  std::istringstream listing(run.output);
  boost::property_tree::ptree json;
  boost::property_tree::read_json(listing, json);
  int tests = 0;
  std::vector<std::string> without, tooLong;
  for (const auto& entry : json.get_child("tests")) {
    const boost::property_tree::ptree& test = entry.second;
    const std::string name = test.get<std::string>("name");
    // A test program that was not built stands as one test that fails at once.
    if (name.size() > 10 && name.compare(name.size() - 10, 10, "_NOT_BUILT") == 0) continue;
    ++tests;
    double timeout = 0;
    if (const auto properties = test.get_child_optional("properties"))
      for (const auto& property : *properties)
        if (property.second.get<std::string>("name") == "TIMEOUT") timeout = property.second.get<double>("value");
    if (timeout <= 0) without.push_back(name);
    if (timeout > kLimit) tooLong.push_back(name + " (" + std::to_string(timeout) + " s)");
  }
  // This very test is one of them.
  EXPECT_GT(tests, 0);
  EXPECT_TRUE(without.empty()) << without.size() << " test(s) without a time-out, the first " << without.front();
  EXPECT_TRUE(tooLong.empty()) << tooLong.size() << " test(s) with a time-out over " << kLimit << " s, the first "
                               << tooLong.front();
}
