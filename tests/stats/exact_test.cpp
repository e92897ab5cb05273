// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/exact.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_util.hpp"

namespace tallix::stats {
namespace {

using tallix::test::mat;

ExactEnumeration exact(const Mat& X, std::int64_t max_tables = k_no_table_bound) {
  return exact_independence(count_table(X), max_tables);
}

TEST(ExactIndependence, HandCountedTables) {
  struct Case {
    Mat table;
    double p;
    long long tables;
  };
  const Case cases[] = {
      // Upper-left cell 0..4 with probabilities 1, 16, 36, 16, 1 (/70); observed 16/70.
      {mat({{3, 1}, {1, 3}}), 34.0 / 70, 5},
      // Probabilities 1/6, 4/6, 1/6; observed 1/6.
      {mat({{2, 0}, {0, 2}}), 2.0 / 6, 3},
      // 1/4 (observed), 3/4.
      {mat({{0, 3}, {1, 0}}), 0.25, 2},
      // All margins 1: the six permutation tables, each 1/6, all as probable as the
      // observed one.
      {mat({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1.0, 6},
      // One row total of 1: two tables of 1/2 each.
      {mat({{1, 0}, {0, 1}}), 1.0, 2},
      // Rows [2 2], columns [1 2 1]: first rows (0 1 1), (0 2 0), (1 0 1), (1 1 0) with
      // probabilities 1/3, 1/6, 1/6, 1/3; the observed (1 0 1) has 1/6.
      {mat({{1, 0, 1}, {0, 2, 0}}), 1.0 / 3, 4},
      // 14/18 (observed) and 4/18: both count, and their rounded sum passes 1 unless the
      // p-value is held to 1 (a pooled TEST3.SM table of the dipper data).
      {mat({{4, 0}, {13, 1}}), 1.0, 2},
  };
  for (const Case& c : cases) {
    const ExactEnumeration r = exact(c.table);
    EXPECT_TRUE(r.completed);
    EXPECT_NEAR(r.p_value, c.p, 1e-14) << c.table;
    EXPECT_LE(r.p_value, 1.0) << c.table;
    EXPECT_EQ(r.tables, c.tables) << c.table;
  }
}

TEST(ExactIndependence, TablesAsProbableAsTheObservedOneCountWhateverTheRounding) {
  // Each table has a table exactly as probable as the observed one whose computed
  // probability comes out a unit in the last place above it (the log-factorials are summed
  // in another order); compared without tolerance it would be left out.
  struct Case {
    Mat table;
    double p;
  };
  const Case cases[] = {
      // Totals 2, 5 and 2, 5: upper-left cell 0, 1, 2 with probabilities 10, 10, 1 (/21);
      // the observed 10/21 ties with the next one, so every table counts.
      {mat({{0, 2}, {2, 3}}), 1.0},
      // The same table turned over: the tie from the other side.
      {mat({{2, 0}, {3, 2}}), 1.0},
      // Totals 3, 5 and 3, 2, 3: first rows (a, b, c) have probabilities
      // C(3,a) C(2,b) C(3,c) / 56; the observed (0 2 1) has 3/56 and ties with (1 2 0):
      // 1 + 3 + 3 + 1 tables' worth.
      {mat({{0, 2, 1}, {3, 0, 2}}), 8.0 / 56},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(exact(c.table).p_value, c.p, 1e-12) << c.table;
  }
}

TEST(ExactIndependence, StopsBeyondTheTableBound) {
  // [3 0; 0 3] has four tables.
  const ExactEnumeration stopped = exact(mat({{3, 0}, {0, 3}}), 3);
  EXPECT_FALSE(stopped.completed);
  EXPECT_EQ(stopped.p_value, 0.0);
  EXPECT_TRUE(exact(mat({{3, 0}, {0, 3}}), 4).completed);
}

TEST(ExactIndependence, HugeCountsNeedNoTableOfLogFactorials) {
  // Rows and columns 10^9 and 1: two tables, the observed one with probability
  // 1 / (10^9 + 1), the other with 10^9 / (10^9 + 1). A table of 10^9 log-factorials
  // would take 8 GB; lgamma takes nothing.
  const ExactEnumeration r = exact(mat({{1e9, 0}, {0, 1}}));
  EXPECT_EQ(r.tables, 2);
  EXPECT_CLOSE(r.p_value, 1 / (1e9 + 1), 1e-6);
}

TEST(ExactEnumeration, CellNumbersBoundsAndCompletion) {
  const ExactContext three = exact_context(count_table(Mat::Ones(3, 3)));
  const std::vector<std::pair<int, int>> cells = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(free_cell(three, k).i, cells[static_cast<size_t>(k)].first);
    EXPECT_EQ(free_cell(three, k).j, cells[static_cast<size_t>(k)].second);
  }

  // Totals rows 3, 5 and columns 3, 2, 3 (N = 8); free cells (0,0) and (0,1).
  const ExactContext ctx = exact_context(count_table(mat({{0, 2, 1}, {3, 0, 2}})));
  const std::vector<long long> z = {1, 0};
  // Cell (0,0): column 3 and row 3 left, 5 in the other rows: lower max(0, 3+3-8) = 0.
  EXPECT_EQ(cell_bounds(ctx, z, {0, 0}).lower, 0);
  EXPECT_EQ(cell_bounds(ctx, z, {0, 0}).upper, 3);
  // Cell (0,1) after (0,0) = 1: 2 left in its column and 2 in its row, and
  // sr + sc - ss - N = 0 + 3 - 0 - 8: lower max(0, 2 + 2 - 5) = 0, upper 2.
  EXPECT_EQ(cell_bounds(ctx, z, {0, 1}).lower, 0);
  EXPECT_EQ(cell_bounds(ctx, z, {0, 1}).upper, 2);
  // Rows 3, 2 and columns 1, 2, 2: with (0,0) = 0 the first row must put at least 1 in
  // column 1, since column 2 takes at most 2: max(0, 2 + 3 + (0 + 1 - 0 - 5)) = 1.
  const ExactContext tight = exact_context(count_table(mat({{1, 1, 1}, {0, 1, 1}})));
  EXPECT_EQ(cell_bounds(tight, std::vector<long long>{0, 0}, {0, 1}).lower, 1);
  EXPECT_EQ(cell_bounds(tight, std::vector<long long>{0, 0}, {0, 1}).upper, 2);
  // Rows [2 2], columns [1 2 1]: with (0,0) = 1 the first row has one animal left for
  // column 1, and need not put any there.
  const ExactContext small = exact_context(count_table(mat({{1, 0, 1}, {0, 2, 0}})));
  EXPECT_EQ(cell_bounds(small, std::vector<long long>{1, 99}, {0, 1}).lower, 0);
  EXPECT_EQ(cell_bounds(small, std::vector<long long>{1, 99}, {0, 1}).upper, 1);

  const CountTable T = complete(ctx, std::vector<long long>{1, 2});
  CountTable expected(2, 3);
  expected << 1, 2, 0, 2, 0, 3;
  EXPECT_EQ(T, expected);
}

TEST(LogFactorial, RunningSumUpToTheTableSizeThenLgamma) {
  const LogFactorial small(5);
  EXPECT_TRUE(small.tabulated());
  EXPECT_EQ(small(0), 0.0);
  EXPECT_EQ(small(1), 0.0);
  EXPECT_EQ(small(5), std::log(2.0) + std::log(3.0) + std::log(4.0) + std::log(5.0));
  EXPECT_NEAR(small(5), std::log(120.0), 1e-14);

  const LogFactorial huge(1'000'000'000);
  EXPECT_FALSE(huge.tabulated());
  EXPECT_EQ(huge(0), 0.0);
  EXPECT_NEAR(huge(5), std::log(120.0), 1e-14);
  // Stirling: log n! = n log n - n + log(2 pi n) / 2 + 1 / (12 n) - ...
  const double n = 1e9;
  EXPECT_CLOSE(huge(1'000'000'000), n * std::log(n) - n + std::log(2 * M_PI * n) / 2 + 1 / (12 * n), 1e-15);
}

}  // namespace
}  // namespace tallix::stats
