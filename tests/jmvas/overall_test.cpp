// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/overall.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tallix::jmvas {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

results::Component tm(double stat, double df, int t) {
  results::Component c;
  c.occasion = t;
  c.statistic = stat;
  c.df = df;
  c.p = nan;
  return c;
}
results::Component g3(double stat, double df, int t, int s) {
  results::Component c = tm(stat, df, t);
  c.site = s;
  return c;
}

// The listing of group gg, rendered from its result.
Lines listing(int gg, const gofms::Components& test3g, const gofms::Components& testm, const LrtResult& fits) {
  return render_overall(overall_result(gg, test3g, testm, fits));
}

TEST(OverallListing, SumsTheComponentsIntoTheJmvAndAsTests) {
  // The empty batch and the unavailable occasion (NaN statistics) are left out.
  const gofms::Components test3g{g3(3.0, 3, 2, 1), g3(nan, 0, 2, 2), g3(2.0, 1, 3, 1)};
  const gofms::Components testm{tm(4.0, 2, 2), tm(nan, 0, 3)};
  // Upper chi-square tails with even degrees of freedom 2m, exp(-x/2) sum_{i<m} (x/2)^i / i!:
  //   5 on 4 df: e^-2.5 (1 + 2.5) = 0.2873;    4 on 2 df: e^-2 = 0.1353;
  //   9 on 6 df: e^-4.5 (1 + 4.5 + 10.125) = 0.1736;
  //   12 on 8 df: e^-6 (1 + 6 + 18 + 36) = 0.1512.
  EXPECT_EQ(listing(2, test3g, testm, LrtResult{.as = {103.25, 10, ""}, .jmv = {100.25, 12, ""}}),
            (Lines{"GLOBAL MULTISITE TEST, group =2",
                   "------------- Test 3G (sta, pval, df) ----------------------------------", "  5.000  0.287  4.000",
                   "------------- Test M (sta, pval, df) ----------------------------------", "  4.000  0.135  2.000",
                   "------------- Goodness-of fit Test for the JMV Model (sta, pval, df) "
                   "----------------------------------",
                   "  9.000  0.174  6.000",
                   "------------- Goodness-of fit Test for the AS Model (sta, pval, df) "
                   "----------------------------------",
                   " 12.000  0.151  8.000"}));
}

TEST(OverallListing, EmptyTest3GLeavesTheJmvLineEqualToTestM) {
  const Lines lines = listing(1, {g3(nan, 0, 2, 1), g3(nan, 0, 2, 2)}, {tm(4.0, 2, 2)},
                              LrtResult{.as = {50, 10, ""}, .jmv = {48, 12, ""}});
  EXPECT_EQ(lines[2], "  0.000    NaN  0.000");
  EXPECT_EQ(lines[6], lines[4]);
  // AS adds the likelihood-ratio statistic, 2 on 2 df: 6 on 4 df, e^-3 (1 + 3) = 0.1991.
  EXPECT_EQ(lines[8], "  6.000  0.199  4.000");
}

TEST(OverallListing, AFailedFitLeavesTheAsLineNotComputable) {
  const Lines lines = listing(1, {g3(3.0, 3, 2, 1)}, {tm(4.0, 2, 2)},
                              LrtResult{.as = {50, 10, ""}, .jmv = {48, 12, "stopped at the iteration limit"}});
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[6], "  7.000  0.221  5.000");  // Test3G + Test M do not need the fits
  EXPECT_EQ(lines[8], "    NaN    NaN    NaN");
  EXPECT_EQ(lines[9], "Not computable: the JMV fit did not converge (stopped at the iteration limit).");
}

}  // namespace
}  // namespace tallix::jmvas
