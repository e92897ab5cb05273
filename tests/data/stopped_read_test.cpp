// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a data file under a raised stop flag: every reader and verifier gives up with
// Cancelled instead of a result, and reads the same file as usual once the flag is down.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/stop.hpp"
#include "data/mark.hpp"
#include "data/text_scan.hpp"
#include "data/verdane.hpp"
#include "test_util.hpp"

namespace tallix::data {
namespace {

// A Verdane file of `rows` histories, K = 3, one group: long enough to cross several polls
// of the line loops.
std::string verdane_text(int rows) {
  std::string text = std::to_string(rows) + " 4\n$\n$\n";
  for (int i = 0; i < rows; ++i) {
    text += (i % 2 == 0) ? "1 0 1 1\n" : "0 1 1 2\n";
  }
  return text;
}

std::string mark_text(int rows) {
  std::string text;
  for (int i = 0; i < rows; ++i) {
    text += (i % 2 == 0) ? "101 1;\n" : "011 2;\n";
  }
  return text;
}

TEST(StoppedRead, EveryReaderAndVerifierStopsUnderARaisedFlagAndReadsWithoutIt) {
  test::TempDir dir;
  const int rows = 3 * 4096 + 5;
  const auto rh = dir / "large.rh";
  const auto inp = dir / "large.inp";
  test::write_bytes(rh, verdane_text(rows));
  test::write_bytes(inp, mark_text(rows));
  const std::string rh_text = verdane_text(rows);
  const std::string inp_text = mark_text(rows);

  // Each entry point, and the number of rows it finds when it runs to the end (-1 for a
  // verifier: no error then).
  const std::vector<std::pair<const char*, std::function<long()>>> entries{
      {"read_mark", [&] { return static_cast<long>(read_mark(inp)->X.rows()); }},
      {"parse_mark", [&] { return static_cast<long>(parse_mark(inp_text)->X.rows()); }},
      {"verify_mark", [&] { return verify_mark(inp).ok() ? -1L : 0L; }},
      {"verify_mark_text", [&] { return verify_mark_text(inp_text).ok() ? -1L : 0L; }},
      {"read_verdane", [&] { return static_cast<long>(read_verdane(rh)->table.rows()); }},
      {"parse_verdane", [&] { return static_cast<long>(parse_verdane(rh_text)->table.rows()); }},
      {"verify_verdane", [&] { return verify_verdane(rh).ok() ? -1L : 0L; }},
      {"verify_verdane_text", [&] { return verify_verdane_text(rh_text).ok() ? -1L : 0L; }},
  };
  for (const auto& [name, run] : entries) {
    SCOPED_TRACE(name);
    std::atomic<bool> stop{true};
    {
      const StopScope scope(&stop);
      EXPECT_THROW(run(), Cancelled);
    }
    stop = false;
    const StopScope scope(&stop);
    const long found = run();
    EXPECT_TRUE(found == rows || found == -1) << found;
  }
}

// Another program cuts the file short while it is mapped and read: the read is refused
// with the reason instead of the program ending on SIGBUS, and the file reads as usual
// once it is whole again.
TEST(StoppedRead, AFileCutShortWhileItIsReadIsRefused) {
  test::TempDir dir;
  const auto inp = dir / "cut.inp";
  const int rows = 100000;  // 700 KB: many pages past the cut
  const std::string text = mark_text(rows);
  test::write_bytes(inp, text);
  const auto lines = detail::read_decoded_file(inp, [&](std::string_view bytes) -> Expected<long> {
    std::filesystem::resize_file(inp, 4096);
    return static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n'));
  });
  ASSERT_FALSE(lines.ok());
  EXPECT_EQ(lines.error(), " Cannot read the file " + inp.string() + ": it changed while it was read");

  test::write_bytes(inp, text);
  const auto f = read_mark(inp);
  ASSERT_TRUE(f.ok()) << f.error();
  EXPECT_EQ(f->n(), rows);
}

}  // namespace
}  // namespace tallix::data
