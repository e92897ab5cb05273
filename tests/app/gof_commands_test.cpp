// SPDX-License-Identifier: GPL-3.0-or-later
// The single-state goodness-of-fit commands through the command loop, with scripted
// dialogs: preconditions, group selection, the m-array's lifecycle and file, and the
// listings of the dipper example against a checked golden file.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/program.hpp"
#include "app/scripted_ui.hpp"
#include "test_util.hpp"

namespace tallix::app {
namespace {

namespace fs = std::filesystem;

// The worked m-array example, K = 3, one group: 110 x2, 101 x1, 011 x-1, 100 x4.
const char* const k_worked = "4 4\n$\n$\n1 1 0 2\n1 0 1 1\n0 1 1 -1\n1 0 0 4\n";

// Five occasions, three groups.
const char* const k_three_groups =
    "5 8\n$\n$\n"
    "1 1 0 1 1 3 1 2\n"
    "0 1 1 0 1 2 4 1\n"
    "1 0 1 1 0 1 2 5\n"
    "0 0 1 1 1 4 1 1\n"
    "1 1 1 0 0 2 3 2\n";

// Two sites, four occasions.
const char* const k_two_sites = "2 5\n$\n$\n1 2 0 1 3\n0 1 1 2 2\n";

const std::string k_stars(43, '*');

class GofCommandsTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  Program program{ui};
  CommandOutput posted;  // what the last command posted produced
  test::TempDir dir;

  const CommandOutput& post(Command command, std::vector<std::string> answers = {}) {
    ui.set_answers(std::move(answers));
    posted = program.post(command);
    return posted;
  }

  void open_verdane(const std::string& bytes, const std::string& K) {
    test::write_bytes(dir / "data.rh", bytes);
    post(Command::OpenVerdane, {(dir / "data.rh").string(), K});
    ASSERT_TRUE(program.loaded());
  }

  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& [caption, text] : ui.messages) {
      if (caption == Caption::Error) out.push_back(text);
    }
    return out;
  }

  const ScriptedUi::Listing& last_listing() const { return ui.listings.back(); }
};

TEST_F(GofCommandsTest, PreconditionsRefuseWithTheirMessages) {
  struct Case {
    const char* data;
    const char* K;
    Command command;
    const char* message;
  };
  const char* const two_occasions = "1 3\n$\n$\n1 1 1\n";
  const char* const three_occasions = "1 4\n$\n$\n1 1 1 1\n";
  const char* const four_occasions = "1 5\n$\n$\n1 1 1 1 1\n";
  const Case cases[] = {
      {two_occasions, "2", Command::Test3SR,
       " You can not make TEST3.SR in multi-site format or if number of occasion <3"},
      {k_two_sites, "4", Command::Test3SR,
       " You can not make TEST3.SR in multi-site format or if number of occasion <3"},
      {three_occasions, "3", Command::Test3SM,
       " You can not make TEST3.SM in multi-site format or if number of occasion <4"},
      {three_occasions, "3", Command::Test2CT,
       " You can not make TEST2.CT in multi-site format or if number of occasion <4"},
      {k_two_sites, "4", Command::Test2CT,
       " You can not make TEST2.CT in multi-site format or if number of occasion <4"},
      {four_occasions, "4", Command::Test2CL,
       " You can not make TEST2.Cl in multi-site format or if number of occasion <5"},
      {k_two_sites, "4", Command::SumTests, " You can not make global tests in multi-site format"},
  };
  for (const Case& c : cases) {
    open_verdane(c.data, c.K);
    ui.messages.clear();
    const size_t shown = ui.listings.size();
    post(c.command);
    EXPECT_EQ(errors(), std::vector<std::string>{c.message}) << code_of(c.command);
    EXPECT_EQ(posted.display, Display::Nothing);
    EXPECT_EQ(ui.listings.size(), shown);
    EXPECT_FALSE(program.marray().has_value()) << "no m-array is built for a refused command";
  }
}

TEST_F(GofCommandsTest, MArrayListingAndItsLifecycle) {
  open_verdane(k_worked, "3");
  EXPECT_FALSE(program.marray().has_value());

  post(Command::WriteMArray);  // nothing built yet
  EXPECT_EQ(errors(), std::vector<std::string>{" You need to create m-array before saving it"});

  post(Command::MArray);
  EXPECT_EQ(posted.display, Display::MArray);
  EXPECT_EQ(last_listing().title, "m-array");
  EXPECT_EQ(last_listing().lines, (Lines{"   7   2   1", "   3   0   1", std::string(34, '-')}));

  post(Command::ReverseTime);  // a removed animal: reverse time is refused, the m-array stays
  EXPECT_TRUE(program.marray().has_value());
  post(Command::Clean);  // a data change (and its summary) empties it
  EXPECT_FALSE(program.marray().has_value());
}

