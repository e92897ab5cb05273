#include "gofms/testm.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.hpp"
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

TEST(Testmbis, SmallFileOccasionByOccasion) {
  Recorder rec;
  const TestMTable sta = testmbis(small_file(), rec.sink());
  ASSERT_EQ(sta.size(), 2u);  // t = 2, 3
  // t = 2: pooled [1 0 0; 3 3 0; 0 0 4]; the fitted expected counts are [24/7 18/7 0],
  // [0 0 4], [4/7 3/7 0]: Pearson 9/168 + 9/126 + 9/28 + 3/7 = 0.875 on 1 df.
  EXPECT_NEAR(sta[0].statistic, 0.875, 1e-4);
  EXPECT_NEAR(sta[0].p_value, std::erfc(std::sqrt(0.875 / 2)), 1e-4);
  EXPECT_EQ(sta[0].df, 1);
  EXPECT_EQ(sta[0].occasion, 2);
  // t = 3: pooled [3 0 4; 0 1 0; 2 0 0]: bases [0 1 0] and [2 0 0], mixture [3 0 4].
  // From its start the fit climbs to the local maximum where the mixture takes its
  // first-category animals from base 2 and the others from base 1: P1 = [0 .2 .8],
  // P2 = [1 0 0], weights 4/7 and 3/7 (log-likelihood -7.28; the global maximum, the
  // mixture all from base 2, has -6.18). Expected counts [0 .2 .8], [2 0 0], [3 .8 3.2]:
  // sum O^2/E - N = 1/.2 + 4/2 + 9/3 + 16/3.2 - 10 = 5.
  EXPECT_NEAR(sta[1].statistic, 5, 1e-4);
  EXPECT_EQ(sta[1].df, 1);
  EXPECT_EQ(sta[1].occasion, 3);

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
  const TestMTable sta =
      testmbis(view_of(hist({{1, 1, 1, 0}, {2, 0, 1, 1}, {0, 2, 0, 0}}), vec({3, 2, 1})), rec.sink());
  ASSERT_EQ(sta.size(), 1u);
  EXPECT_TRUE(std::isnan(sta[0].statistic));
  EXPECT_TRUE(std::isnan(sta[0].p_value));
  EXPECT_EQ(sta[0].df, 0);
  EXPECT_EQ(sta[0].occasion, 2);
  EXPECT_EQ(rec.lines, (Lines{"unavailable, at least one basis is missing, at occasion 2"}));
  EXPECT_TRUE(testmbis(view_of(hist({{1, 1, 1}}), vec({1})), nullptr).empty());
}

TEST(Strtmtec, SummaryLines) {
  TestMRow a{2.5, std::erfc(std::sqrt(1.25)), 1, 2};
  TestMRow gone;
  gone.occasion = 3;
  EXPECT_EQ(strtmtec(1, {a, gone}),
            (Lines{"TEST M, group =1",
                   "========== Summary of TestM results (sta, pval, df, occ, site, 1 if fisher 0 otherwise) ==========",
                   "  2.500  0.114  1.000  2.000", "    NaN    NaN  0.000  3.000",
                   "------------- sum of Test M(sta, pval, df) ----------------------------------",
                   "  2.500  0.114  1.000"}));
}

}  // namespace
}  // namespace tallix::gofms
