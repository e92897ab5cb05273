// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/chi2.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_util.hpp"

namespace tallix::stats {
namespace {

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

TEST(Chi2Tails, MatchTabulatedValuesAndAddUpToOne) {
  struct Case {
    double x, df, upper;
  };
  const Case cases[] = {
      {3.841458820694124, 1, 0.05},  // 95% points of published chi-square tables
      {5.991464547107979, 2, 0.05},
      {2.0, 2, std::exp(-1.0)},            // df = 2: the tail is exp(-x/2)
      {100.0, 2, 1.9287498479639178e-22},  // exp(-50): a small upper tail keeps its digits
  };
  for (const Case& c : cases) {
    EXPECT_CLOSE(chi2_upper_tail(c.x, c.df), c.upper, 1e-12) << c.x << " " << c.df;
    EXPECT_NEAR(chi2_lower_tail(c.x, c.df), 1 - c.upper, 1e-15) << c.x << " " << c.df;
  }
}

TEST(Chi2Tails, EdgesOfTheDomain) {
  EXPECT_EQ(chi2_upper_tail(0, 3), 1.0);
  EXPECT_EQ(chi2_upper_tail(-4, 2), 1.0);
  EXPECT_EQ(chi2_upper_tail(INFINITY, 2), 0.0);
  EXPECT_EQ(chi2_lower_tail(0, 3), 0.0);
  EXPECT_EQ(chi2_lower_tail(-4, 2), 0.0);
  EXPECT_EQ(chi2_lower_tail(INFINITY, 2), 1.0);
  for (double df : {0.0, -1.0, k_nan}) {
    EXPECT_TRUE(std::isnan(chi2_upper_tail(1, df))) << df;
    EXPECT_TRUE(std::isnan(chi2_lower_tail(1, df))) << df;
  }
  EXPECT_TRUE(std::isnan(chi2_upper_tail(k_nan, 1)));
  EXPECT_TRUE(std::isnan(chi2_lower_tail(k_nan, 1)));
}

TEST(Chi2UpperQuantile, KnownQuantiles) {
  // Quantiles from published chi-square tables; 2 ln 2 for the median of chi2(2).
  EXPECT_NEAR(chi2_upper_quantile(0.05, 1), 3.8415, 5e-5);
  EXPECT_NEAR(chi2_upper_quantile(0.5, 1), 0.45494, 5e-6);  // the first half step leaves the positive axis
  EXPECT_NEAR(chi2_upper_quantile(0.5, 2), 1.3863, 5e-5);
  EXPECT_EQ(chi2_upper_quantile(1, 1), 0.0);
  EXPECT_EQ(chi2_upper_quantile(1 - 1e-15, 3), 0.0);  // an exact sum of probabilities rounded below 1
  EXPECT_TRUE(std::isnan(chi2_upper_quantile(k_nan, 1)));
  EXPECT_TRUE(std::isnan(chi2_upper_quantile(0.5, 0)));
  EXPECT_TRUE(std::isnan(chi2_upper_quantile(1.5, 1)));
}

TEST(Chi2UpperQuantile, MeetsTheToleranceInProbabilityEverywhere) {
  for (double df : {1.0, 2.0, 3.0, 5.0, 10.0, 30.0, 100.0}) {
    for (double p : {0.0, 1e-12, 1e-7, 1e-4, 0.01, 0.05, 0.2, 0.5, 0.8, 0.95, 0.999, 0.9999999, 1.0}) {
      const double x = chi2_upper_quantile(p, df);
      ASSERT_FALSE(std::isnan(x)) << p << " " << df;
      EXPECT_GE(x, 0.0);
      EXPECT_LE(std::abs(chi2_upper_tail(x, df) - p), 1e-7) << p << " " << df << " x=" << x;
    }
  }
}

}  // namespace
}  // namespace tallix::stats
