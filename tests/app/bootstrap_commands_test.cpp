// SPDX-License-Identifier: GPL-3.0-or-later
// "Bootstrap GOF and c-hat" through the command loop, with scripted dialogs: its two menu
// entries, its questions, its refusals, the progress window and the listing per group.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "app/program.hpp"
#include "app/scripted_ui.hpp"
#include "common/stop.hpp"
#include "test_util.hpp"

namespace tallix::app {
namespace {

const std::string k_title = "Bootstrap GOF and c-hat";

// Records the progress window, which the scripted port otherwise ignores.
class ProgressUi : public ScriptedUi {
 public:
  int opened = 0;
  int closed = 0;
  std::vector<double> fractions;
  std::function<void()> on_progress;  // what the user does when the window moves
  void progress_open(const std::string&) override { ++opened; }
  void progress_set(double f) override {
    fractions.push_back(f);
    if (on_progress) on_progress();
  }
  void progress_close() override { ++closed; }
};

class BootstrapCommandTest : public ::testing::Test {
 protected:
  ProgressUi ui;
  Program program{ui};
  CommandOutput posted;  // what the last command posted produced
  test::TempDir dir;

  const CommandOutput& post(Command command, std::vector<std::string> answers = {}) {
    ui.set_answers(std::move(answers));
    posted = program.post(command);
    return posted;
  }

  void open_mark(const std::string& path) {
    post(Command::OpenMark, {path, "0"});
    ASSERT_TRUE(program.loaded());
  }
};

TEST_F(BootstrapCommandTest, BothMenuEntriesBootstrapEveryGroupAndTheirSumWhateverIsSelected) {
  open_mark(test::example("dipper.inp").string());  // the pop-up is on group 1
  post(Command::BootstrapChat, {"30", "5"});
  ASSERT_EQ(ui.listings.size(), 2u);  // History, then the bootstrap
  const ScriptedUi::Listing first = ui.listings.back();
  EXPECT_EQ(first.title, k_title);
  const std::vector<std::string> expected_heads = {"BOOTSTRAP GOF, group =1", "BOOTSTRAP GOF, group =2",
                                                   "BOOTSTRAP GOF, all groups"};
  std::vector<std::string> heads;
  for (const auto& line : first.lines) {
    if (line.rfind("BOOTSTRAP GOF, ", 0) == 0) heads.push_back(line);
  }
  EXPECT_EQ(heads, expected_heads);
  EXPECT_EQ(std::count(first.lines.begin(), first.lines.end(), std::string(43, '*')), 2);
  // The sum is the global test of all groups that "Summary and c-hat" lists (21.3376 on 21 df).
  ASSERT_FALSE(ui.results.empty());
  const results::TestResult& sum = ui.results.back().tests.back();
  EXPECT_EQ(sum.group, 0);
  EXPECT_TRUE(sum.all_groups);
  EXPECT_EQ(sum.groups, (std::vector<int>{1, 2}));
  EXPECT_NEAR(sum.statistics[0].value, 21.3376, 5e-5);
  EXPECT_EQ(sum.statistics[0].df, 21);
  ASSERT_TRUE(sum.reading.has_value());
  for (const auto& s : sum.statistics) {
    if (s.name == "p-bootstrap") {
      EXPECT_GT(s.p, 0);  // (k + 1)/(B + 1)
    }
  }
  for (const char* line : {"Global test: TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL", "Model fitted: CJS phi(t) p(t)",
                           "Replicates =30", "Seed =5"}) {
    EXPECT_NE(std::find(first.lines.begin(), first.lines.end(), line), first.lines.end()) << line;
  }
  // One progress window per group, each closed, ending at the whole run.
  EXPECT_EQ(ui.opened, 2);
  EXPECT_EQ(ui.closed, 2);
  ASSERT_FALSE(ui.fractions.empty());
  EXPECT_EQ(ui.fractions.back(), 1.0);
  // The fit's diagnostics go to the console.
  EXPECT_NE(std::find(ui.console_lines.begin(), ui.console_lines.end(), "Calcul des m-array effectue"),
            ui.console_lines.end());

  // The same seed from the other menu: the same listing.
  post(Command::BootstrapChatMultisite, {"30", "5"});
  EXPECT_EQ(ui.listings.back().lines, first.lines);
}

TEST_F(BootstrapCommandTest, CancelListsTheReplicatesDoneAndRunsNoFurtherGroup) {
  open_mark(test::example("dipper.inp").string());
  ui.select_group(3);  // "all"
  std::atomic<bool> stop{false};
  const StopScope scope(&stop);
  ui.on_progress = [&stop] { stop = true; };  // Cancel as soon as the window shows progress
  post(Command::BootstrapChat, {"1000000", "1"});
  const Lines& lines = ui.listings.back().lines;
  ASSERT_EQ(ui.listings.back().title, k_title);
  const auto stopped = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.rfind("Stopped after ", 0) == 0; });
  ASSERT_NE(stopped, lines.end());
  EXPECT_NE(stopped->find(" of 1000000 replicates"), std::string::npos) << *stopped;
  const Lines tail(lines.end() - 7, lines.end());
  EXPECT_EQ(tail, (Lines{"BOOTSTRAP GOF, group =2", "Not run: the bootstrap was stopped", std::string(43, '*'),
                         "BOOTSTRAP GOF, all groups", "Global test: TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL",
                         "Sum over the groups: replicate b adds one replicate of each group",
                         "Not computable: the bootstrap was stopped before every group ran"}));
  EXPECT_EQ(ui.opened, 1);
  EXPECT_EQ(ui.closed, 1);
}

