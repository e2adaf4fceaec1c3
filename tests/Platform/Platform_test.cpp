/*
 * Checks the platform helpers: where the program folder and its debug log lie, the executable's
 * own name and path, the clocks, processor count and thread ids, the seed override, and the
 * reopening of closed standard descriptors. Cases that depend on process state run in a separate
 * process. That is either a copied helper program started through a shell, whose printed lines are
 * compared, or a forked child that reports through its exit status.
 */
#include "Platform/Platform.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace {

// Runs the command through the shell and gathers what it prints, at most 512 bytes per read;
// pclose closes the pipe and waits for the command on every return, and a failed popen gives an
// empty string.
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

  // Started from another working folder with the variable unset, the helper must print its own
  // install folder's Settings and a debug log path named after the executable with _debuglog.txt,
  // and the log must be created there.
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


// In a child, whose descriptors 0 to 2 first go to a file of the test: those it closes
// are opened on /dev/null (0 for reading, 1 and 2 for writing), the others still go to
// the file. The child's exit status has a bit set for each descriptor that does not.
TEST(Platform, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  TempDir dir;
  const std::string file = dir.write("streams.txt", "");
  struct stat devNull {}, fileInfo {};
  ASSERT_EQ(::stat("/dev/null", &devNull), 0);
  ASSERT_EQ(::stat(file.c_str(), &fileInfo), 0);
  // Bit i set closes descriptor i: 0b101 closes 0 and 2 and leaves 1 on the file.
  for (const std::bitset<3> closed : {0b001, 0b010, 0b100, 0b101, 0b111}) {
    SCOPED_TRACE(closed.to_string());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child changes only its own descriptors and answers through _exit, so nothing of the test
    // process is touched.
    if (child == 0) {
      const int fd = ::open(file.c_str(), O_RDWR);
      for (int standard = 0; standard < 3; ++standard) {
        if (closed[standard])
          ::close(standard);
        else
          ::dup2(fd, standard);
      }
      ::close(fd);
      Platform::openClosedStandardDescriptors();
      int wrong = 0;
      for (int standard = 0; standard < 3; ++standard) {
        struct stat info {};
        const int access = ::fcntl(standard, F_GETFL) & O_ACCMODE;
        const bool right = ::fstat(standard, &info) != 0 ? false
                           : closed[standard]
                               ? S_ISCHR(info.st_mode) && info.st_rdev == devNull.st_rdev &&
                                     access == (standard == 0 ? O_RDONLY : O_WRONLY)
                               : info.st_dev == fileInfo.st_dev && info.st_ino == fileInfo.st_ino;
        // A descriptor that fails its check sets its bit: a wrong 2 alone exits with 4, printed as
        // 100.
        if (!right) wrong |= 1 << standard;
      }
      ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "wrong descriptors: " << std::bitset<3>(WEXITSTATUS(status));
  }
}
