// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "gof/listing.hpp"
#include "gof/marray.hpp"
#include "gof/result.hpp"
#include "gof/test2.hpp"
#include "gof/test3.hpp"
#include "test_util.hpp"

namespace tallix::gof {
namespace {

using tallix::test::counts;
using tallix::test::histories;

Lines global_lines(const HistoryMatrix& X, const CountMatrix& effX) {
  return render_global(global_result(X, effX, single_site_view(marraymsite(X, effX))));
}

TEST(GlobalTests, ThreeOccasionsOnlyTest3Contributes) {
  // K = 3: the TEST3.SR table of occasion 2 is [3 1; 1 3] (chi2 = 2, z = sqrt 2, by
  // hand); TEST3.SM tests nothing and TEST2 has no component: its lines are NaN.
  const Lines expected = {
      "Global TEST, number of groups =1",
      "df =1",
      "Quadratic Chi2 =2",
      "->P-level=0.1573",
      "N(0,1) statistic for transient(>0) =1.4142",
      "->P-level, two-sided test =0.1573",
      "->P-level, one-sided test for transience =0.07865",
      "N(0,1) signed statistic for trap-dependence =NaN",
      "->P-level, two-sided test =NaN",
  };
  EXPECT_EQ(global_lines(histories({"111", "110", "011", "010"}), counts({{3}, {1}, {1}, {3}})), expected);
}

TEST(GlobalTests, NothingTestedAnywhere) {
  const Lines lines = global_lines(histories({"1000", "0100"}), counts({{5}, {2}}));
  EXPECT_EQ(lines[1], "df =0");
  EXPECT_EQ(lines[3], "->P-level=0");  // no degree of freedom: the point mass at 0
  for (size_t k = 4; k < 9; ++k) {
    EXPECT_EQ(lines[k].substr(lines[k].size() - 3), "NaN") << lines[k];
  }
}

TEST(GlobalTests, SumsEveryComponentOfEveryGroupWhateverTheSelection) {
  // Two groups over K = 6: the sums must equal the totals the four single tests list.
  const HistoryMatrix X = histories({"111111", "110101", "101011", "011110", "010011", "001101", "100110", "111000",
                                     "000111", "110011", "011011", "101101"});
  const CountMatrix effX = counts({{9, 4}, {7, 2}, {5, 8}, {6, 3}, {8, 5}, {4, 9}, {3, 6}, {10, -2}, {2, 7},
                                   {6, 6}, {5, 3}, {-4, 5}});
  const std::vector<Mat> view = single_site_view(marraymsite(X, effX));
  double df = 0;
  double chi2 = 0;
  for (Index l = 0; l < 2; ++l) {
    const Vec eff = effX.col(l).cast<double>();
    for (const Components& r : {test3sr(X, eff), test3sm(X, eff), test2cl(view[static_cast<size_t>(l)]),
                                test2ct(view[static_cast<size_t>(l)])}) {
      for (const auto& c : r) {
        if (c.method != results::Method::NotComputable) {
          df += c.df;
          chi2 += c.statistic;
        }
      }
    }
  }
  ASSERT_GT(df, 4);
  const Lines lines = render_global(global_result(X, effX, view));
  EXPECT_EQ(lines[0], "Global TEST, number of groups =2");
  EXPECT_EQ(lines[1], labelled("df =", df));
  EXPECT_EQ(lines[2], labelled("Quadratic Chi2 =", chi2));
}

}  // namespace
}  // namespace tallix::gof
