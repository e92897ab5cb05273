// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_write.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <set>
#include <string>

#include "test_util.hpp"

namespace tallix {
namespace {

namespace fs = std::filesystem;

size_t entries(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

struct stat status_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(WriteFileAtomic, WritesTheExactBytesAndReplacesAnOlderFile) {
  test::TempDir dir;
  const auto path = dir / "out.txt";
  test::write_bytes(path, "old contents that are longer\n");
  EXPECT_TRUE(write_file_atomic(path, "a\r\nb\n").ok());
  EXPECT_EQ(test::read_bytes(path), "a\r\nb\n");
  EXPECT_EQ(entries(dir.path()), 1U);
}

TEST(WriteFileAtomic, AFailedWriteLeavesTheOlderFileAndNoPartialFile) {
  if (geteuid() == 0) {
    // Root ignores folder permissions; use a missing folder instead.
    test::TempDir dir;
    Status written = write_file_atomic(dir / "missing" / "out.txt", "x");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("missing"), std::string::npos);
    return;
  }
  test::TempDir dir;
  const auto path = dir / "out.txt";
  test::write_bytes(path, "keep me");
  chmod(dir.path().c_str(), 0500);
  Status written = write_file_atomic(path, "new");
  chmod(dir.path().c_str(), 0700);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(test::read_bytes(path), "keep me");
  EXPECT_EQ(entries(dir.path()), 1U);
}

// A link (or a chain of links, relative or absolute) is followed: the file at its end
// receives the bytes and every link stays a link; a dangling link creates its file.
TEST(WriteFileAtomic, FollowsSymbolicLinksToTheFileTheyName) {
  test::TempDir dir;
  fs::create_directory(dir / "data");
  const auto file = dir / "data" / "results.txt";
  test::write_bytes(file, "old");
  fs::create_symlink("data/results.txt", dir / "near");  // relative to the link's folder
  fs::create_symlink(dir / "near", dir / "far");         // a link to a link
  for (const char* name : {"near", "far"}) {
    SCOPED_TRACE(name);
    const std::string bytes = std::string("through ") + name + "\n";
    EXPECT_TRUE(write_file_atomic(dir / name, bytes).ok());
    EXPECT_EQ(test::read_bytes(file), bytes);
    EXPECT_TRUE(fs::is_symlink(dir / name));
  }
  EXPECT_EQ(entries(dir / "data"), 1U);

  fs::create_symlink("data/new.txt", dir / "dangling");
  EXPECT_TRUE(write_file_atomic(dir / "dangling", "made").ok());
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(test::read_bytes(dir / "data" / "new.txt"), "made");

  fs::create_symlink("loop", dir / "loop");
  Status written = write_file_atomic(dir / "loop", "x");
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().find("Too many levels of symbolic links"), std::string::npos) << written.error();
}

TEST(WriteFileAtomic, WritesIntoDevicesWithoutReplacingThem) {
  ASSERT_TRUE(fs::is_character_file("/dev/full"));
  Status written = write_file_atomic("/dev/full", "listing\n");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "cannot write /dev/full: No space left on device");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));

  EXPECT_TRUE(write_file_atomic("/dev/null", "listing\n").ok());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(append_file_atomic("/dev/null", "more\n").ok());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(WriteFileAtomic, WritesIntoAFifoWithoutReplacingIt) {
  test::TempDir dir;
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&fifo] { return test::read_bytes(fifo); });
  EXPECT_TRUE(write_file_atomic(fifo, "through the pipe\n").ok());
  EXPECT_EQ(reader.get(), "through the pipe\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(entries(dir.path()), 1U);
}

// /dev/stdout and its kin name an open descriptor: what it holds is written into (after
// what it already holds, for a regular file), never replaced.
TEST(WriteFileAtomic, WritesIntoTheFileOfADescriptorName) {
  test::TempDir dir;
  const auto file = dir / "redirected.txt";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "before\n", 7), 7);
  const ino_t inode = status_of(file).st_ino;
  EXPECT_TRUE(write_file_atomic("/dev/fd/" + std::to_string(fd), "listing\n").ok());
  ::close(fd);
  EXPECT_EQ(test::read_bytes(file), "before\nlisting\n");
  EXPECT_EQ(status_of(file).st_ino, inode);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_TRUE(write_file_atomic("/proc/self/fd/" + std::to_string(ends[1]), "piped").ok());
  ::close(ends[1]);
  char buffer[16] = {};
  EXPECT_EQ(::read(ends[0], buffer, sizeof buffer), 5);
  ::close(ends[0]);
  EXPECT_EQ(std::string(buffer), "piped");
}

