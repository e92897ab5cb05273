// SPDX-License-Identifier: GPL-3.0-or-later
// "Summary and c-hat" through the command loop: every group and the sum over all groups
// whatever the pop-up says, groups named exactly, and readings that say what simulated
// data were made to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/program.hpp"
#include "app/scripted_ui.hpp"
#include "test_util.hpp"

namespace tallix::app {
namespace {

// Uniform numbers in [0, 1) from a seeded 64-bit generator, the same on every platform.
class Uniform {
 public:
  explicit Uniform(std::uint64_t seed) : m_rng(seed) {}
  double operator()() { return static_cast<double>(m_rng() >> 11) * 0x1p-53; }

 private:
  std::mt19937_64 m_rng;
};

// What the simulated animals do beyond the model phi, p.
enum class Truth { Model, Transients, TrapHappy, CaptureMixture };

// Single-site histories: 200 animals marked at each occasion but the last, survival 0.8,
// capture 0.6, unless the truth says otherwise. Returned as the lines of a MARK file.
std::string single_site(Truth truth, std::uint64_t seed, int K = 8, int released = 200) {
  Uniform u(seed);
  std::map<std::string, int> counts;
  // A mixture of catchabilities: the animals are marked in flocks of 10 that stay
  // together; at each occasion a flock is hard (0.25) or easy (0.9) to catch, the same
  // for all its members (mean 0.575), independently of its past: extra-binomial variation
  // with no direction. (A catchability that stays with each animal for life shows instead
  // as trap-happiness and transience, which is what TEST2.CT and TEST3.SR detect.)
  const int flock = truth == Truth::CaptureMixture ? 10 : 1;
  for (int first = 0; first < K - 1; ++first) {
    for (int f = 0; f < released / flock; ++f) {
      std::vector<double> p_flock(static_cast<size_t>(K), 0.6);
      if (truth == Truth::CaptureMixture) {
        for (double& p : p_flock) {
          p = u() < 0.5 ? 0.25 : 0.9;
        }
      }
      for (int a = 0; a < flock; ++a) {
        std::string h(static_cast<size_t>(K), '0');
        h[static_cast<size_t>(first)] = '1';
        // Transients: 40% of the newly marked leave for good after their first capture.
        const bool transient = truth == Truth::Transients && u() < 0.4;
        bool caught = true;
        for (int t = first + 1; t < K; ++t) {
          if (transient || u() >= 0.8) {
            break;
          }
          // Trap-happy: caught again more easily just after a capture.
          const double p = truth == Truth::TrapHappy ? (caught ? 0.8 : 0.35) : p_flock[static_cast<size_t>(t)];
          caught = u() < p;
          if (caught) {
            h[static_cast<size_t>(t)] = '1';
          }
        }
        ++counts[h];
      }
    }
  }
  std::string file;
  for (const auto& [h, n] : counts) {
    file += h + " " + std::to_string(n) + ";\n";
  }
  return file;
}

// Two-site histories from the Arnason-Schwarz model: 150 animals marked at each occasion
// but the last in each site, survival 0.8, moves 1 -> 2 0.3 and 2 -> 1 0.2, capture 0.6
// in site 1 and 0.5 in site 2.
std::string two_sites(std::uint64_t seed, int K = 6, int released = 150) {
  Uniform u(seed);
  std::map<std::string, int> counts;
  for (int first = 0; first < K - 1; ++first) {
    for (int site0 = 1; site0 <= 2; ++site0) {
      for (int a = 0; a < released; ++a) {
        std::string h(static_cast<size_t>(K), '0');
        int site = site0;
        h[static_cast<size_t>(first)] = static_cast<char>('0' + site);
        for (int t = first + 1; t < K; ++t) {
          if (u() >= 0.8) {
            break;
          }
          if (u() < (site == 1 ? 0.3 : 0.2)) {
            site = 3 - site;
          }
          if (u() < (site == 1 ? 0.6 : 0.5)) {
            h[static_cast<size_t>(t)] = static_cast<char>('0' + site);
          }
        }
        ++counts[h];
      }
    }
  }
  std::string file;
  for (const auto& [h, n] : counts) {
    file += h + " " + std::to_string(n) + ";\n";
  }
  return file;
}

class ChatCommandsTest : public ::testing::Test {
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

