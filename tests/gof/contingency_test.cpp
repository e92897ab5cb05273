// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/contingency.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "test_util.hpp"

namespace tallix::gof {
namespace {

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

using tallix::test::mat;

TEST(Pchi2, UpperTailAndItsEdges) {
  struct Case {
    double x, df, expected;
  };
  const Case cases[] = {
      {3.841458820694124, 1, 0.05},          // 95% point of chi2(1), published tables
      {2.0, 2, std::exp(-1.0)},              // df = 2: the tail is exp(-x/2)
      {100.0, 2, 1.9287498479639178e-22},    // exp(-50): a small tail keeps its digits
      {0.0, 1, 1.0},
      {0.0, 0, 0.0},                         // no degree of freedom: point mass at 0
      {5.0, 0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_CLOSE(pchi2(c.x, c.df), c.expected, 1e-12) << c.x << " " << c.df;
  }
  EXPECT_TRUE(std::isnan(pchi2(k_nan, 1)));
  EXPECT_TRUE(std::isnan(pchi2(1, -1)));
}

TEST(Logodds, AddsTheConstantToEveryCell) {
  const LogOdds even = logodds(mat({{5, 5}, {5, 5}}));
  EXPECT_EQ(even.lor, 0.0);
  EXPECT_CLOSE(even.se, std::sqrt(4 / 5.5), 1e-15);
  // log(1.5 * 4.5 / 3.5 / 2.5) and sqrt(1/1.5 + 1/2.5 + 1/3.5 + 1/4.5), by hand.
  const LogOdds lo = logodds(mat({{1, 2}, {3, 4}}));
  EXPECT_CLOSE(lo.lor, std::log(1.5 * 4.5 / 3.5 / 2.5), 1e-15);
  EXPECT_CLOSE(lo.se, std::sqrt(1 / 1.5 + 1 / 2.5 + 1 / 3.5 + 1 / 4.5), 1e-15);
  EXPECT_CLOSE(logodds(mat({{1, 2}, {3, 4}}), 0).lor, std::log(4.0 / 6.0), 1e-15);
}

TEST(Order22, MovesTheSmallestExpectedCellToTheCorner) {
  struct Case {
    Mat in, out;
  };
  const Case cases[] = {
      {mat({{1, 2}, {3, 4}}), mat({{1, 2}, {3, 4}})},  // row 1 and column 1 smallest
      {mat({{5, 5}, {1, 2}}), mat({{1, 2}, {5, 5}})},  // row 2 smallest: rows swapped
      {mat({{5, 1}, {5, 2}}), mat({{1, 5}, {2, 5}})},  // column 2 smallest: columns swapped
      {mat({{9, 5}, {5, 1}}), mat({{1, 5}, {5, 9}})},  // both swapped
      {mat({{2, 2}, {2, 2}}), mat({{2, 2}, {2, 2}})},  // ties: the first position wins
  };
  for (const Case& c : cases) {
    EXPECT_EQ(order22(c.in), c.out) << c.in;
  }
}

TEST(X222, EvenTableHasNoEvidence) {
  const X222 r = x222(mat({{5, 5}, {5, 5}}));
  EXPECT_EQ(r.df, 1);
  EXPECT_EQ(r.chi2, 0.0);
  EXPECT_EQ(r.g2, 0.0);
  EXPECT_EQ(r.p_chi2, 1.0);
  EXPECT_EQ(r.p_g2, 1.0);
  EXPECT_EQ(r.z, 0.0);
  EXPECT_EQ(r.lor, 0.0);
  EXPECT_CLOSE(r.se_lor, std::sqrt(4 / 5.5), 1e-15);
  EXPECT_EQ(r.low, 0.0);
  EXPECT_FALSE(r.exact);
  // Observed equals expected: no table is closer to independence, so the corrected
  // p-value is 1 (a deviation of -0.5 would give pchi2(0.8 * 0.25, 1) = 0.65).
  EXPECT_EQ(r.p_cochran, 1.0);
}

TEST(X222, AsymptoticBranchWhenExpectedValuesAreExactlyTwo) {
  // [3 1; 1 3]: every expected value is 2, not below 2. By hand: chi2 = 4 * 1/2 = 2,
  // G2 = 4 (3 ln 1.5 + ln 0.5), p = erfc(sqrt(stat / 2)); LOR = 2 ln(3.5 / 1.5);
  // Cochran: f = 2, delta0 = 1, corrected deviation 0.5, p = pchi2(0.5, 1) = erfc(0.5).
  const X222 r = x222(mat({{3, 1}, {1, 3}}));
  EXPECT_EQ(r.low, 0.0);
  EXPECT_FALSE(r.exact);
  EXPECT_CLOSE(r.chi2, 2.0, 1e-14);
  EXPECT_CLOSE(r.g2, 2.0929925750581915, 1e-13);
  EXPECT_CLOSE(r.p_chi2, 0.15729920705028513, 1e-12);
  EXPECT_CLOSE(r.p_g2, 0.14797595938502728, 1e-12);
  EXPECT_CLOSE(r.z, std::sqrt(2.0), 1e-14);
  EXPECT_CLOSE(r.lor, 1.6945957207744073, 1e-14);
  EXPECT_CLOSE(r.se_lor, 1.3801311186847085, 1e-14);
  EXPECT_CLOSE(r.p_cochran, 0.4795001221869535, 1e-12);
}

TEST(X222, LowExpectedValueSwitchesToTheExactTest) {
  // [0 2; 3 1]: E = [1 1; 2 2], two low cells. Tables with these totals have first row (a, 2-a) with
  // probabilities 3/15, 9/15, 3/15 (a = 0, 1, 2): exact p = 6/15. O11 - E11 < 0.
  // LOR and Cochran stay asymptotic: f = 3, delta0 = 1, p = pchi2(0.75, 1).
  const X222 r = x222(mat({{0, 2}, {3, 1}}));
  EXPECT_TRUE(r.exact);
  EXPECT_EQ(r.low, 2.0);
  EXPECT_CLOSE(r.p_chi2, 0.4, 1e-14);
  EXPECT_EQ(r.p_g2, r.p_chi2);
  EXPECT_EQ(r.chi2, r.g2);
  EXPECT_LE(std::abs(pchi2(r.chi2, 1) - 0.4), 1e-7);
  EXPECT_CLOSE(r.z, -std::sqrt(r.chi2), 1e-15);
  EXPECT_CLOSE(r.lor, -2.456735772821304, 1e-14);
  EXPECT_CLOSE(r.se_lor, 1.8309508328682538, 1e-14);
  EXPECT_CLOSE(r.p_cochran, 0.3864762307712327, 1e-12);
}

TEST(X222, EmptyRowOrColumnIsNotTested) {
  for (const Mat& m : {mat({{0, 0}, {3, 4}}), mat({{0, 2}, {0, 5}}), mat({{0, 0}, {0, 0}})}) {
    const X222 r = x222(m);
    EXPECT_EQ(r.df, 0);
    EXPECT_EQ(r.low, 4.0);
    EXPECT_EQ(r.chi2, 0.0);
    EXPECT_EQ(r.p_chi2, 0.0);
    EXPECT_EQ(r.p_cochran, 0.0);
  }
}

TEST(X2, PearsonAndLikelihoodRatioOnAnRByCTable) {
  // [10 20 30; 20 20 20]: E = [15 20 25; 15 20 25]; chi2 = 2 (25/15) + 2 (25/25);
  // G2 = 2 (10 ln(10/15) + 30 ln(30/25) + 20 ln(20/15) + 20 ln(20/25)); df = 2, so the
  // p-values are exp(-stat/2). By hand.
  const X2 r = x2(mat({{10, 20, 30}, {20, 20, 20}}));
  EXPECT_EQ(r.df, 2);
  EXPECT_EQ(r.low, 0.0);
  EXPECT_CLOSE(r.chi2, 5.333333333333334, 1e-14);
  EXPECT_CLOSE(r.g2, 5.4115320909768325, 1e-13);
  EXPECT_CLOSE(r.p_chi2, 0.06948345122280151, 1e-12);
  EXPECT_CLOSE(r.p_g2, 0.06681911775230504, 1e-12);
  // Empty rows and columns are dropped before anything is computed.
  const X2 padded = x2(mat({{10, 0, 20, 30}, {0, 0, 0, 0}, {20, 0, 20, 20}}));
  EXPECT_EQ(padded.df, 2);
  EXPECT_EQ(padded.chi2, r.chi2);
  EXPECT_EQ(padded.g2, r.g2);
}

TEST(X2, ExactBranchAndUntestableTables) {
  // Same table as the 2 x 2 exact case: p = 6/15 with 1 df.
  const X2 r = x2(mat({{0, 2}, {3, 1}}));
  EXPECT_EQ(r.df, 1);
  EXPECT_EQ(r.low, 2.0);
  EXPECT_CLOSE(r.p_chi2, 0.4, 1e-14);
  EXPECT_EQ(r.p_g2, r.p_chi2);
  EXPECT_LE(std::abs(pchi2(r.chi2, 1) - 0.4), 1e-7);

  const X2 one_row = x2(mat({{3, 4, 5}, {0, 0, 0}}));
  EXPECT_EQ(one_row.df, 0);
  EXPECT_EQ(one_row.low, 6.0);  // the number of cells
  EXPECT_EQ(one_row.chi2, 0.0);
  EXPECT_EQ(one_row.p_chi2, 0.0);
}

TEST(Pool2k, MergesSparseEndColumnsAndSaysWhich) {
  using Spans = std::vector<std::pair<Index, Index>>;
  struct Case {
    Mat in, out;
    Spans spans;  // input columns (rows, for K x 2) behind each output column
    bool merged;
  };
  const Case cases[] = {
      // Last column into the third, mirror (first total 2 < last 22), merge again, unmirror.
      {mat({{1, 2, 10, 1}, {1, 3, 10, 1}}), mat({{3, 11}, {4, 11}}), {{0, 1}, {2, 3}}, true},
      // Nothing low: unchanged.
      {mat({{5, 6, 7}, {5, 6, 7}}), mat({{5, 6, 7}, {5, 6, 7}}), {{0, 0}, {1, 1}, {2, 2}}, false},
      // At most two columns: unchanged even when low.
      {mat({{0, 1}, {1, 0}}), mat({{0, 1}, {1, 0}}), {{0, 0}, {1, 1}}, false},
      // All zero: a 2 x 2 of zeros, made of no input column.
      {mat({{0, 0, 0}, {0, 0, 0}}), mat({{0, 0}, {0, 0}}), {}, false},
      // K x 2 is pooled as its transpose and transposed back.
      {mat({{1, 1}, {2, 3}, {10, 10}, {1, 1}}), mat({{3, 4}, {11, 11}}), {{0, 1}, {2, 3}}, true},
      // A sparse tail merged with no mirroring: the large first column stays alone.
      {mat({{20, 9, 1, 1}, {20, 9, 0, 1}}), mat({{20, 11}, {20, 10}}), {{0, 0}, {1, 3}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pool2k(c.in), c.out) << c.in;
    const Pooled2k tracked = pool2k_tracked(c.in);
    EXPECT_EQ(tracked.table, c.out) << c.in;
    EXPECT_EQ(tracked.spans, c.spans) << c.in;
    EXPECT_EQ(tracked.merged(), c.merged) << c.in;
  }
}

// The pooling rule as stated, recomputed on the whole table after every merge: the fast
// pooling must merge exactly the same columns on any table.
Pooled2k pool2k_by_definition(Mat M) {
  Pooled2k out;
  for (Index k = 0; k < M.cols(); ++k) {
    out.spans.emplace_back(k, k);
  }
  const Vec ML = M.rowwise().sum();
  const double N = ML.sum();
  const auto some_low = [&](const Mat& t) { return ((ML * t.colwise().sum() / N).array() < k_low_expected).any(); };
  bool flip = false;
  while (M.cols() > 2 && some_low(M)) {
    const Index c = M.cols();
    M.col(c - 2) += M.col(c - 1);
    M.conservativeResize(Eigen::NoChange, c - 1);
    auto& into = out.spans[static_cast<size_t>(c - 2)];
    const auto from = out.spans.back();
    into = {std::min(into.first, from.first), std::max(into.second, from.second)};
    out.spans.pop_back();
    if (M.col(0).sum() < M.col(M.cols() - 1).sum()) {
      M = M.rowwise().reverse().eval();
      std::reverse(out.spans.begin(), out.spans.end());
      flip = !flip;
    }
  }
  if (flip) {
    M = M.rowwise().reverse().eval();
    std::reverse(out.spans.begin(), out.spans.end());
  }
  out.table = M;
  return out;
}

TEST(Pool2k, MergesTheColumnsTheRuleMergesOnRandomSparseTables) {
  std::mt19937 random(2024);
  for (int trial = 0; trial < 2000; ++trial) {
    const Index width = 3 + static_cast<Index>(random() % 60);
    const int spread = 1 + static_cast<int>(random() % 12);  // how often a cell is empty
    Mat table(2, width);
    for (Index j = 0; j < width; ++j) {
      for (Index i = 0; i < 2; ++i) {
        table(i, j) = random() % static_cast<unsigned>(spread) == 0 ? static_cast<double>(random() % 9) : 0;
      }
    }
    if (table.sum() == 0) {
      continue;
    }
    const Pooled2k fast = pool2k_tracked(table);
    const Pooled2k rule = pool2k_by_definition(table);
    ASSERT_EQ(fast.table, rule.table) << table;
    ASSERT_EQ(fast.spans, rule.spans) << table;
  }
}

}  // namespace
}  // namespace tallix::gof