TEST(WriteFileAtomic, KeepsTheModeAndOwnerOfTheFileItReplaces) {
  test::TempDir dir;
  const auto path = dir / "private.txt";
  test::write_bytes(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // Root can hand the file to another user first: the replacement must stay theirs.
  const bool other_owner = geteuid() == 0;
  const uid_t owner = other_owner ? 65534 : geteuid();
  const gid_t group = other_owner ? 65534 : getegid();
  if (other_owner) {
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
  }
  EXPECT_TRUE(write_file_atomic(path, "new").ok());
  const struct stat st = status_of(path);
  EXPECT_EQ(st.st_mode & 07777, 0600U);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(test::read_bytes(path), "new");

  if (!other_owner) {
    // A file we may not write to is not replaced behind its back.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    Status written = write_file_atomic(path, "newer");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("Permission denied"), std::string::npos) << written.error();
    EXPECT_EQ(test::read_bytes(path), "new");
  }
}

TEST(WriteFileAtomic, RefusesAFolder) {
  test::TempDir dir;
  Status written = write_file_atomic(dir.path(), "x");
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().find("Is a directory"), std::string::npos) << written.error();
  EXPECT_EQ(check_writable(dir.path()).error(), "Is a directory");
}

TEST(AppendFileAtomic, AppendsToTheFileAsItIsAndCreatesAMissingOne) {
  test::TempDir dir;
  const auto path = dir / "global.txt";
  EXPECT_TRUE(check_writable(path).ok());
  EXPECT_TRUE(append_file_atomic(path, "first\n").ok());
  EXPECT_TRUE(append_file_atomic(path, "second\n").ok());
  EXPECT_EQ(test::read_bytes(path), "first\nsecond\n");
  EXPECT_EQ(entries(dir.path()), 1U);
  EXPECT_EQ(check_writable(dir / "missing" / "global.txt").error(), "No such file or directory");
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A writer killed before its rename may leave a named temporary file (where the file
// system makes no unnamed ones): the next write to the same target removes it, but
// never one that a live writer holds, nor the files of other targets.
TEST(WriteFileAtomic, TheNextWriteRemovesWhatADeadWriterLeft) {
  test::TempDir dir;
  for (const char* name : {".out.rh.tmp123-456", ".out.rh.tmp999", ".other.rh.tmp1-2", ".out.rh.tmpnotours"}) {
    test::write_bytes(dir / name, "partial");
  }
  const auto live = dir / ".out.rh.tmp77-88";
  test::write_bytes(live, "being written");
  const int held = ::open(live.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_TRUE(write_file_atomic(dir / "out.rh", "new").ok());
  ::close(held);
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"out.rh", ".other.rh.tmp1-2", ".out.rh.tmpnotours", ".out.rh.tmp77-88"}));

  // kill -9 in the middle of a large write: the target is whole or absent, and after the
  // next write nothing else is left.
  const auto big = dir / "big.rh";
  test::write_bytes(big, "old\n");
  const pid_t child = ::fork();
  if (child == 0) {
    write_file_atomic(big, std::string(64u << 20, 'x'));
    ::_exit(0);
  }
  ::usleep(30000);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  const std::string after = test::read_bytes(big);
  EXPECT_TRUE(after == "old\n" || after.size() == (64u << 20));
  EXPECT_TRUE(write_file_atomic(big, "new\n").ok());
  ::unlink(live.c_str());
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"out.rh", "big.rh", ".other.rh.tmp1-2", ".out.rh.tmpnotours"}));
}

// Several files together: when one cannot be written none is (older files stay as they
// were) and the message says so; otherwise all are.
TEST(WriteFilesAtomic, WritesEveryFileOrNone) {
  test::TempDir dir;
  test::write_bytes(dir / "a.rh", "old a");
  const std::vector<std::pair<fs::path, std::string>> into_missing = {
      {dir / "a.rh", "new a"}, {dir / "b.rh", "new b"}, {dir / "missing" / "c.rh", "new c"}};
  Status written = write_files_atomic(into_missing, "cohort files");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().rfind("none of the 3 cohort files was written: cannot create a file in ", 0), 0u)
      << written.error();

  // The third one too large for the file size limit (a full disk in life).
  const std::vector<std::pair<fs::path, std::string>> too_large = {
      {dir / "a.rh", "new a"}, {dir / "b.rh", "new b"}, {dir / "c.rh", std::string(100, 'c')}};
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 50;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  written = write_files_atomic(too_large, "cohort files");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(),
            "none of the 3 cohort files was written: cannot write " + (dir / "c.rh").string() + ": File too large");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.rh"}));
  EXPECT_EQ(test::read_bytes(dir / "a.rh"), "old a");

  EXPECT_TRUE(write_files_atomic(too_large, "cohort files").ok());
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.rh", "b.rh", "c.rh"}));
  EXPECT_EQ(test::read_bytes(dir / "a.rh"), "new a");
  EXPECT_EQ(test::read_bytes(dir / "c.rh"), std::string(100, 'c'));
}

}  // namespace
}  // namespace tallix