TEST_F(GofCommandsTest, WriteMArrayOneFilePerGroupSameAfterATestAsAfterMArray) {
  open_verdane(k_three_groups, "5");
  post(Command::Test2CT);  // TEST2.CT builds the m-array it needs
  ASSERT_TRUE(program.marray().has_value());

  // Group 1 cancelled, group 2 written, group 3 into a folder that does not exist.
  ui.file_requests.clear();
  post(Command::WriteMArray, {ScriptedUi::k_cancel, (dir / "g2.array").string(), (dir / "no" / "g3.array").string()});
  ASSERT_EQ(ui.file_requests.size(), 3u);
  EXPECT_EQ(ui.file_requests[0].title, "file name for array format and group :1");
  EXPECT_EQ(ui.file_requests[2].title, "file name for array format and group :3");
  EXPECT_EQ(ui.file_requests[0].proposed_name, (dir.path() / "data.array").string());
  EXPECT_EQ(posted.display, Display::Nothing);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "no"));
  const std::string after_test = test::read_bytes(dir / "g2.array");

  post(Command::MArray);
  post(Command::WriteMArray, {ScriptedUi::k_cancel, (dir / "m2.array").string(), ScriptedUi::k_cancel});
  EXPECT_EQ(test::read_bytes(dir / "m2.array"), after_test);
  // Group 2: 11011 x1, 01101 x4, 10110 x2, 00111 x1, 11100 x3, counted by hand.
  EXPECT_EQ(after_test, "5 1\n6 4 2 0 0 \n8 7 1 0 \n10 3 4 \n4 2 \n");
}

TEST_F(GofCommandsTest, PerGroupTestsFollowTheSelection) {
  open_verdane(k_three_groups, "5");
  ui.select_group(2);
  post(Command::Test3SR);
  EXPECT_EQ(last_listing().title, "Test3.SR");
  EXPECT_EQ(last_listing().lines.front(), "TEST3.SR, group =2");
  EXPECT_EQ(last_listing().lines.back(), k_stars);

  ui.select_group(4);  // "all"
  const struct {
    Command command;
    const char* title;
    const char* first_line;
  } commands[] = {{Command::Test3SR, "Test3.SR", "TEST3.SR, group ="},
                  {Command::Test3SM, "Test3.SM", "TEST3.SM, group ="},
                  {Command::Test2CT, "Test2.CT", "TEST2.CT, group ="},
                  {Command::Test2CL, "Test2.Cl", "TEST2.CL, group="}};
  for (const auto& c : commands) {
    post(c.command);
    EXPECT_EQ(posted.display, Display::Result);
    EXPECT_EQ(last_listing().title, c.title);
    std::vector<std::string> heads;
    size_t stars = 0;
    for (const auto& line : last_listing().lines) {
      if (line.rfind(c.first_line, 0) == 0) heads.push_back(line.substr(std::string(c.first_line).size()));
      if (line == k_stars) ++stars;
    }
    EXPECT_EQ(heads, (std::vector<std::string>{"1", "2", "3"})) << c.title;
    EXPECT_EQ(stars, 3u);
  }

  // The global tests sum every group whatever the selection, with no separator.
  ui.select_group(1);
  post(Command::SumTests);
  EXPECT_EQ(last_listing().title, "Global tests");
  ASSERT_EQ(last_listing().lines.size(), 9u);
  EXPECT_EQ(last_listing().lines[0], "Global TEST, number of groups =3");
}

// The dipper example (7 occasions, 2 groups) through every command, against
// tests/golden/dipper_gof.txt. Checked by hand before it was kept:
//  - m-array, group 1, release 1: 12 released (1000000 x5, 1010000, 1100000 x4,
//    1111000, 1111110), next caught at 2: 6, at 3: 1.
//  - TEST3.SR group 1, component 2: old [2 seen again, 4 not], new [9, 11]; E11 = 6*11/26,
//    chi2 = 0.2574, z = -0.51, LOR = ln(2.5*11.5/9.5/4.5) = -0.40, SE 0.90, P 0.61,
//    Cochran (f = 26^3/(6*20*11*15), deviation 0.5) 0.64.
//  - TEST3.SM group 2, component 2: old next at [3 4 ...] = [2 1 0 0 0], new [11 0 0 0 0],
//    pooled to [2 1; 11 0]; E12 = 3/14 low; exact p = 3/14 = 0.21, chi2 = 1.54.
//  - TEST2.CT group 1, component 5: [0 1; 25 0], exact p = 1/26 = 0.04, z = -2.07, and
//    component 4: [1 0; 22 1], p = 1, LOR = ln(0.2), SE = 1.84, Cochran 1.
//  - TEST2.CL: every table has an empty row or column (group 2, component 4: [0 0; 1 1]).
//  - Global: df 21 = 5+2+2+0 + 5+3+4+0, chi2 = the sum of the listed totals;
//    z = (sum of TEST3.SR z over both groups) / sqrt 10.
TEST_F(GofCommandsTest, DipperListingsMatchTheGoldenFile) {
  post(Command::OpenMark, {test::example("dipper.inp").string()});
  ASSERT_TRUE(program.loaded());
  ui.select_group(3);  // all
  const size_t first = ui.listings.size();
  for (const Command command :
       {Command::MArray, Command::Test3SR, Command::Test3SM, Command::Test2CT, Command::Test2CL, Command::SumTests}) {
    post(command);
  }
  std::string text;
  for (size_t k = first; k < ui.listings.size(); ++k) {
    text += "#### " + ui.listings[k].title + "\n";
    for (const auto& line : ui.listings[k].lines) {
      text += line + "\n";
    }
  }
  EXPECT_EQ(text, test::read_bytes(test::source_dir() / "tests" / "golden" / "dipper_gof.txt"));
}

}  // namespace
}  // namespace tallix::app
