// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/tools.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.hpp"
#include "test_util.hpp"

namespace tallix::gofms {
namespace {

using tallix::test::hist;
using tallix::test::mat;
using tallix::test::vec;

TEST(Khisquare, UpperTailWithNaNForNoDegreeOfFreedom) {
  EXPECT_TRUE(std::isnan(khisquare(0, 0)));
  EXPECT_TRUE(std::isnan(khisquare(7.5, 0)));
  EXPECT_EQ(khisquare(0, 3), 1.0);
  // 3.841458820694124 is the 95% point of chi-square(1) (published tables).
  EXPECT_CLOSE(khisquare(3.841458820694124, 1), 0.05, 1e-12);
  // With 2 degrees of freedom the upper tail is exp(-x/2).
  EXPECT_CLOSE(khisquare(3.0, 2), std::exp(-1.5), 1e-12);
}

TEST(ChisquaredProb, IsTheDistributionFunction) {
  EXPECT_CLOSE(chisquared_prob(3.841458820694124, 1), 0.95, 1e-12);
  EXPECT_CLOSE(chisquared_prob(3.0, 2), 1 - std::exp(-1.5), 1e-12);
  EXPECT_EQ(chisquared_prob(0, 2), 0.0);
}

TEST(Chi2, PearsonStatisticOfAFullTable) {
  // N = 100, expected [12 18; 28 42]: chi = 4/12 + 4/18 + 4/28 + 4/42.
  const ChiResult r = chi2(mat({{10, 20}, {30, 40}}));
  const double chi = 4.0 / 12 + 4.0 / 18 + 4.0 / 28 + 4.0 / 42;
  EXPECT_CLOSE(r.statistic, chi, 1e-12);
  EXPECT_CLOSE(r.p_value, std::erfc(std::sqrt(chi / 2)), 1e-12);  // chi-square(1) tail
  EXPECT_EQ(r.df, 1);
}

TEST(Chi2, TablesWithoutTwoNonEmptyRowsAndColumnsGiveZeros) {
  for (const Mat& M :
       {mat({{3, 4, 5}}), mat({{3}, {4}}), mat({{0, 0}, {0, 0}}), mat({{0, 5}, {0, 7}}), mat({{2, 3}, {0, 0}})}) {
    const ChiResult r = chi2(M);
    EXPECT_EQ(r.statistic, 0);
    EXPECT_EQ(r.p_value, 0);
    EXPECT_EQ(r.df, 0);
  }
}

TEST(Chi2, IgnoresEmptyRowsAndColumns) {
  const ChiResult full = chi2(mat({{4, 1, 6}, {0, 0, 0}, {2, 7, 3}}));
  const ChiResult kept = chi2(mat({{4, 1, 6}, {2, 7, 3}}));
  EXPECT_EQ(full.df, 2);
  EXPECT_CLOSE(full.statistic, kept.statistic, 1e-14);
  const ChiResult col = chi2(mat({{4, 0, 6}, {2, 0, 3}, {5, 0, 1}}));
  EXPECT_EQ(col.df, 2);
  EXPECT_CLOSE(col.statistic, chi2(mat({{4, 6}, {2, 3}, {5, 1}})).statistic, 1e-14);
}

TEST(Expvalct, IndependenceExpectationsAndDegenerateTables) {
  // Row totals 3, 7; column totals 4, 6; total 10.
  EXPECT_TRUE(expvalct(mat({{1, 2}, {3, 4}})).isApprox(mat({{1.2, 1.8}, {2.8, 4.2}}), 1e-15));
  EXPECT_EQ(expvalct(mat({{0, 0}, {0, 0}})), mat({{0, 0}, {0, 0}}));
  EXPECT_TRUE(expvalct(mat({{2, 5, 1}})).isApprox(mat({{2, 5, 1}}), 1e-15));
}

TEST(Orrinvchi2, ChiSquareValueOfAnUpperTailProbability) {
  EXPECT_TRUE(std::isnan(orrinvchi2(std::nan(""), 1)));
  const double x = orrinvchi2(0.05, 1);
  EXPECT_NEAR(x, 3.8415, 1e-3);  // published 95% point of chi-square(1)
  EXPECT_LE(std::abs(khisquare(x, 1) - 0.05), 1e-7);
  EXPECT_EQ(orrinvchi2(1, 1), 0);
}

TEST(GroupDataG, MergesNeighbouringIdenticalHistoriesSignsApart) {
  // Sorted by column 2 only: the two [1 0] rows stay neighbours and merge into a
  // positive row followed by a negative row.
  auto r = group_data_g(hist({{1, 0}, {1, 0}, {2, 1}}), vec({2, -1, 3}), {1});
  EXPECT_EQ(r.Y, hist({{1, 0}, {1, 0}, {2, 1}}));
  EXPECT_EQ(r.effY, vec({2, -1, 3}));

  auto sum = group_data_g(hist({{1, 2}, {1, 2}}), vec({1, 4}), {0, 1});
  EXPECT_EQ(sum.Y, hist({{1, 2}}));
  EXPECT_EQ(sum.effY, vec({5}));
}

TEST(GroupDataG, SortsBySelectedColumnsStablyAndKeepsSeparatedDuplicatesApart) {
  // Sorted by column 3 then column 2; rows equal there keep their input order, so the
  // two [1 0 1] histories are split by [2 0 1] and stay two rows.
  auto r = group_data_g(hist({{1, 0, 1}, {0, 1, 0}, {2, 0, 1}, {1, 0, 1}}), vec({1, 2, 3, 4}), {2, 1});
  EXPECT_EQ(r.Y, hist({{0, 1, 0}, {1, 0, 1}, {2, 0, 1}, {1, 0, 1}}));
  EXPECT_EQ(r.effY, vec({2, 1, 3, 4}));
  // Counts summing to zero on both sides disappear.
  auto gone = group_data_g(hist({{1, 1}, {1, 1}}), vec({0, 0}), {0});
  EXPECT_EQ(gone.Y.rows(), 0);
}

}  // namespace
}  // namespace tallix::gofms
