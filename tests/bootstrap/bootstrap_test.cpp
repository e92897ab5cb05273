// SPDX-License-Identifier: GPL-3.0-or-later
// The parametric bootstrap: the plan and the simulator of replicate data, the global
// statistics, reproducibility whatever the number of threads, stopping, and the
// calibration of the p-value and c-hat on data simulated with and without
// extra-binomial variation.
#include "bootstrap/bootstrap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bootstrap/result.hpp"
#include "common/text.hpp"
#include "data/mark.hpp"
#include "gof/marray.hpp"
#include "gof/result.hpp"
#include "gofms/test3g.hpp"
#include "gofms/testm.hpp"
#include "jmvas/simulate.hpp"
#include "test_util.hpp"

namespace tallix::bootstrap {
namespace {

// The site count is the largest state in the histories, and 0 for an empty matrix, where maxCoeff
// has no value to give. nc is the column count.
gofms::GroupView view_of(const HistoryMatrix& X, const Vec& eff) {
  gofms::GroupView v;
  v.his = X;
  v.eff = eff;
  v.ns = X.size() == 0 ? 0 : X.maxCoeff();
  v.nc = static_cast<int>(X.cols());
  return v;
}

// group is a zero-based column of the MARK counts, which are cast to double for the view.
gofms::GroupView example_group(const std::string& file, Index group) {
  auto f = data::read_mark(test::example(file));
  EXPECT_TRUE(f.ok());
  auto c = data::mark_group_counts(*f, 0);
  EXPECT_TRUE(c.ok());
  return view_of(f->X, c->col(group).cast<double>());
}

// Data of one group simulated from an AS design (CJS with one site) drawn from seed.
gofms::GroupView simulated(int ns, int K, double released, unsigned seed) {
  // The design and the simulation draw from different seeds, seed and seed + 1000.
  return jmvas::simulate(jmvas::make_design(ns, K, jmvas::Model::AS, released, seed), seed + 1000);
}

// Single-site data with extra-binomial variation: the same survival for everyone, but
// half the animals are caught with probability 0.25 and half with 0.85.
gofms::GroupView heterogeneous(int K, double released, unsigned seed) {
  // Each half releases released / 2 animals.
  jmvas::SimulationDesign low = jmvas::make_design(1, K, jmvas::Model::AS, released / 2, seed);
  jmvas::SimulationDesign high = low;
  // For K = 7 this loop sets B(6) to B(10), the entries that the listing treats as capture
  // probabilities.
  for (int k = K - 1; k < 2 * (K - 1) - 1; ++k) {
    low.B(k) = 0.25;
    high.B(k) = 0.85;
  }
  const gofms::GroupView a = jmvas::simulate(low, seed + 1000);
  const gofms::GroupView b = jmvas::simulate(high, seed + 2000);
  // The two simulations are stacked: a's histories over b's, with the eff entries in the same
  // order.
  HistoryMatrix X(a.his.rows() + b.his.rows(), K);
  X << a.his, b.his;
  Vec eff(X.rows());
  eff << a.eff, b.eff;
  return view_of(X, eff);
}

TEST(SimulationPlan, CountsNewlyMarkedAnimalsAndTheShareRemovedAtEachCapture) {
  // 110 x2, 011 x-1 (removed at occasion 3), 100 x3, 001 x1, 000 x5 (no animal).
  const gofms::GroupView v =
      view_of(test::histories({"110", "011", "100", "001", "000"}), test::vec({2, -1, 3, 1, 5}));
  const SimulationPlan plan = make_plan(v, Vec::Zero(4));
  // At occasion 1: 110 x2 plus 100 x3 gives 5. At occasion 2: |-1| from 011. At occasion 3: 001
  // gives 1. 000 adds no one.
  EXPECT_EQ(plan.newly_marked, test::mat({{5, 1, 1}}));
  // Caught at occasions 1, 2, 3: 5, 3, 2 animals; one removed at occasion 3.
  EXPECT_EQ(plan.removal_share, test::mat({{0, 0, 0.5}}));
  // 5 + 1 + 1 = 7 animals.
  EXPECT_EQ(plan.animals(), 7);
}

TEST(Simulation, KeepsTheReleasesAndRemovesWithTheObservedShare) {
  // Two sites, five occasions: the fitted-model stand-in is a design of the AS model.
  const jmvas::SimulationDesign design = jmvas::make_design(2, 5, jmvas::Model::AS, 0, 7);
  SimulationPlan plan;
  plan.ns = 2;
  plan.nc = 5;
  plan.B = design.B;
  plan.newly_marked = test::mat({{400, 0, 300, 0, 10}, {0, 500, 0, 200, 0}});
  plan.removal_share = Mat::Zero(2, 5);
  plan.removal_share(1, 1) = 1.0;  // everyone caught in site 2 at occasion 2 is removed
  plan.removal_share(0, 2) = 0.3;
  HistoryMatrix X;
  Vec eff;
  ReplicateRng rng(3, 0);
  simulate_into(plan, rng, X, eff);
  // 400 + 300 + 10 + 500 + 200 = 1410 rows, one per animal.
  ASSERT_EQ(X.rows(), 1410);

  Mat first = Mat::Zero(2, 5);
  Mat caught = Mat::Zero(2, 5);
  Mat removed = Mat::Zero(2, 5);
  // For each row, the first capture is tallied by site and occasion, every capture is tallied, and
  // a removal is counted where the row's last capture was.
  for (Index i = 0; i < X.rows(); ++i) {
    int last = -1;
    for (int t = 0; t < 5; ++t) {
      if (X(i, t) != 0) {
        if (last < 0) first(X(i, t) - 1, t) += 1;
        caught(X(i, t) - 1, t) += 1;
        last = t;
      }
    }
    ASSERT_GE(last, 0);
    ASSERT_TRUE(eff(i) == 1 || eff(i) == -1);
    if (eff(i) < 0) removed(X(i, last) - 1, last) += 1;
  }
  EXPECT_EQ(first, plan.newly_marked);
  // A share of 1.0 removes every animal caught in that cell.
  EXPECT_EQ(removed(1, 1), caught(1, 1));
  EXPECT_EQ(removed.sum(), removed(1, 1) + removed(0, 2));  // nowhere else
  // The removal share is binomial: it must fall within four standard errors of 0.3.
  const double share = removed(0, 2) / caught(0, 2);
  const double se = std::sqrt(0.3 * 0.7 / caught(0, 2));
  EXPECT_NEAR(share, 0.3, 4 * se) << caught(0, 2);
}

TEST(Simulation, FollowsTheModelItIsGiven) {
  // A large replicate refitted gives back the survival and capture probabilities it was
  // simulated from (single site: the CJS model).
  const jmvas::SimulationDesign design = jmvas::make_design(1, 6, jmvas::Model::AS, 0, 11);
  SimulationPlan plan;
  plan.ns = 1;
  plan.nc = 6;
  plan.B = design.B;
  // 4000 new animals at each occasion are enough for the refit to land within 0.04 of every
  // probability.
  plan.newly_marked = Mat::Constant(1, 6, 4000);
  plan.removal_share = Mat::Zero(1, 6);
  gofms::GroupView v = view_of(HistoryMatrix(), Vec());
  ReplicateRng rng(5, 9);
  simulate_into(plan, rng, v.his, v.eff);
  v.ns = 1;
  v.nc = 6;
  const FittedModel fit = fit_group_model(Design::SingleSite, v, {});
  ASSERT_EQ(fit.B.size(), design.B.size());
  for (Index k = 0; k < fit.B.size(); ++k) {
    EXPECT_NEAR(fit.B(k), design.B(k), 0.04) << k;
  }
}

TEST(ReplicateRng, DependsOnlyOnTheSeedAndTheReplicate) {
  ReplicateRng a(1, 5), b(1, 5), c(1, 6), d(2, 5);
  const double x = a.next();
  EXPECT_EQ(x, b.next());
  EXPECT_NE(x, c.next());
  EXPECT_NE(x, d.next());
  // Draws lie in [0, 1).
  EXPECT_GE(x, 0.0);
  EXPECT_LT(x, 1.0);
}

TEST(GlobalStatistic, IsTheSumTheListingsShow) {
  // Single site: the "df =" and "Quadratic Chi2 =" lines of "Sum of TESTs over groups" on
  // one group.
  const gofms::GroupView dipper = example_group("dipper.inp", 1);
  const GlobalStatistic single = global_statistic(Design::SingleSite, dipper);
  const CountMatrix effX = dipper.eff.cast<Count>();
  const Lines g = gof::render_global(
      gof::global_result(dipper.his, effX, gof::single_site_view(gof::marraymsite(dipper.his, effX))));
  EXPECT_EQ(g[1], "df =" + num2str(single.df));
  EXPECT_EQ(g[2], "Quadratic Chi2 =" + num2str(single.chi2));
  EXPECT_TRUE(single.computable());

  // Multisite: the Test3G sum plus the Test M sum.
  const gofms::GroupView geese = example_group("geese.inp", 0);
  const GlobalStatistic multi = global_statistic(Design::Multisite, geese);
  const gofms::ComponentSum g3 = gofms::sum_components(gofms::test3gbis(geese, {}).test3g);
  const gofms::ComponentSum m = gofms::sum_components(gofms::testmbis(geese, {}));
  // The multisite statistic is the Test3G sum plus the Test M sum, within 1e-12.
  EXPECT_CLOSE(multi.chi2, g3.statistic + m.statistic, 1e-12);
  EXPECT_EQ(multi.df, g3.df + m.df);

  // Nothing tested: not computable.
  EXPECT_FALSE(global_statistic(Design::SingleSite, view_of(test::histories({"100", "010"}), test::vec({1, 1})))
                   .computable());
}

TEST(RunReplicates, GivesTheSameNumbersWithOneOrTwoThreads) {
  struct Case {
    const char* name;
    Design design;
    gofms::GroupView data;
  };
  const Case cases[] = {
      {"single site", Design::SingleSite, simulated(1, 6, 60, 3)},
      {"two sites", Design::Multisite, simulated(2, 5, 40, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FittedModel fit = fit_group_model(c.design, c.data, {});
    const SimulationPlan plan = make_plan(c.data, fit.B);
    const double observed = global_statistic(c.design, c.data).chi2;
    Options one;
    one.replicates = 40;
    one.seed = 17;
    one.threads = 1;
    Options two = one;
    two.threads = 2;
    const Distribution a = run_replicates(plan, c.design, observed, one);
    const Distribution b = run_replicates(plan, c.design, observed, two);
    ASSERT_EQ(a.run(), 40);
    EXPECT_FALSE(a.stopped);
    for (int i = 0; i < 40; ++i) {
      // A tolerance of 0 demands bit-for-bit equality, with NaN counted equal to NaN.
      EXPECT_TRUE(test::close(a.replicates[i], b.replicates[i], 0)) << i;  // bit for bit, NaN included
    }
    EXPECT_EQ(a.p_value, b.p_value);
    EXPECT_EQ(a.mean, b.mean);
    // Another seed gives other replicates.
    Options other = one;
    other.seed = 18;
    EXPECT_NE(run_replicates(plan, c.design, observed, other).replicates, a.replicates);
  }
}

// Each replicate is rebuilt here from ReplicateRng(o.seed, i) with the default seed, so every
// figure of the distribution can be checked one by one.
TEST(RunReplicates, CountsTheReplicatesThatCannotBeComputed) {
  // Three occasions and few animals: TEST3.SR of occasion 2 is often untestable.
  const gofms::GroupView v = view_of(test::histories({"110", "100", "011", "010", "111"}), test::vec({2, 2, 1, 2, 1}));
  const FittedModel fit = fit_group_model(Design::SingleSite, v, {});
  Options o;
  o.replicates = 200;
  const SimulationPlan plan = make_plan(v, fit.B);
  const Distribution d = run_replicates(plan, Design::SingleSite, 1.0, o);
  ASSERT_EQ(d.run(), 200);
  // Replicate i is the data of ReplicateRng(seed, i).
  int nan = 0;
  int at_or_above = 0;
  double sum = 0;
  double df_sum = 0;
  gofms::GroupView rep = v;
  for (int i = 0; i < 200; ++i) {
    ReplicateRng rng(o.seed, static_cast<std::uint64_t>(i));
    simulate_into(plan, rng, rep.his, rep.eff);
    const GlobalStatistic s = global_statistic(Design::SingleSite, rep);
    const double x = d.replicates[static_cast<size_t>(i)];
    if (std::isnan(x)) {
      EXPECT_FALSE(s.computable()) << i;
      ++nan;
    } else {
      EXPECT_EQ(x, s.chi2) << i;
      at_or_above += x >= 1.0;
      sum += x;
      df_sum += s.df;
    }
  }
  EXPECT_GT(d.not_computable, 0);
  EXPECT_LT(d.not_computable, 200);
  EXPECT_EQ(d.not_computable, nan);
  const int computable = 200 - nan;
  EXPECT_EQ(d.computable, computable);
  EXPECT_EQ(d.at_or_above, at_or_above);
  // The observed data count as one draw more: never 0, even with no replicate as large.
  EXPECT_DOUBLE_EQ(d.p_value, (at_or_above + 1.0) / (computable + 1.0));
  EXPECT_DOUBLE_EQ(d.mean, sum / computable);
  EXPECT_DOUBLE_EQ(d.mean_df, df_sum / computable);
}

TEST(RunReplicates, StopsOnRequestWithTheFirstReplicatesDone) {
  const gofms::GroupView data = simulated(1, 6, 60, 5);
  const FittedModel fit = fit_group_model(Design::SingleSite, data, {});
  const SimulationPlan plan = make_plan(data, fit.B);
  Options o;
  o.replicates = 1'000'000;  // far more than run before the first poll
  o.threads = 2;
  int polls = 0;
  std::vector<double> fractions;
  // The stop callback answers true on its second poll, and the count checks that it is not polled
  // again after that.
  o.stop_requested = [&polls] { return ++polls >= 2; };
  o.progress = [&fractions](double f) { fractions.push_back(f); };
  const Distribution d = run_replicates(plan, Design::SingleSite, 10.0, o);
  EXPECT_TRUE(d.stopped);
  EXPECT_EQ(polls, 2);
  ASSERT_GT(d.run(), 0);
  ASSERT_LT(d.run(), o.replicates);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  // Progress fractions never decrease, and the last one equals the replicates run divided by those
  // requested.
  EXPECT_DOUBLE_EQ(fractions.back(), static_cast<double>(d.run()) / o.replicates);

  // The replicates run are replicates 0..run-1, as a full run of that many gives them.
  Options prefix;
  // The prefix is capped at 300 replicates to keep the check short.
  prefix.replicates = std::min(d.run(), 300);
  prefix.threads = 1;
  const Distribution full = run_replicates(plan, Design::SingleSite, 10.0, prefix);
  for (int i = 0; i < prefix.replicates; ++i) {
    EXPECT_TRUE(test::close(d.replicates[i], full.replicates[i], 0)) << i;
  }
}

struct Calibration {
  std::vector<double> p;
  std::vector<double> chat;
};

// Each data set gets its own seed, 1, 2, 3 and so on, and is bootstrapped as group 1 with 100
// replicates.
Calibration calibrate(Design design, const std::vector<gofms::GroupView>& data_sets) {
  Calibration out;
  unsigned seed = 1;
  for (const auto& v : data_sets) {
    Options o;
    o.replicates = 100;
    o.seed = seed++;
    const GroupBootstrap r = bootstrap_group(design, 1, v, o, {});
    EXPECT_EQ(r.distribution.not_computable, 0);
    out.p.push_back(r.distribution.p_value);
    out.chat.push_back(r.chat_bootstrap());
  }
  return out;
}

// The copy made by passing by value lets the sort leave the caller's vector alone. For an even
// size the two middle values are averaged.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

TEST(Calibration, DataFromTheModelGivePValuesSpreadOverZeroOneAndCHatNearOne) {
  struct Case {
    const char* name;
    Design design;
    int ns, K;
    double released;
  };
  const Case cases[] = {
      {"CJS phi(t) p(t)", Design::SingleSite, 1, 7, 100},
      {"AS, two sites", Design::Multisite, 2, 5, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<gofms::GroupView> data_sets;
    for (unsigned seed = 1; seed <= 16; ++seed) {
      data_sets.push_back(simulated(c.ns, c.K, c.released, seed));
    }
    const Calibration cal = calibrate(c.design, data_sets);
    // Under the model the p-value is about uniform: few below 0.05, the middle near 0.5.
    EXPECT_LE(std::count_if(cal.p.begin(), cal.p.end(), [](double p) { return p < 0.05; }), 3);
    EXPECT_GT(median(cal.p), 0.2);
    EXPECT_LT(median(cal.p), 0.8);
    EXPECT_GT(median(cal.chat), 0.8);
    EXPECT_LT(median(cal.chat), 1.25);
  }
}

TEST(Calibration, ExtraBinomialVariationGivesCHatAboveOne) {
  std::vector<gofms::GroupView> data_sets;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    data_sets.push_back(heterogeneous(7, 100, seed));
  }
  const Calibration cal = calibrate(Design::SingleSite, data_sets);
  for (size_t i = 0; i < cal.chat.size(); ++i) {
    EXPECT_GT(cal.chat[i], 1.2) << i;
    EXPECT_LT(cal.p[i], 0.05) << i;
  }
  EXPECT_GT(median(cal.chat), 1.5);
}

// The figures agree with one another. Of the replicates 5, NaN, 15 and 10, three are computable,
// and only 15 is at or above 12.5. That gives p = (1+1)/(3+1) = 0.5, a mean of 10, and both c-hats
// equal to 1.25, from 12.5/10 each time.
GroupBootstrap stopped_example() {
  GroupBootstrap r;
  r.group = 2;
  r.design = Design::SingleSite;
  r.seed = 7;
  r.observed = {12.5, 10};
  r.model.name = "CJS phi(t) p(t)";
  r.model.deviance = 313.25;
  r.model.rank = 11;
  r.model.converged = true;
  r.distribution.replicates = {5.0, std::nan(""), 15.0, 10.0};
  r.distribution.requested = 1000;
  r.distribution.not_computable = 1;
  r.distribution.stopped = true;
  r.distribution.computable = 3;
  r.distribution.at_or_above = 1;
  r.distribution.p_value = 0.5;
  r.distribution.mean = 10;
  r.distribution.mean_df = 9.5;
  return r;
}

TEST(Listing, ShowsTheFiguresOrWhyThereAreNone) {
  GroupBootstrap r = stopped_example();
  EXPECT_EQ(bootstrap_lines(r), (Lines{
                                    "BOOTSTRAP GOF, group =2",
                                    "Global test: TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL",
                                    "Model fitted: CJS phi(t) p(t)",
                                    "Deviance =313.25",
                                    "Rank of the Hessian =11",
                                    "Observed Chi2 =12.5",
                                    "df =10",
                                    "Replicates =1000",
                                    "Seed =7",
                                    "Stopped after 4 of 1000 replicates",
                                    "Replicates not computable =1",
                                    "Bootstrap P-level =0.5",
                                    "  P-level = (k + 1)/(B + 1), k =1 of the B =3 computable replicates at or "
                                    "above the observed statistic",
                                    "Mean of the replicates =10",
                                    "Mean df of the replicates =9.5",
                                    "c-hat (observed/mean) =1.25",
                                    "c-hat (chi2/df) =1.25",
                                }));
  r.model.converged = false;
  r.model.stop_reason = "maximum number of iterations reached";
  const Lines limit = bootstrap_lines(r);
  // A fit that did not converge gives no bootstrap: the reason instead of the figures.
  EXPECT_EQ(limit, (Lines{"BOOTSTRAP GOF, group =2", "Global test: TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL",
                          "Model fitted: CJS phi(t) p(t)",
                          "Not computable: the CJS phi(t) p(t) fit did not converge (maximum number of iterations "
                          "reached)"}));
  // With an observed df of 0 the multisite listing stops after the global-test line, with no model
  // lines.
  r.design = Design::Multisite;
  r.observed = {0, 0};
  EXPECT_EQ(bootstrap_lines(r), (Lines{"BOOTSTRAP GOF, group =2", "Global test: Test3G + Test M",
                                       "The observed statistic cannot be calculated: no component could be tested"}));
}

}  // namespace
}  // namespace tallix::bootstrap

namespace tallix::bootstrap {
namespace {

TEST(Result, CarriesTheFiguresTheFitAndTheDistribution) {
  GroupBootstrap r = stopped_example();
  r.model.parameters = 11;
  const results::TestResult t = bootstrap_result(r);
  EXPECT_EQ(t.test, "BOOTSTRAP");
  EXPECT_EQ(t.group, 2);
  std::vector<std::string> names;
  for (const auto& s : t.statistics) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"observed", "p-bootstrap", "mean", "c-hat", "c-hat-df", "replicates",
                                             "stopped", "not-computable"}));
  // The stopped run is marked on its figures, not only in the listing.
  for (const auto& s : t.statistics) {
    // Each of these labels carries the "4 of 1000" of the stopped run.
    if (s.name == "p-bootstrap" || s.name == "c-hat" || s.name == "stopped") {
      EXPECT_NE(s.label.find("4 of 1000"), std::string::npos) << s.label;
    }
  }
  // A name that is not found gives (-1, -1), so a missing statistic fails its comparison.
  const auto value = [&t](const std::string& name) {
    for (const auto& s : t.statistics) {
      if (s.name == name) return std::pair{s.value, s.df};
    }
    return std::pair{-1.0, -1.0};
  };
  EXPECT_EQ(value("observed"), std::pair(12.5, 10.0));
  EXPECT_EQ(value("mean"), std::pair(10.0, 9.5));
  EXPECT_EQ(value("c-hat").first, 1.25);
  EXPECT_EQ(value("replicates").first, 4);
  EXPECT_EQ(value("not-computable").first, 1);
  // Index 1 is p-bootstrap in the order checked above.
  EXPECT_EQ(t.statistics[1].p, 0.5);
  ASSERT_EQ(t.fits.size(), 1u);
  EXPECT_EQ(t.fits[0].model, "CJS");
  EXPECT_EQ(t.fits[0].deviance, 313.25);
  EXPECT_EQ(t.fits[0].parameters, 11);
  EXPECT_EQ(t.fits[0].rank, 11);
  ASSERT_EQ(t.replicates.size(), 4u);
  EXPECT_TRUE(std::isnan(t.replicates[1]));
  EXPECT_EQ(t.replicates[2], 15.0);

