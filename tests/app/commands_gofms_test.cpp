// SPDX-License-Identifier: GPL-3.0-or-later
// The multistate commands through the command loop: preconditions, per-group listings,
// console diagnostics and the listings of the example multisite data.
#include <gtest/gtest.h>

#include "app/group_view.hpp"
#include "app/program.hpp"
#include "app/scripted_ui.hpp"
#include "test_util.hpp"

namespace tallix::app {
namespace {

class GofmsCommandsTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  Program program{ui};
  CommandOutput posted;  // what the last command posted produced
  test::TempDir dir;

  void open_mark(const std::string& path) {
    ui.set_answers({path});
    program.post(Command::OpenMark);
    ASSERT_TRUE(program.loaded());
  }

  std::string fixture(const std::string& name, const std::string& bytes) {
    const auto path = dir / name;
    test::write_bytes(path, bytes);
    return path.string();
  }

  const CommandOutput& post(Command command) {
    ui.set_answers({});
    posted = program.post(command);
    return posted;
  }

  // The listings shown since index `from`, as tallix-cli prints them.
  std::string listings_since(size_t from) const {
    std::string out;
    for (size_t i = from; i < ui.listings.size(); ++i) {
      out += "#### " + ui.listings[i].title + "\n";
      for (const auto& line : ui.listings[i].lines) {
        out += line + "\n";
      }
    }
    return out;
  }
};

TEST_F(GofmsCommandsTest, PreconditionsRefuseWithTheirMessages) {
  struct Case {
    std::string file;  // MARK lines
    Command command;
    std::string message;
  } cases[] = {
      {"1101 1 ;\n0111 1 ;\n", Command::TestWbwa, " You can not make TESTWBWA for one site"},
      {"12 1 ;\n21 1 ;\n", Command::TestWbwa, " You can not make TESTWBWA if the number of occasion <3"},
      {"12 1 ;\n21 1 ;\n", Command::Test3G, " You can not make TEST3G if the number of occasion <3"},
      {"121 1 ;\n211 1 ;\n", Command::TestM, " You can not make TEST M if number of occasion <4"},
      {"12 1 ;\n21 1 ;\n", Command::Test3GTransience, " You can not make TEST3G if the number of occasion <3"},
      {"121 1 ;\n211 1 ;\n", Command::TestMImmediate, " You can not make TEST M if number of occasion <4"},
      {"1212 1 ;\n2121 1 ;\n", Command::TestMLater, " You can not make TEST M later if number of occasion <5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    open_mark(fixture("f.inp", c.file));
    const size_t shown = ui.listings.size();
    ui.messages.clear();
    post(c.command);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], std::make_pair(Caption::Error, c.message));
    EXPECT_EQ(posted.display, Display::Nothing);
    EXPECT_EQ(ui.listings.size(), shown);
    EXPECT_TRUE(ui.results.empty());  // a refused command hands over no result
  }
}

TEST_F(GofmsCommandsTest, EachSelectedGroupIsTestedOnItsOwnCounts) {
  // Two groups; group 2 has no animal in site 2 at occasion 2 (an empty batch there).
  open_mark(fixture("two.inp", "1212 3 0 ;\n2121 2 0 ;\n1122 4 2 ;\n2211 1 0 ;\n0121 2 0 ;\n1111 0 3 ;\n2202 5 0 ;\n"));
  ui.select_group(3);  // all
  post(Command::Test3G);
  ASSERT_EQ(ui.listings.back().title, "Test 3G");
  const Lines& lines = ui.listings.back().lines;
  // Per group: title, header, 4 rows (t = 2, 3; s = 1, 2), sum header, sum, separator.
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0], "TEST 3G, group =1");
  EXPECT_EQ(lines[8], "*******************************************");
  EXPECT_EQ(lines[9], "TEST 3G, group =2");
  EXPECT_EQ(lines[12], "    NaN    NaN  0.000  2.000  2.000    NaN");
  EXPECT_EQ(lines[17], "*******************************************");
  // The view each group is tested on: all histories, the group's own counts.
  const gofms::GroupView view = view_of(program.data(), 2);
  EXPECT_EQ(view.ns, 2);
  EXPECT_EQ(view.nc, 4);
  EXPECT_EQ(view.his, program.data().X);
  EXPECT_EQ(view.eff, program.data().effX.col(1).cast<double>());

  // The command's result: one Test3G per group, its listing and its console lines.
  ASSERT_FALSE(ui.results.empty());
  const results::CommandResult& result = ui.results.back();
  EXPECT_EQ(result.command, "test3g");
  EXPECT_EQ(result.title, "Test 3G");
  EXPECT_EQ(result.listing, lines);
  ASSERT_EQ(result.tests.size(), 2u);
  EXPECT_EQ(result.tests[1].test, "TEST3G");
  EXPECT_EQ(result.tests[1].group, 2);
  EXPECT_EQ(result.tests[1].components.size(), 4u);
  EXPECT_EQ(result.tests[1].components[1].method, results::Method::NotComputable);  // the empty batch
  EXPECT_FALSE(result.details.empty());
  const Lines& console = ui.console_lines;
  EXPECT_TRUE(std::equal(result.details.rbegin(), result.details.rend(), console.rbegin()));

  ui.select_group(2);
  const size_t handed = ui.results.size();
  post(Command::TestM);
  EXPECT_EQ(ui.results.size(), handed + 1);
  ASSERT_EQ(ui.listings.back().title, "Test M");
  EXPECT_EQ(ui.listings.back().lines[0], "TEST M, group =2");
  EXPECT_EQ(ui.listings.back().lines.back(), "*******************************************");
}

// The listings of the three commands on the example multisite files, checked against an
// independent computation of every component (tables counted from the file, pooling,
// Pearson and exact tests, and a multi-start EM fit of the Test M mixtures).
TEST_F(GofmsCommandsTest, ExampleListingsMatchTheirCheckedCopies) {
  for (const std::string name : {"geese", "titis"}) {
    SCOPED_TRACE(name);
    open_mark(test::example(name + ".inp").string());
    const size_t from = ui.listings.size();
    ui.console_lines.clear();
    post(Command::TestWbwa);
    post(Command::Test3G);
    post(Command::TestM);
    EXPECT_EQ(listings_since(from),
              test::read_bytes(test::source_dir() / "tests" / "app" / "golden" / ("gofms_" + name + ".txt")));
    const auto has = [&](const std::string& line) {
      return std::find(ui.console_lines.begin(), ui.console_lines.end(), line) != ui.console_lines.end();
    };
    EXPECT_TRUE(has("component testWBWA, occasion:2 sites:1"));
    EXPECT_TRUE(has("component test3G SR (transients), occasion:3 sites:2"));
    EXPECT_TRUE(has("component test3G , occasion:4 sites:1"));
    EXPECT_TRUE(has("occasion :2, last column : 1 for basis and 0 for mixture"));
  }
}

}  // namespace
}  // namespace tallix::app
