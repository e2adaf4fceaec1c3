#include "Platform/ReplaceFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sys/stat.h>

#include "support/TempDir.h"

namespace {
bool write(const std::string& path, const std::string& text) {
  return Platform::replaceFileContents(path, std::ios::out | std::ios::binary,
                                       [&](std::ostream& out) { out << text; });
}
}  // namespace

TEST(ReplaceFile, ReplacesTheTargetOfALink) {
  TempDir dir;
  ASSERT_TRUE(write(dir.file("real.txt"), "old"));
  std::filesystem::create_symlink(dir.file("real.txt"), dir.file("link.txt"));
  ASSERT_TRUE(write(dir.file("link.txt"), "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.txt")));
  EXPECT_EQ(readWholeFile(dir.file("real.txt")), "new");
}

TEST(ReplaceFile, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
  TempDir dir;
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(write(dir.file("a.txt"), "x"));
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  ASSERT_EQ(::chmod(dir.file("a.txt").c_str(), 0640), 0);
  ASSERT_TRUE(write(dir.file("a.txt"), "y"));
  ASSERT_EQ(::stat(dir.file("a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(readWholeFile(dir.file("a.txt")), "y");
}

TEST(ReplaceFile, ExceptionsPassThroughAndRemoveTheTemporary) {
  TempDir dir;
  ASSERT_TRUE(write(dir.file("a.txt"), "old"));
  EXPECT_THROW(Platform::replaceFileContents(dir.file("a.txt"), std::ios::out,
                                             [](std::ostream& out) {
                                               out << "half";
                                               throw std::runtime_error("stop");
                                             }),
               std::runtime_error);
  EXPECT_EQ(readWholeFile(dir.file("a.txt")), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}
