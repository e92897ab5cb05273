// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/testm.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "fixtures.hpp"
#include "gofms/result.hpp"
#include "test_util.hpp"

namespace tallix::gofms {
namespace {

using tallix::test::hist;
using tallix::test::mat;
using tallix::test::vec;
using test::Recorder;
using test::small_file;
using test::view_of;

TEST(Multimarray, CountedByHandWithLosses) {
  // Rows (t, u) = (1,1), (1,2), (2,1), ..., (4,2); columns: released, then next capture
  // at (2,1), (2,2), (3,1), (3,2), (4,1), (4,2), (5,1), (5,2), then the row total.
  // Releases: a lost animal counts at every capture but its last.
  const Mat expected = mat({{6, 3, 2, 1, 0, 0, 0, 0, 0, 6},
                            {1, 1, 0, 0, 0, 0, 0, 0, 0, 1},
                            {6, 0, 0, 1, 2, 0, 3, 0, 0, 6},
                            {4, 0, 0, 0, 0, 0, 0, 0, 4, 4},
                            {2, 0, 0, 0, 0, 1, 0, 0, 0, 1},
                            {2, 0, 0, 0, 0, 0, 2, 0, 0, 2},
                            {1, 0, 0, 0, 0, 0, 0, 0, 1, 1},
                            {5, 0, 0, 0, 0, 0, 0, 2, 0, 2}});
  const GroupView v = small_file();
  EXPECT_EQ(multimarray(v.his, v.eff), expected);
}

TEST(Multimarray, HistoriesWithoutCaptureAreLeftOut) {
  // One site, K = 3: rows (1,1), (2,1); columns released, next at 2, next at 3, total.
  const Mat m = multimarray(hist({{0, 0, 0}, {1, 1, 0}}), vec({7, 2}));
  EXPECT_EQ(m, mat({{2, 2, 0, 2}, {2, 0, 0, 0}}));
}

TEST(Gof, PowerDivergenceDropsZeroObservedCells) {
  // 10 (10/8 - 1) + 5 (5/5 - 1) = 2.5, the zero observed cell dropped.
  EXPECT_CLOSE(gof(1, vec({10, 0, 5}), vec({8, 2, 5})), 2.5, 1e-15);
  // No zero observed: cells with zero expected are dropped instead.
  EXPECT_CLOSE(gof(1, vec({4, 6}), vec({0, 8})), 6 * (6.0 / 8 - 1), 1e-15);
  // lambda = 0 is the likelihood-ratio G2 = 2 sum O log(O/E).
  EXPECT_CLOSE(gof(0, vec({4, 6}), vec({5, 5})), 2 * (4 * std::log(0.8) + 6 * std::log(1.2)), 1e-14);
}

TEST(Init, StartingWeightsAndProbabilities) {
  const MixtureStart s = init(mat({{3, 0, 1}, {1, 4, 0}}), 2);
  EXPECT_EQ(s.A, mat({{1, 0, 0.5}, {0, 1, 0.5}}));
  // (M + 1) / (total + categories): (3+1)/6, (1+1)/6; (0+1)/6, (4+1)/6.
  EXPECT_TRUE(s.P.isApprox(mat({{4.0 / 6, 1.0 / 6}, {2.0 / 6, 5.0 / 6}}), 1e-15));
}

TEST(PoolTestm, HandTracedPoolingOfTheSmallFile) {
  Recorder rec;
  // Occasion 2 of the small file: mixtures (released at 1) then bases (released at 2),
  // next captures at (3,1) ... (5,2).
  const TestMPooled p =
      pool_testm(mat({{1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 0, 3, 0, 0}, {0, 0, 0, 0, 0, 4}}), 2, rec.sink());
  // The empty mixture row joins the other one; empty columns, then the first, then the
  // second are merged; at 3 x 3 nothing can shrink further.
  EXPECT_EQ(p.table, mat({{1, 0, 0}, {3, 3, 0}, {0, 0, 4}}));
  EXPECT_EQ(rec.lines, (Lines{"pooling maximal"}));
}

TEST(PoolTestm, LowBaseCellsMergeColumnsOrAreSetAside) {
  // Occasion 3 of the small file: a low cell in a base row at the smallest width is set
  // aside, and the mixture rows are merged instead.
  Recorder rec;
  const TestMPooled p = pool_testm(mat({{0, 3, 0, 0}, {0, 0, 0, 4}, {1, 0, 0, 0}, {0, 2, 0, 0}}), 2, rec.sink());
  EXPECT_EQ(p.table, mat({{3, 0, 4}, {0, 1, 0}, {2, 0, 0}}));
  EXPECT_EQ(rec.lines, (Lines{"pooling maximal"}));
  EXPECT_TRUE(pool_testm(mat({{0, 3, 0, 0}, {0, 0, 0, 4}, {1, 0, 0, 0}, {0, 2, 0, 0}}), 2, nullptr, 1).stopped);
}

TEST(FitMixture, ReachesTheMaximumLikelihoodMixture) {
  // Bases [3 3 0] and [0 0 4], mixture [1 0 0]: the likelihood is largest with the
  // mixture all from base 1, whose probabilities are then those of [4 3 0] / 7.
  const MixtureFit f = fit_mixture(mat({{3, 0, 1}, {3, 0, 0}, {0, 4, 0}}), 2);
  EXPECT_TRUE(f.converged);
  EXPECT_NEAR(f.A(0, 2), 1, 1e-4);
  EXPECT_NEAR(f.P(0, 0), 4.0 / 7, 1e-4);
  EXPECT_NEAR(f.P(1, 0), 3.0 / 7, 1e-4);
  EXPECT_NEAR(f.P(2, 1), 1, 1e-4);
}

TEST(FitMixture, StopsAtItsBoundsWithTheEstimatesReached) {
  const MixtureFit f = fit_mixture(mat({{3, 0, 1}, {3, 0, 0}, {0, 4, 0}}), 2, 1, 10);
  EXPECT_FALSE(f.converged);
  EXPECT_TRUE(f.Q.allFinite());
  EXPECT_TRUE(f.Q.colwise().sum().isApprox(RowVec::Ones(3), 1e-12));
}

// The sparse table of a real data set (120 occasions, 2 sites) at occasion 33, groups as
// columns: bases [41 14 10] and [0 1 3], mixture [1 8 17].
Mat sparse_table() { return mat({{41, 0, 1}, {14, 1, 8}, {10, 3, 17}}); }

// Log-likelihood, written out here rather than taken from the code under test.
double loglik(const Mat& M, const Mat& Q) {
  double sum = 0;
  for (Index k = 0; k < M.size(); ++k) {
    if (M.reshaped()(k) > 0) sum += M.reshaped()(k) * std::log(Q.reshaped()(k));
  }
  return sum;
}

// No small move of the probabilities of a base or of the weights of a mixture, kept in
// the simplex, raises the likelihood: the fit is a maximum.
void expect_local_maximum(const Mat& M, int nj, const MixtureFit& f) {
  const double at = loglik(M, f.Q);
  std::mt19937 rng(5);
  std::normal_distribution<double> normal;
  auto moved = [&](Vec v) {
    for (Index k = 0; k < v.size(); ++k) v(k) = std::max(v(k) + 1e-4 * normal(rng), 0.0);
    return Vec(v / v.sum());
  };
  for (int trial = 0; trial < 200; ++trial) {
    Mat P = f.P;
    Mat A = f.A;
    const Index j = trial % nj;
    P.col(j) = moved(P.col(j));
    for (Index g = nj; g < A.cols(); ++g) A.col(g) = moved(A.col(g));
    EXPECT_LE(loglik(M, P * A), at + 1e-9) << "trial " << trial;
  }
}

TEST(BestMixtureFit, FurtherStartsReachTheMaximumWhereTheDefinedStartStops) {
  const Mat M = sparse_table();
  // From its defined start the fit stops with the mixture all from base 2, whose first
  // category is empty: the mixture's one animal there gets an expected count of almost
  // 0, and Pearson's statistic would be of the order of 1e11.
  const MixtureFit defined = fit_mixture(M, 2);
  const auto cell = zero_expected_cell(M, defined.Q);
  ASSERT_TRUE(cell.has_value());
  EXPECT_EQ(cell->category, 0);
  EXPECT_EQ(cell->group, 2);
  EXPECT_EQ(cell->observed, 1);
  EXPECT_LT(cell->expected, 1e-9);

  // The maximum takes about 6% of the mixture from base 1; there X2 = 0.065 on 1 df.
  const MixtureFit best = best_mixture_fit(M, 2);
  EXPECT_FALSE(best.found_by.empty());
  EXPECT_GT(best.loglik, loglik(M, defined.Q) + 20);
  EXPECT_CLOSE(best.loglik, loglik(M, best.Q), 1e-12);
  EXPECT_FALSE(zero_expected_cell(M, best.Q).has_value());
  expect_local_maximum(M, 2, best);
  EXPECT_NEAR(best.A(0, 2), 0.0614, 1e-3);
  const Mat E = best.Q.array().rowwise() * M.colwise().sum().array();
  EXPECT_NEAR(gof(1, M.reshaped(), E.reshaped()), 0.0654, 1e-3);
}

TEST(BestMixtureFit, KeepsTheDefinedStartWhereItReachesTheMaximumAndMendsOtherSparseTables) {
  // The defined start reaches the maximum: the same fit, to the last bit.
  const Mat reached = mat({{3, 0, 1}, {3, 0, 0}, {0, 4, 0}});
  const MixtureFit defined = fit_mixture(reached, 2);
  const MixtureFit best = best_mixture_fit(reached, 2);
  EXPECT_TRUE(best.found_by.empty());
  EXPECT_EQ(best.P, defined.P);
  EXPECT_EQ(best.A, defined.A);
  EXPECT_EQ(best.Q, defined.Q);

  // Sparse tables where the defined start leaves an observed cell with an expected count
  // of (numerically) zero: the kept fit has none and is a maximum.
  struct Case {
    Mat M;
    int nj;
  };
  const std::vector<Case> cases = {
      // three bases and one mixture; the defined start stops on a bound with Q = 0 there
      {mat({{2, 31, 4, 39}, {0, 2, 11, 3}, {0, 3, 12, 2}, {0, 0, 2, 17}, {1, 0, 3, 3}}), 3},
      // two bases, one mixture whose weight on base 2 the passes drive to 0
      {mat({{30, 2, 40}, {3, 1, 0}, {1, 22, 0}, {0, 29, 1}}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.M);
    ASSERT_TRUE(zero_expected_cell(c.M, fit_mixture(c.M, c.nj).Q).has_value());
    const MixtureFit f = best_mixture_fit(c.M, c.nj);
    EXPECT_FALSE(zero_expected_cell(c.M, f.Q).has_value());
    expect_local_maximum(c.M, c.nj, f);
  }
}

TEST(Testmbis, SparseTableOfARealDataSet) {
  // Four occasions, two sites: the histories whose occasion 2 pools to the sparse table
  // (mixture: released at 1, next seen at 3 or 4; bases: released at 2).
  const GroupView v = view_of(hist({{1, 0, 1, 0},
                                    {1, 0, 2, 0},
                                    {1, 0, 0, 1},
                                    {0, 1, 1, 0},
                                    {0, 1, 2, 0},
                                    {0, 1, 0, 1},
                                    {0, 2, 2, 0},
                                    {0, 2, 0, 1}}),
                              vec({1, 8, 17, 41, 14, 10, 1, 3}));
  Recorder rec;
  const Components sta = testmbis(v, rec.sink());
  ASSERT_EQ(sta.size(), 1u);
  EXPECT_NEAR(sta[0].statistic, 0.0654, 1e-3);
  EXPECT_EQ(sta[0].df, 1);
  // The pooled table is the sparse one, its columns in another order.
  const Lines data{"     1    17     8     0", "    41    10    14     1", "     0     3     1     1"};
  ASSERT_GE(rec.lines.size(), 7u);
  EXPECT_EQ(Lines(rec.lines.begin() + 3, rec.lines.begin() + 6), data);
  EXPECT_EQ(rec.lines.back().rfind("occasion 2: ", 0), 0u) << rec.lines.back();
  EXPECT_NE(rec.lines.back().find("reached a higher likelihood than the fit from the defined start"),
            std::string::npos);
}

TEST(TestmComponent, AnObservedCellWithZeroExpectedCountIsNotComputable) {
  // The fit of the defined start alone on the sparse table: reported, not computed.
  const Mat M = sparse_table();
  Recorder rec;
  const results::Component row = testm_component(M, 2, fit_mixture(M, 2), 33, rec.sink());
  EXPECT_TRUE(std::isnan(row.statistic));
  EXPECT_TRUE(std::isnan(row.p));
  EXPECT_EQ(row.df, 0);
  EXPECT_EQ(row.occasion, 33);
  ASSERT_EQ(rec.lines.size(), 1u);
  EXPECT_EQ(rec.lines[0].rfind("Test M not computable at occasion 33: the fitted expected count of a cell holding 1 "
                               "animal(s) (category 1, group 3) is numerically zero (",
                               0),
            0u)
      << rec.lines[0];
  // The same table with the kept fit is computed.
  EXPECT_NEAR(testm_component(M, 2, best_mixture_fit(M, 2), 33, nullptr).statistic, 0.0654, 1e-3);
}

TEST(Testmbis, SmallFileOccasionByOccasion) {
  Recorder rec;
  const Components sta = testmbis(small_file(), rec.sink());
  ASSERT_EQ(sta.size(), 2u);  // t = 2, 3
  // t = 2: pooled [1 0 0; 3 3 0; 0 0 4]; the fitted expected counts are [24/7 18/7 0],
  // [0 0 4], [4/7 3/7 0]: Pearson 9/168 + 9/126 + 9/28 + 3/7 = 0.875 on 1 df.
  EXPECT_NEAR(sta[0].statistic, 0.875, 1e-4);
  EXPECT_NEAR(sta[0].p, std::erfc(std::sqrt(0.875 / 2)), 1e-4);
  EXPECT_EQ(sta[0].df, 1);
  EXPECT_EQ(sta[0].occasion, 2);
  // t = 3: pooled [3 0 4; 0 1 0; 2 0 0]: bases [0 1 0] and [2 0 0], mixture [3 0 4].
  // From the defined start the fit climbs to the local maximum where the mixture takes
  // its first-category animals from base 2 and the others from base 1 (log-likelihood
  // -7.28, X2 = 5). The maximum has the mixture all from base 2 (-6.18): P1 = [0 1 0],
  // P2 = [5 0 4] / 9, expected counts [0 1 0], [10/9 0 8/9], [35/9 0 28/9]; over the
  // cells with observations, sum O (O/E - 1) = 0 + 2 (9/5 - 1) + 3 (27/35 - 1)
  // + 4 (9/7 - 1) = 72/35.
  EXPECT_NEAR(sta[1].statistic, 72.0 / 35, 1e-4);
  EXPECT_EQ(sta[1].df, 1);
  EXPECT_EQ(sta[1].occasion, 3);
  EXPECT_EQ(std::count_if(
                rec.lines.begin(), rec.lines.end(),
                [](const std::string& l) { return l.rfind("occasion 3: the fit from mixture proportions", 0) == 0; }),
            1);

  const Lines head{"pooling maximal",
                   "occasion :2, last column : 1 for basis and 0 for mixture",
                   "data =",
                   "",
                   "     1     0     0     0",
                   "     3     3     0     1",
                   "     0     0     4     1",
                   ""};
  ASSERT_GE(rec.lines.size(), head.size());
  EXPECT_EQ(Lines(rec.lines.begin(), rec.lines.begin() + static_cast<long>(head.size())), head);
}

TEST(Testmbis, MissingBasisMakesTheOccasionUnavailable) {
  // K = 4: one occasion (t = 2), mixtures from occasion 1 only. Nobody released at 2 in
  // site 2 is seen again.
  Recorder rec;
  const Components sta =
      testmbis(view_of(hist({{1, 1, 1, 0}, {2, 0, 1, 1}, {0, 2, 0, 0}}), vec({3, 2, 1})), rec.sink());
  ASSERT_EQ(sta.size(), 1u);
  EXPECT_TRUE(std::isnan(sta[0].statistic));
  EXPECT_TRUE(std::isnan(sta[0].p));
  EXPECT_EQ(sta[0].df, 0);
  EXPECT_EQ(sta[0].occasion, 2);
  EXPECT_EQ(rec.lines, (Lines{"unavailable, at least one basis is missing, at occasion 2"}));
  EXPECT_TRUE(testmbis(view_of(hist({{1, 1, 1}}), vec({1})), nullptr).empty());
}

TEST(TestmListing, SummaryLines) {
  results::Component a;
  a.occasion = 2;
  a.statistic = 2.5;
  a.df = 1;
  a.p = std::erfc(std::sqrt(1.25));
  a.method = results::Method::Asymptotic;
  results::Component gone;
  gone.occasion = 3;
  EXPECT_EQ(render_testm(testm_result(1, {a, gone})),
            (Lines{"TEST M, group =1",
                   "========== Summary of TestM results (sta, pval, df, occ, site, 1 if fisher 0 otherwise) ==========",
                   "  2.500  0.114  1.000  2.000", "    NaN    NaN  0.000  3.000",
                   "------------- sum of Test M(sta, pval, df) ----------------------------------",
                   "  2.500  0.114  1.000"}));
}

}  // namespace
}  // namespace tallix::gofms
