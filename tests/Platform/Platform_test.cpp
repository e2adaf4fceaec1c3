#include "Platform/Platform.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include <unistd.h>

#include "support/TempDir.h"

namespace {

std::string run(const std::string& command) {
  std::array<char, 512> buffer{};
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return output;
  while (std::fgets(buffer.data(), buffer.size(), pipe.get())) output += buffer.data();
  return output;
}

}  // namespace

TEST(Platform, ProgramFolderIsTheExecutablesUnlessOverridden) {
  TempDir install, work, redirected;
  const std::string program = install.file("print_program_dir");
  std::filesystem::copy_file(PRINT_PROGRAM_DIR, program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);

  const std::string plain = run("cd '" + work.path() + "' && env -u QUIVEX_PROGRAM_DIR '" + program + "'");
  EXPECT_EQ(plain, install.path() + "/Settings\n" + install.path() + "/print_program_dir_debuglog.txt\n");
  EXPECT_TRUE(std::filesystem::exists(install.file("print_program_dir_debuglog.txt")));

  const std::string moved =
      run("cd '" + work.path() + "' && QUIVEX_PROGRAM_DIR='" + redirected.path() + "/' '" + program + "'");
  EXPECT_EQ(moved, redirected.path() + "/Settings\n" + redirected.path() + "/print_program_dir_debuglog.txt\n");
  const std::string log = readWholeFile(redirected.file("print_program_dir_debuglog.txt"));
  EXPECT_NE(log.find("started"), std::string::npos);
}

TEST(Platform, ExecutablePathIsThisProgram) {
  EXPECT_EQ(Platform::executableFileName(), "test_Platform");
  EXPECT_EQ(Platform::executablePath().front(), '/');
}

TEST(Platform, ClocksProcessorsAndThreads) {
  EXPECT_GE(Platform::processorCount(), 1u);
  const int64_t before = Platform::monotonicMilliseconds();
  const uint32_t tick = Platform::tickCount();
  Platform::sleepMilliseconds(20);
  EXPECT_GE(Platform::monotonicMilliseconds() - before, 20);
  EXPECT_GE(static_cast<uint32_t>(Platform::tickCount() - tick), 19u);  // wrapping difference

  uint32_t other = 0;
  std::thread([&] { other = Platform::currentThreadId(); }).join();
  EXPECT_NE(other, Platform::currentThreadId());
  EXPECT_NE(other, 0u);
}

TEST(Platform, SeedOverrideWinsUntilCleared) {
  Platform::setSeedOverride(-12345);
  EXPECT_EQ(Platform::threadSeed(), -12345);
  Platform::setSeedOverride(std::nullopt);
  const int32_t expectedNear = static_cast<int32_t>(Platform::currentThreadId() ^ Platform::tickCount());
  // Tick count may move between the two reads; the thread id bits stay.
  EXPECT_EQ(Platform::threadSeed() >> 16, expectedNear >> 16);
}