  void open_mark(const std::filesystem::path& path) {
    post(Command::OpenMark, {path.string(), "0"});
    ASSERT_TRUE(program.loaded());
  }

  void open_text(const std::string& text) {
    test::write_bytes(dir / "data.inp", text);
    open_mark(dir / "data.inp");
  }

  // The test `name` of group `group` in the last result.
  const results::TestResult* find(const std::string& name, int group) const {
    if (ui.results.empty()) return nullptr;
    for (const auto& t : ui.results.back().tests) {
      if (t.test == name && t.group == group) return &t;
    }
    return nullptr;
  }
};

TEST_F(ChatCommandsTest, ReadsSimulatedDataForWhatTheyAre) {
  struct Case {
    const char* what;
    Truth truth;
    results::Code code;
    const char* model;  // in the model to fit next; empty: the model stands
  };
  const Case cases[] = {
      {"data from the model", Truth::Model, results::Code::NoLackOfFit, ""},
      {"transients", Truth::Transients, results::Code::Transience, "two age classes on survival"},
      {"trap-happy animals", Truth::TrapHappy, results::Code::TrapDependence, "trap-dependent capture"},
      {"a mixture of catchabilities", Truth::CaptureMixture, results::Code::Overdispersion, ""},
  };
  for (const Case& c : cases) {
    for (std::uint64_t seed : {11u, 12u, 13u}) {
      open_text(single_site(c.truth, seed));
      post(Command::Chat);
      const results::TestResult* r = find("C-HAT", 1);
      ASSERT_NE(r, nullptr) << c.what;
      ASSERT_TRUE(r->reading) << c.what;
      EXPECT_EQ(results::code_name(r->reading->code), std::string(results::code_name(c.code)))
          << c.what << ", seed " << seed << ": " << r->reading->text;
      EXPECT_NE(r->reading->model.find(c.model), std::string::npos) << c.what << ": " << r->reading->model;
      EXPECT_GE(r->reading->c_hat_used, 1.0) << c.what;
    }
  }
}

TEST_F(ChatCommandsTest, ReadsMultisiteDataFromTheModelAsFitting) {
  for (std::uint64_t seed : {21u, 22u}) {
    open_text(two_sites(seed));
    post(Command::ChatMultisite);  // the rank dialog keeps the ranks found
    const results::TestResult* r = find("C-HAT", 1);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->reading);
    EXPECT_EQ(r->reading->code, results::Code::NoLackOfFit) << "seed " << seed << ": " << r->reading->text;
    EXPECT_GE(r->reading->c_hat_used, 1.0);
  }
}

TEST_F(ChatCommandsTest, SummarisesEveryGroupAndAllOfThemWhateverThePopUpSays) {
  open_mark(test::example("dipper.inp"));
  ui.select_group(1);  // the pop-up on group 1, as after opening
  post(Command::Chat);
  const results::TestResult* males = find("C-HAT", 1);
  const results::TestResult* females = find("C-HAT", 2);
  const results::TestResult* all = find("C-HAT", 0);
  ASSERT_NE(males, nullptr);
  ASSERT_NE(females, nullptr);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(results::group_label(*males), "group 1");
  EXPECT_EQ(results::group_label(*all), "all groups");
  EXPECT_EQ(all->groups, (std::vector<int>{1, 2}));
  // The sum over both groups, not group 1's 11.0621 on 9 df.
  const results::Statistic* chi2 = results::find_statistic(*all, "chi2");
  ASSERT_NE(chi2, nullptr);
  EXPECT_NEAR(chi2->value, 21.3376, 5e-5);
  EXPECT_EQ(chi2->df, 21);
  EXPECT_EQ(all->reading->code, results::Code::NoLackOfFit) << all->reading->text;
  EXPECT_NEAR(all->reading->c_hat_used, 21.3376 / 21, 1e-5);
  const Lines& listing = ui.listings.back().lines;
  EXPECT_NE(std::find(listing.begin(), listing.end(), "SUMMARY AND C-HAT, all groups"), listing.end());

  // A sum over some groups names them.
  post(Command::SumTests);  // Sum of TESTs over groups, group 1 selected
  const results::TestResult* global = find("GLOBAL", 0);
  ASSERT_NE(global, nullptr);
  EXPECT_FALSE(global->all_groups);
  EXPECT_EQ(results::group_label(*global), "group 1");
}

}  // namespace
}  // namespace tallix::app
