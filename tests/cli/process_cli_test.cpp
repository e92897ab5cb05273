// SPDX-License-Identifier: GPL-3.0-or-later
// The tallix-cli program as a shell runs it: standard output on a full device, stopped by
// SIGINT or SIGTERM, and two programs writing one global file at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_util.hpp"

namespace tallix::cli {
namespace {

namespace fs = std::filesystem;

// Starts tallix-cli with its standard output and error sent to the files named.
pid_t start(std::vector<std::string> args, const std::string& out, const std::string& err) {
  args.insert(args.begin(), TALLIX_CLI_BINARY);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0) {
      ::_exit(127);
    }
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    std::vector<char*> argv;
    for (auto& a : args) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

struct Ended {
  bool exited = false;  // ended by exit(), not killed
  int status = -1;      // its exit status
};

Ended wait_for(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return {WIFEXITED(raw), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

std::string dipper() { return test::example("dipper.inp").string(); }

// What a file holds; empty while it does not exist yet.
std::string contents(const fs::path& path) { return fs::exists(path) ? test::read_bytes(path) : std::string(); }

TEST(CliProcess, StandardOutputOnAFullDeviceIsAnErrorInEveryFormat) {
  test::TempDir dir;
  const std::string err = (dir / "err").string();
  for (const std::string format : {"text", "json", "csv"}) {
    SCOPED_TRACE(format);
    const Ended end = wait_for(start({"--format", format, dipper(), "test3sr"}, "/dev/full", err));
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 1);
    EXPECT_NE(test::read_bytes(err).find("TALLIX ERROR:  Cannot write the standard output: No space left on device"),
              std::string::npos)
        << test::read_bytes(err);
  }
  // Standard error on the full device (the diagnostics of Test3G go there): the status
  // says so even though nothing can be printed.
  const Ended end =
      wait_for(start({test::example("geese.inp").string(), "test3g"}, (dir / "out").string(), "/dev/full"));
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1);
}

TEST(CliProcess, SignalAbandonsTheCommandWritesNothingAndExitsWith128PlusItsNumber) {
  test::TempDir dir;
  struct Case {
    int signal;
    int status;
    const char* name;
  };
  for (const Case c : {Case{SIGINT, 130, "SIGINT"}, Case{SIGTERM, 143, "SIGTERM"}}) {
    SCOPED_TRACE(c.name);
    const std::string out = (dir / "out").string(), err = (dir / "err").string();
    const fs::path listing = dir / "listing.txt";
    // A bootstrap of a million replicates, its listing to a single-step file.
    const pid_t pid =
        start({dipper(), "output", "single", "bootstrap-chat", "1000000", "1", listing.string()}, out, err);
    // Stopped once it is at work: the data summary is printed before the bootstrap starts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (contents(out).find("#### Summary") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, c.signal);
    const Ended end = wait_for(pid);
    EXPECT_TRUE(end.exited);  // not killed by the signal
    EXPECT_EQ(end.status, c.status);
    EXPECT_FALSE(fs::exists(listing));
    EXPECT_EQ(test::read_bytes(out).find("BOOTSTRAP"), std::string::npos);
    EXPECT_NE(test::read_bytes(err).find(std::string("Stopped by ") + c.name + ": bootstrap-chat was abandoned"),
              std::string::npos)
        << test::read_bytes(err);
    // Nothing else was left in the folder.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_TRUE(entry.path().filename() == "out" || entry.path().filename() == "err") << entry.path();
    }
  }
}

TEST(CliProcess, TwoProgramsWritingOneGlobalFileKeepEveryListing) {
  test::TempDir dir;
  const fs::path global = dir / "global.txt";
  // One listing, as the global file receives it.
  const fs::path one = dir / "one.txt";
  ASSERT_EQ(wait_for(start({dipper(), "output", "global", one.string(), "test3sr"}, (dir / "o").string(),
                           (dir / "e").string()))
                .status,
            0);
  const std::string listing = test::read_bytes(one);
  ASSERT_FALSE(listing.empty());
  // An older global file of that name is replaced, not added to.
  test::write_bytes(global, "an older file\n");

  std::string script = "open-mark " + dipper() + "\nselect all\noutput global " + global.string() + "\n";
  for (int k = 0; k < 60; ++k) {
    script += "test3sr\n";
  }
  test::write_bytes(dir / "script", script);
  std::vector<pid_t> writers;
  for (int w = 0; w < 2; ++w) {
    writers.push_back(start({"--quiet", "--script", (dir / "script").string()},
                            (dir / ("o" + std::to_string(w))).string(), (dir / ("e" + std::to_string(w))).string()));
  }
  for (pid_t pid : writers) {
    const Ended end = wait_for(pid);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0);
  }
  const std::string all = test::read_bytes(global);
  EXPECT_EQ(all.size(), 120 * listing.size());
  size_t whole = 0;
  for (size_t at = 0; at + listing.size() <= all.size() && all.compare(at, listing.size(), listing) == 0;
       at += listing.size()) {
    ++whole;
  }
  EXPECT_EQ(whole, 120u);
}

}  // namespace
}  // namespace tallix::cli
