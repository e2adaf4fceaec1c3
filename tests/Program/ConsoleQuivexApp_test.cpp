// The console's answers to the engine, called from many threads at once.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Program/ConsoleQuivexApp.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

TEST(ConsoleQuivexApp, MessagesFromManyThreadsKeepTheirLinesTogether) {
  // The test expects report_error to return the code it is given and askUserYesNo to answer yes
  // without input.
  ConsoleQuivexApp app(false);
  constexpr int kThreads = 8;
  constexpr int kMessages = 200;
  // Capture starts before any thread does, so every write lands in the strings read after the
  // joins.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&app, t] {
      for (int m = 0; m < kMessages; ++m) {
        app.tellUser("text " + std::to_string(t), "caption " + std::to_string(t));
        EXPECT_EQ(app.report_error(quivex_error(17)), 17);
        EXPECT_TRUE(app.askUserYesNo("?", "question"));
      }
    });
  for (std::thread& thread : threads) thread.join();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();

  std::istringstream outLines(out);
  int messages = 0;
  // Lines are read in pairs. A caption from one thread split from its text by another thread's
  // write breaks a pair. For example, thread 3's "caption 3" must be followed by "\ttext 3", and
  // substr(8) yields "3".
  for (std::string caption, text; std::getline(outLines, caption) && std::getline(outLines, text); ++messages) {
    ASSERT_EQ(caption.rfind("caption ", 0), 0u) << caption;
    EXPECT_EQ(text, "\ttext " + caption.substr(8));
  }
  // 8 threads times 200 messages gives 1600 caption/text pairs.
  EXPECT_EQ(messages, kThreads * kMessages);

  std::istringstream errLines(err);
  int errors = 0;
  for (std::string line; std::getline(errLines, line); ++errors)
    ASSERT_EQ(line, "The temporary folder is not empty: another running program may be using it, or an earlier run left files there.");
  // Each report_error call must add exactly one stderr line, 1600 in all.
  EXPECT_EQ(errors, kThreads * kMessages);
}