TEST_F(BootstrapCommandTest, MultisiteDataBootstrapTest3GAndTestM) {
  open_mark(test::example("geese.inp").string());
  post(Command::BootstrapChatMultisite, {"8", "2"});
  const ScriptedUi::Listing& listing = ui.listings.back();
  ASSERT_EQ(listing.title, k_title);
  ASSERT_GE(listing.lines.size(), 4u);
  EXPECT_EQ(listing.lines[0], "BOOTSTRAP GOF, group =1");
  EXPECT_EQ(listing.lines[1], "Global test: Test3G + Test M");
  EXPECT_EQ(listing.lines[2], "Model fitted: AS");
  EXPECT_EQ(listing.lines.back(), std::string(43, '*'));
}

TEST_F(BootstrapCommandTest, AsksForReplicatesAndSeedWithTheirDefaults) {
  open_mark(test::example("dipper.inp").string());
  ui.input_requests.clear();
  // 0 replicates is refused and asked again with the last answer; then the seed is asked.
  post(Command::BootstrapChat, {"0", "!cancel"});
  ASSERT_EQ(ui.input_requests.size(), 2u);
  EXPECT_EQ(ui.input_requests[0].title, k_title);
  EXPECT_EQ(ui.input_requests[0].prompts, std::vector<std::string>{"Number of replicates:"});
  EXPECT_EQ(ui.input_requests[0].defaults, std::vector<std::string>{"1000"});
  EXPECT_EQ(ui.input_requests[1].defaults, std::vector<std::string>{"0"});
  EXPECT_EQ(ui.input_requests[1].refusal, "Type a whole number from 1 to 1000000.");
  EXPECT_EQ(ui.listings.size(), 1u);  // cancelled: nothing shown
  post(Command::BootstrapChat, {"10", "!cancel"});
  ASSERT_EQ(ui.input_requests.size(), 4u);
  EXPECT_EQ(ui.input_requests[3].prompts, std::vector<std::string>{"Seed:"});
  EXPECT_EQ(ui.input_requests[3].defaults, std::vector<std::string>{"1"});
  EXPECT_EQ(ui.listings.size(), 1u);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(BootstrapCommandTest, TooFewOccasionsAreRefused) {
  struct Case {
    const char* data;
    const char* message;
  };
  const Case cases[] = {
      {"11 3 ;\n01 2 ;\n", " You can not make Bootstrap GOF and c-hat if number of occasion <3"},
      {"121 3 ;\n012 2 ;\n", " You can not make Bootstrap GOF and c-hat in multi-site format if number of occasion <4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    test::write_bytes(dir / "data.inp", c.data);
    open_mark((dir / "data.inp").string());
    ui.messages.clear();
    const size_t listings = ui.listings.size();
    post(Command::BootstrapChat, {"10", "1"});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].first, Caption::Error);
    EXPECT_EQ(ui.messages[0].second, c.message);
    EXPECT_EQ(ui.listings.size(), listings);
  }
}

}  // namespace
}  // namespace tallix::app