  // With no observed statistic there is a single NaN statistic, and neither fits nor replicates.
  r.observed = {0, 0};
  const results::TestResult none = bootstrap_result(r);
  ASSERT_EQ(none.statistics.size(), 1u);
  EXPECT_TRUE(std::isnan(none.statistics[0].value));
  EXPECT_TRUE(none.fits.empty());
  EXPECT_TRUE(none.replicates.empty());
}

}  // namespace
}  // namespace tallix::bootstrap

namespace tallix::bootstrap {
namespace {

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

// A group's bootstrap as the sum reads it: its observed statistic and its replicates.
GroupBootstrap group_run(int group, double observed, double df, std::vector<double> replicates) {
  GroupBootstrap g;
  g.group = group;
  g.observed = {observed, df};
  g.model.converged = true;
  std::vector<double> dfs(replicates.size());
  for (size_t i = 0; i < replicates.size(); ++i) {
    dfs[i] = std::isnan(replicates[i]) ? k_nan : df;
  }
  const int n = static_cast<int>(replicates.size());
  g.distribution = summarise(std::move(replicates), std::move(dfs), observed, n, false);
  return g;
}

TEST(SumOverGroups, AddsOneReplicateOfEachGroupFromDifferentStreams) {
  // Replicate b of the sum: replicate b of group 1 plus replicate b + 1 (mod 3) of group 2.
  const std::vector<GroupBootstrap> groups{group_run(1, 4, 2, {1, 2, 3}), group_run(2, 18, 5, {10, 20, k_nan}),
                                           group_run(3, 0, 0, {})};  // no testable component: adds nothing
  // Replicate 0 is 1 + 20 = 21, replicate 1 is 2 + NaN = NaN, and replicate 2 is 3 + 10 = 13. The
  // observed value is 4 + 18 = 22 with df 2 + 5 = 7.
  const SumBootstrap sum = bootstrap_sum(groups);
  ASSERT_EQ(sum.not_computable, "");
  EXPECT_EQ(sum.groups, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(sum.observed, 22);
  EXPECT_EQ(sum.observed_df, 7);
  ASSERT_EQ(sum.distribution.replicates.size(), 3u);
  EXPECT_EQ(sum.distribution.replicates[0], 21);
  EXPECT_TRUE(std::isnan(sum.distribution.replicates[1]));
  EXPECT_EQ(sum.distribution.replicates[2], 13);
  EXPECT_EQ(sum.distribution.not_computable, 1);
  EXPECT_EQ(sum.distribution.computable, 2);
  EXPECT_EQ(sum.distribution.at_or_above, 0);
  EXPECT_EQ(sum.distribution.p_value, 1.0 / 3);  // (0 + 1) / (2 + 1), never 0
  // The mean is (21 + 13) / 2 = 17, and neither computable value reaches 22.
  EXPECT_EQ(sum.distribution.mean, 17);
  EXPECT_EQ(sum.distribution.mean_df, 7);
  EXPECT_EQ(sum.chat_bootstrap(), 22.0 / 17);

  const results::TestResult t = bootstrap_sum_result(sum);
  EXPECT_EQ(t.group, 0);
  EXPECT_EQ(t.groups, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(t.fits.empty());
  EXPECT_EQ(t.statistics[0].value, 22);
  const Lines lines = bootstrap_sum_lines(sum, "all groups");
  EXPECT_EQ(lines[0], "BOOTSTRAP GOF, all groups");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "c-hat (observed/mean) =" + num2str(22.0 / 17)), lines.end());
}

TEST(SumOverGroups, SaysWhyItCannotBeBootstrapped) {
  GroupBootstrap diverged = group_run(2, 5, 3, {1, 2});
  diverged.model.converged = false;
  GroupBootstrap stopped = group_run(2, 5, 3, {1, 2});
  stopped.distribution.stopped = true;
  struct Case {
    std::vector<GroupBootstrap> groups;
    std::string reason;
  };
  // Each case breaks one condition: a fit that did not converge, a stopped run, unequal replicate
  // counts, fewer replicates than groups, or nothing testable in any group.
  const Case cases[] = {
      {{group_run(1, 4, 2, {1, 2}), diverged}, "the fit of group 2 did not converge"},
      {{group_run(1, 4, 2, {1, 2}), stopped}, "the bootstrap was stopped before every group had all its replicates"},
      {{group_run(1, 4, 2, {1, 2}), group_run(2, 5, 3, {1, 2, 3})}, "the groups ran different numbers of replicates"},
      {{group_run(1, 4, 2, {1}), group_run(2, 5, 3, {1})},
       "fewer replicates than groups: a replicate of the sum needs one from another stream for each group"},
      {{group_run(1, 0, 0, {}), group_run(2, 0, 0, {})}, "no group has a testable component"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const SumBootstrap sum = bootstrap_sum(c.groups);
    EXPECT_EQ(sum.not_computable, c.reason);
    EXPECT_EQ(bootstrap_sum_lines(sum, "all groups").back(), "Not computable: " + c.reason);
    const results::TestResult t = bootstrap_sum_result(sum);
    ASSERT_EQ(t.statistics.size(), 1u);
    EXPECT_TRUE(std::isnan(t.statistics[0].value));
  }
}

}  // namespace
}  // namespace tallix::bootstrap
