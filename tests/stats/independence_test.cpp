// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/independence.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "stats/logprot.hpp"
#include "test_util.hpp"

namespace tallix::stats {
namespace {

using tallix::test::mat;

// The value -36.04365338911715 is the log of machine epsilon, and it is the floor: zero, negative
// input and epsilon itself all map to it, so no statistic ever takes the log of zero. The matrix
// overload applies the same rule cell by cell.
TEST(Logprot, BoundedBelowByLogEps) {
  EXPECT_EQ(logprot(0.0), -36.04365338911715);
  EXPECT_EQ(logprot(2.220446049250313e-16), -36.04365338911715);  // only values above eps
  EXPECT_EQ(logprot(-1.0), -36.04365338911715);
  EXPECT_EQ(logprot(1.0), 0.0);
  const Mat v = logprot(mat({{0, std::exp(1.0)}}));
  EXPECT_EQ(v(0, 0), -36.04365338911715);
  EXPECT_CLOSE(v(0, 1), 1.0, 1e-15);
}

// Only all-zero rows and columns are dropped. The degrees of freedom are (rows - 1)(columns - 1)
// of the kept table, for example 2 x 1 = 2 for the 3 x 2 case. A single kept row gives 0, and an
// all-zero table shrinks to 0 x 0 with 0 df.
TEST(WithoutEmptyMargins, KeepsTheRowsAndColumnsThatTakePart) {
  struct Case {
    Mat table;
    Mat kept;
    Index df;
  };
  const Case cases[] = {
      {mat({{4, 1, 6}, {0, 0, 0}, {2, 7, 3}}), mat({{4, 1, 6}, {2, 7, 3}}), 2},
      {mat({{4, 0, 6}, {2, 0, 3}, {5, 0, 1}}), mat({{4, 6}, {2, 3}, {5, 1}}), 2},
      {mat({{3, 4, 5}, {0, 0, 0}}), mat({{3, 4, 5}}), 0},
      {mat({{0, 0}, {0, 0}}), Mat(0, 0), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_empty_margins(c.table), c.kept) << c.table;
    EXPECT_EQ(independence_df(c.kept), c.df) << c.table;
  }
}

TEST(IndependenceStatistics, WorkedTable) {
  // [10 20 30; 20 20 20]: E = [15 20 25; 15 20 25]; chi2 = 2 (25/15) + 2 (25/25);
  // G2 = 2 (10 ln(10/15) + 30 ln(30/25) + 20 ln(20/15) + 20 ln(20/25)). By hand.
  const Mat M = mat({{10, 20, 30}, {20, 20, 20}});
  const Mat E = expected_values(M);
  EXPECT_TRUE(E.isApprox(mat({{15, 20, 25}, {15, 20, 25}}), 1e-15));
  // The comparison is strict: only the two cells at 15 count, and the cells equal to 20 do not.
  EXPECT_EQ(count_below(E, 20), 2);
  EXPECT_CLOSE(pearson(M, E), 50.0 / 15 + 2, 1e-14);
  EXPECT_CLOSE(likelihood_ratio(M, E),
               2 * (10 * std::log(10.0 / 15) + 30 * std::log(1.2) + 20 * std::log(20.0 / 15) + 20 * std::log(0.8)),
               1e-13);
}

TEST(IndependenceStatistics, PowerDivergenceAgreesWithPearsonAndG2) {
  // Two formulas for the same statistics: with expected values that keep the observed
  // totals, lambda = 1 is Pearson's chi-square and lambda = 0 is G2.
  for (const Mat& M : {mat({{10, 20, 30}, {20, 20, 20}}), mat({{3, 9}, {7, 1}, {5, 5}})}) {
    const Mat E = expected_values(M);
    // The tables are flattened with reshaped() because power_divergence sums over cells and needs
    // no row or column structure.
    EXPECT_CLOSE(power_divergence(1, M.reshaped(), E.reshaped()), pearson(M, E), 1e-12) << M;
    EXPECT_CLOSE(power_divergence(0, M.reshaped(), E.reshaped()), likelihood_ratio(M, E), 1e-12) << M;
  }
}

}  // namespace
}  // namespace tallix::stats
