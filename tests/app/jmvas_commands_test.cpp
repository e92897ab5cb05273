// SPDX-License-Identifier: GPL-3.0-or-later
// The JMV-versus-AS test through the command loop, with scripted dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "app/program.hpp"
#include "app/scripted_ui.hpp"
#include "common/stop.hpp"
#include "test_util.hpp"

namespace tallix::app {
namespace {

const std::string k_lrt_title = "========== Likelihood Ratio Test between the JMV and the AS models ==========";

class JmvasCommandsTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  Program program{ui};
  CommandOutput posted;  // what the last command posted produced

  const CommandOutput& post(Command command, std::vector<std::string> answers = {}) {
    ui.set_answers(std::move(answers));
    posted = program.post(command);
    return posted;
  }

  void open_mark(const std::string& file) {
    post(Command::OpenMark, {test::example(file).string()});
    ASSERT_TRUE(program.loaded());
  }

  // The three "%7.3f" fields of a result line.
  static std::vector<std::string> fields(const std::string& line) {
    EXPECT_EQ(line.size(), 21u) << line;
    return {line.substr(0, 7), line.substr(7, 7), line.substr(14, 7)};
  }

  static std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find(';') != std::string::npos) out.push_back(line);
    }
    return out;
  }

  long console_count(const std::string& line) const {
    return std::count(ui.console_lines.begin(), ui.console_lines.end(), line);
  }
};

TEST_F(JmvasCommandsTest, FitsBothModelsAndListsTheTestWithTheTypedRanks) {
  open_mark("geese.inp");
  post(Command::LrtJmvAs, {"12.7", "9.2"});
  ASSERT_FALSE(ui.input_requests.empty());
  const InputRequest& dialog = ui.input_requests.back();
  EXPECT_EQ(dialog.title, "Validation of ranks");
  EXPECT_EQ(dialog.prompts, (std::vector<std::string>{"Rank of the JMV model:", "Rank of the AS model:"}));
  // Defaults: the computed ranks as whole numbers, at most the numbers of free parameters
  // of 3 sites and 6 occasions (2 s^2 T - s^2 = 81 for JMV, s^2 T + s T - s = 57 for AS).
  ASSERT_EQ(dialog.defaults.size(), 2u);
  EXPECT_LE(std::stoi(dialog.defaults[0]), 81);
  EXPECT_LE(std::stoi(dialog.defaults[1]), 57);
  EXPECT_EQ(std::to_string(std::stoi(dialog.defaults[0])), dialog.defaults[0]);

  const ScriptedUi::Listing& listing = ui.listings.back();
  EXPECT_EQ(listing.title, "LRT between JMV & AS");
  ASSERT_EQ(listing.lines.size(), 2u);  // no asterisk line after the group
  EXPECT_EQ(listing.lines[0], k_lrt_title);
  const auto f = fields(listing.lines[1]);
  EXPECT_GT(std::stod(f[0]), 0);  // JMV fits better
  EXPECT_EQ(f[1], "  0.000");     // far out in the tail of chi-square with 3 df
  EXPECT_EQ(f[2], "  3.000");     // 12.7 and 9.2 taken as 12 and 9
  EXPECT_EQ(posted.display, Display::Result);

  EXPECT_EQ(console_count("Calcul des m-array effectue"), 2);
  EXPECT_EQ(console_count(" Iteration  Evaluations              Deviance    Step size  Max gradient"), 2);
  EXPECT_EQ(std::count_if(ui.console_lines.begin(), ui.console_lines.end(),
                          [](const std::string& l) { return l.rfind("Fit converged after ", 0) == 0; }),
            2);
}

TEST_F(JmvasCommandsTest, CancelledRankDialogKeepsTheComputedRanks) {
  open_mark("titis.inp");
  post(Command::LrtJmvAs, {ScriptedUi::k_cancel});
  const InputRequest& dialog = ui.input_requests.back();
  const double df = std::stod(dialog.defaults[0]) - std::stod(dialog.defaults[1]);
  std::ostringstream expected;
  expected.setf(std::ios::fixed);
  expected.precision(3);
  expected << df;
  EXPECT_EQ(fields(ui.listings.back().lines[1])[2], std::string(7 - expected.str().size(), ' ') + expected.str());
}

TEST_F(JmvasCommandsTest, EachSelectedGroupIsFittedInTurn) {
  // geese with a second group holding the same animals: each group is fitted from
  // scratch, so both give the same statistic; the typed ranks make the degrees of freedom.
  test::TempDir dir;
  std::string two_groups;
  for (const std::string& line : split_lines(test::read_bytes(test::example("geese.inp")))) {
    const auto semicolon = line.find(';');
    const auto blank = line.find(' ');
    two_groups += line.substr(0, semicolon) + line.substr(blank, semicolon - blank) + ";\n";
  }
  test::write_bytes(dir / "two.inp", two_groups);
  post(Command::OpenMark, {(dir / "two.inp").string()});
  ASSERT_EQ(program.data().g(), 2);
  ui.select_group(3);  // "all"
  post(Command::LrtJmvAs, {"11", "11", "11", "9"});
  const Lines& lines = ui.listings.back().lines;
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], k_lrt_title);
  EXPECT_EQ(lines[2], k_lrt_title);
  const auto first = fields(lines[1]);
  const auto second = fields(lines[3]);
  EXPECT_EQ(first[0], second[0]);
  // Equal ranks: 0 degrees of freedom and no p-value.
  EXPECT_EQ(first[1], "    NaN");
  EXPECT_EQ(first[2], "  0.000");
  EXPECT_EQ(second[2], "  2.000");
}

