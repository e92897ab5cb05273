// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/exact.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "test_util.hpp"

namespace tallix::gofms {
namespace {

using tallix::test::mat;

TEST(Orrexactgn, TwoByTwoTablesCountedByHand) {
  struct Case {
    Mat X;
    double pf;  // hypergeometric probabilities enumerated by hand
  };
  const Case cases[] = {
      {mat({{1, 0}, {0, 1}}), 1.0},        // two tables of 1/2 each
      {mat({{3, 0}, {0, 3}}), 0.1},        // 1/20, 9/20, 9/20, 1/20: observed 1/20
      {mat({{3, 1}, {1, 3}}), 34.0 / 70},  // 1, 16, 36, 16, 1 (/70): observed 16/70
      {mat({{0, 3}, {1, 0}}), 0.25},       // 1/4 (observed), 3/4
  };
  for (const auto& c : cases) {
    const ExactResult r = orrexactgn(c.X);
    EXPECT_TRUE(r.completed);
    EXPECT_CLOSE(r.p_value, c.pf, 1e-12);
    EXPECT_EQ(r.df, 1);
  }
}

TEST(Orrexactgn, EmptyRowOrColumnGivesZeros) {
  for (const Mat& X : {mat({{0, 0}, {0, 0}}), mat({{2, 0}, {4, 0}}), mat({{0, 0, 0}, {1, 2, 3}})}) {
    const ExactResult r = orrexactgn(X);
    EXPECT_EQ(r.p_value, 0);
    EXPECT_EQ(r.df, 0);
  }
}

TEST(Orrexactgn, TwoByThreeTableOverTwoFreeCells) {
  // Margins rows [2 2], columns [1 2 1]: first rows (0 1 1), (0 2 0), (1 0 1), (1 1 0)
  // with probabilities 1/3, 1/6, 1/6, 1/3; the observed (1 0 1) has 1/6.
  const ExactResult r = orrexactgn(mat({{1, 0, 1}, {0, 2, 0}}));
  EXPECT_CLOSE(r.p_value, 1.0 / 3, 1e-12);
  EXPECT_EQ(r.df, 2);
}

TEST(Orrexactgn, StopsAtTheTableBound) {
  EXPECT_FALSE(orrexactgn(mat({{3, 0}, {0, 3}}), 3).completed);  // four tables to enumerate
  EXPECT_TRUE(orrexactgn(mat({{3, 0}, {0, 3}}), 4).completed);
}

}  // namespace
}  // namespace tallix::gofms
