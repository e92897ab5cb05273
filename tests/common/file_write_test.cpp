#include "common/file_write.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "test_util.hpp"

namespace tallix {
namespace {

TEST(WriteFileAtomic, WritesTheExactBytesAndReplacesAnOlderFile) {
  test::TempDir dir;
  const auto path = dir / "out.txt";
  test::write_bytes(path, "old contents that are longer\n");
  EXPECT_FALSE(write_file_atomic(path, "a\r\nb\n"));
  EXPECT_EQ(test::read_bytes(path), "a\r\nb\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WriteFileAtomic, AFailedWriteLeavesTheOlderFileAndNoPartialFile) {
  if (geteuid() == 0) {
    // Root ignores folder permissions; use a missing folder instead.
    test::TempDir dir;
    auto error = write_file_atomic(dir / "missing" / "out.txt", "x");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("missing"), std::string::npos);
    return;
  }
  test::TempDir dir;
  const auto path = dir / "out.txt";
  test::write_bytes(path, "keep me");
  chmod(dir.path().c_str(), 0500);
  auto error = write_file_atomic(path, "new");
  chmod(dir.path().c_str(), 0700);
  ASSERT_TRUE(error);
  EXPECT_EQ(test::read_bytes(path), "keep me");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace tallix