TEST_F(JmvasCommandsTest, OneOccasionOrOneSiteIsRefused) {
  test::TempDir dir;
  test::write_bytes(dir / "one.inp", "1 5 ;\n2 3 ;\n");
  post(Command::OpenMark, {(dir / "one.inp").string()});
  ASSERT_TRUE(program.loaded());
  post(Command::LrtJmvAs);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(
      ui.messages.back(),
      std::make_pair(Caption::Error, std::string(" You can not make LRT between JMV and AS if number of occasion <2")));
  EXPECT_EQ(posted.display, Display::Nothing);

  // Single-site data: the two models are one model.
  open_mark("dipper.inp");
  const std::size_t listings = ui.listings.size();
  const std::size_t dialogs = ui.input_requests.size();
  post(Command::LrtJmvAs);
  EXPECT_EQ(ui.messages.back(),
            std::make_pair(Caption::Error, std::string(" You can not make LRT between JMV and AS for one site")));
  post(Command::SumMultisite);
  EXPECT_EQ(ui.messages.back(),
            std::make_pair(Caption::Error, std::string(" You can not make Sum of MultiSite TESTs for one site")));
  EXPECT_EQ(ui.input_requests.size(), dialogs);  // no fit, no rank dialog
  EXPECT_EQ(ui.listings.size(), listings);
}

TEST_F(JmvasCommandsTest, OverallMultisiteTestSumsTheComponentTestsAndTheLrt) {
  open_mark("geese.inp");
  post(Command::Test3G);
  const Lines test3g = ui.listings.back().lines;
  post(Command::TestM);
  const Lines testm = ui.listings.back().lines;
  post(Command::LrtJmvAs, {"12", "9"});
  const std::string lrt = ui.listings.back().lines[1];
  post(Command::SumMultisite, {"12", "9"});
  const ScriptedUi::Listing& listing = ui.listings.back();
  EXPECT_EQ(listing.title, "OVERALL MULTISITE GOF");
  ASSERT_EQ(listing.lines.size(), 10u);
  EXPECT_EQ(listing.lines[0], "GLOBAL MULTISITE TEST, group =1");
  EXPECT_EQ(listing.lines[9], "*******************************************");
  // The Test3G and Test M lines are the sums their own commands list (each listing ends with
  // its sum line and the asterisks).
  EXPECT_EQ(listing.lines[2], test3g[test3g.size() - 2]);
  EXPECT_EQ(listing.lines[4], testm[testm.size() - 2]);
  // JMV = Test3G + Test M; AS = JMV + the likelihood-ratio statistic and its 3 degrees of
  // freedom.
  const auto g3 = fields(listing.lines[2]);
  const auto m = fields(listing.lines[4]);
  const auto jmv = fields(listing.lines[6]);
  const auto as = fields(listing.lines[8]);
  EXPECT_NEAR(std::stod(jmv[0]), std::stod(g3[0]) + std::stod(m[0]), 0.0015);
  EXPECT_EQ(std::stod(jmv[2]), std::stod(g3[2]) + std::stod(m[2]));
  EXPECT_NEAR(std::stod(as[0]) - std::stod(jmv[0]), std::stod(fields(lrt)[0]), 0.0015);
  EXPECT_EQ(std::stod(as[2]) - std::stod(jmv[2]), 3.0);
}

TEST_F(JmvasCommandsTest, OverallMultisiteTestNeedsFourOccasions) {
  test::TempDir dir;
  test::write_bytes(dir / "two.inp", "12 5 ;\n21 3 ;\n");
  test::write_bytes(dir / "three.inp", "120 5 ;\n211 3 ;\n");
  post(Command::OpenMark, {(dir / "two.inp").string()});
  post(Command::SumMultisite);
  EXPECT_EQ(ui.messages.back(),
            std::make_pair(Caption::Error, std::string(" You can not make TEST3G if the number of occasion <3")));
  post(Command::OpenMark, {(dir / "three.inp").string()});
  post(Command::SumMultisite);
  EXPECT_EQ(ui.messages.back(),
            std::make_pair(Caption::Error, std::string(" You can not make TEST M if number of occasion <4")));
  EXPECT_EQ(posted.display, Display::Nothing);
}

TEST_F(JmvasCommandsTest, AFitStoppedFromOutsideReturnsAtOnceAndChangesNothing) {
  open_mark("geese.inp");
  post(Command::Logbook);  // the log-book: the last result listing
  const size_t listings = ui.listings.size();
  const data::HistorySet before = program.data();

  // The flag is up before the fit starts: the fit's first poll stops it (the example
  // fits are too quick to be caught half-way).
  std::atomic<bool> stop{true};
  std::chrono::steady_clock::duration after_stop{};
  std::thread worker([&] {
    const StopScope scope(&stop);
    ui.set_answers({});
    const auto start = std::chrono::steady_clock::now();
    posted = program.post(Command::LrtJmvAs);
    after_stop = std::chrono::steady_clock::now() - start;
  });
  worker.join();

  EXPECT_LT(after_stop, std::chrono::seconds(1));
  EXPECT_EQ(posted.display, Display::Nothing);  // nothing shown, no result handed over
  EXPECT_TRUE(posted.listing.empty());
  EXPECT_FALSE(posted.result);
  EXPECT_EQ(ui.listings.size(), listings);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(same_data(program.data(), before));
  EXPECT_TRUE(posted.stopped);

  // Without the flag the same command lists its test, and is not reported as stopped.
  post(Command::LrtJmvAs);
  EXPECT_EQ(posted.title, "LRT between JMV & AS");
  EXPECT_FALSE(posted.stopped);
}

}  // namespace
}  // namespace tallix::app
