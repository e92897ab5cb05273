/*
 * Checks chi2_upper_tail, the probability that a chi-square variable reaches at least q, against
 * known 5% critical values, a closed form, and the edges of its domain.
 */
#include "common/stats.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "test_util.hpp"

namespace tallix {
namespace {

TEST(Chi2UpperTail, MatchesTabulatedQuantiles) {
  // Textbook critical values: P(chi2_df >= q) = 0.05.
  EXPECT_CLOSE(chi2_upper_tail(3.841458820694124, 1), 0.05, 1e-12);
  EXPECT_CLOSE(chi2_upper_tail(5.991464547107979, 2), 0.05, 1e-12);
  // With 2 degrees of freedom the upper tail is exp(-q/2), so q = 2 gives exactly exp(-1).
  EXPECT_CLOSE(chi2_upper_tail(2, 2), std::exp(-1.0), 1e-14);
}

TEST(Chi2UpperTail, EdgesOfTheDomain) {
  EXPECT_EQ(chi2_upper_tail(0, 3), 1.0);
  EXPECT_EQ(chi2_upper_tail(-4, 2), 1.0);
  EXPECT_EQ(chi2_upper_tail(INFINITY, 2), 0.0);
  // Zero degrees of freedom and a NaN statistic give NaN rather than a probability.
  EXPECT_TRUE(std::isnan(chi2_upper_tail(1, 0)));
  EXPECT_TRUE(std::isnan(chi2_upper_tail(NAN, 1)));
}

}  // namespace
}  // namespace tallix
