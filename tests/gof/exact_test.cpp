#include "gof/exact.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "test_util.hpp"

namespace tallix::gof {
namespace {

using tallix::test::mat;

TEST(Exactgn, HandCountedTables) {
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
      // All margins 1: the six permutation tables, each 1/6, all as probable as the
      // observed one.
      {mat({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1.0, 6},
      // One row total of 1: two tables of 1/2 each.
      {mat({{1, 0}, {0, 1}}), 1.0, 2},
  };
  for (const Case& c : cases) {
    const ExactTest r = exactgn(c.table);
    EXPECT_NEAR(r.p_value, c.p, 1e-14) << c.table;
    EXPECT_EQ(r.tables, c.tables) << c.table;
  }
}

TEST(Exactgn, ComparesProbabilitiesAsComputedWithoutTolerance) {
  // [0 2 1; 3 0 2]: totals 3, 5 and 3, 2, 3. First rows (a, b, c) have probabilities
  // C(3,a) C(2,b) C(3,c) / 56: 1, 6, 3 (observed 0 2 1), 9, 18, 3 (1 2 0), 9, 6, 1.
  // Mathematically four tables are no more probable than the observed one (8/56), but
  // with the log-factorial sums taken column by column, table (1 2 0) comes out one unit
  // in the last place more probable than the observed one and is left out: 5/56.
  const ExactTest r = exactgn(mat({{0, 2, 1}, {3, 0, 2}}));
  EXPECT_EQ(r.tables, 9);
  EXPECT_NEAR(r.p_value, 5.0 / 56, 1e-14);
}

TEST(ExactEnumeration, CellNumbersBoundsAndCompletion) {
  const ExactContext three = exact_context(Mat::Ones(3, 3));
  const std::vector<std::pair<int, int>> cells = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(ind(three, k).i, cells[static_cast<size_t>(k)].first);
    EXPECT_EQ(ind(three, k).j, cells[static_cast<size_t>(k)].second);
  }

  // Totals rows 3, 5 and columns 3, 2, 3 (N = 8); free cells (0,0) and (0,1).
  const ExactContext ctx = exact_context(mat({{0, 2, 1}, {3, 0, 2}}));
  const std::vector<long long> z = {1, 0};
  // Cell (0,0): column 3 and row 3 left, 5 in the other rows: lower max(0, 3+3-8) = 0.
  EXPECT_EQ(luij(ctx, z, {0, 0}).lower, 0);
  EXPECT_EQ(luij(ctx, z, {0, 0}).upper, 3);
  // Cell (0,1) after (0,0) = 1: 2 left in its column and 2 in its row, and
  // sr + sc - ss - N = 0 + 3 - 0 - 8: lower max(0, 2 + 2 - 5) = 0, upper 2.
  EXPECT_EQ(luij(ctx, z, {0, 1}).lower, 0);
  EXPECT_EQ(luij(ctx, z, {0, 1}).upper, 2);
  // Rows 3, 2 and columns 1, 2, 2: with (0,0) = 0 the first row must put at least 1 in
  // column 1, since column 2 takes at most 2: max(0, 2 + 3 + (0 + 1 - 0 - 5)) = 1.
  const ExactContext tight = exact_context(mat({{1, 1, 1}, {0, 1, 1}}));
  EXPECT_EQ(luij(tight, std::vector<long long>{0, 0}, {0, 1}).lower, 1);
  EXPECT_EQ(luij(tight, std::vector<long long>{0, 0}, {0, 1}).upper, 2);

  const CountTable T = complete(ctx, std::vector<long long>{1, 2});
  CountTable expected(2, 3);
  expected << 1, 2, 0, 2, 0, 3;
  EXPECT_EQ(T, expected);
}

TEST(ExactEnumeration, LogFactorialsAreARunningSum) {
  const std::vector<double> lf = log_factorials(5);
  ASSERT_EQ(lf.size(), 6u);
  EXPECT_EQ(lf[0], 0.0);
  EXPECT_EQ(lf[1], 0.0);
  EXPECT_NEAR(lf[5], std::log(120.0), 1e-14);
}

}  // namespace
}  // namespace tallix::gof
