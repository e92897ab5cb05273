// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/test3.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "test_util.hpp"

namespace tallix::gof {
namespace {

using results::Component;
using results::Method;
using tallix::test::counts;
using tallix::test::histories;

Vec column(const CountMatrix& c, Index j) { return c.col(j).cast<double>(); }

TEST(Test3sr, BuildsTheOldNewTableOfEachOccasion) {
  // K = 4. At occasion 2: old seen again 3 (1110), old never seen again 1 (1100), new
  // seen again 1 (0101), new never seen again 3 (0100): [3 1; 1 3], chi2 = 2 by hand,
  // z = +sqrt 2, LOR = 2 ln(3.5/1.5). At occasion 3 only 1110 (old, never seen again)
  // is caught: a zero column total, not tested.
  const Components r =
      test3sr(histories({"1110", "1100", "0101", "0100"}), Vec::Map(std::vector<double>{3, 1, 1, 3}.data(), 4));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].occasion, 2);
  EXPECT_EQ(r[0].df, 1);
  EXPECT_EQ(r[0].method, Method::Asymptotic);
  EXPECT_EQ(r[0].observed, (Mat(2, 2) << 3, 1, 1, 3).finished());
  EXPECT_CLOSE(r[0].statistic, 2.0, 1e-14);
  EXPECT_CLOSE(*r[0].signed_statistic, std::sqrt(2.0), 1e-14);
  EXPECT_CLOSE(*r[0].lor, 1.6945957207744073, 1e-14);
  EXPECT_CLOSE(r[0].p, 0.15729920705028513, 1e-12);
  EXPECT_CLOSE(*r[0].p_cochran, 0.4795001221869535, 1e-12);
  // Occasion 3: not computable, with its reason; no figure, the table kept.
  EXPECT_EQ(r[1].occasion, 3);
  EXPECT_EQ(r[1].method, Method::NotComputable);
  EXPECT_EQ(r[1].df, 0);
  EXPECT_TRUE(std::isnan(r[1].statistic) && std::isnan(r[1].p));
  EXPECT_FALSE(r[1].signed_statistic.has_value());
  EXPECT_EQ(r[1].note, "not tested: a row or a column of the table is empty");
  EXPECT_EQ(r[1].observed, (Mat(2, 2) << 0, 3, 0, 0).finished());
}

TEST(Test3sr, EquallyProbableTablesCountWhateverTheirRounding) {
  // 110 x2, 011 x2, 010 x3: at occasion 2 the old animals are 0 seen again and 2 not, the
  // new ones 2 and 3, the table [0 2; 2 3] with table probabilities 10/21 (observed),
  // 10/21, 1/21: the exact P is 1, its chi-square 0 and z 0.
  const Components r = test3sr(histories({"110", "011", "010"}), Vec::Map(std::vector<double>{2, 2, 3}.data(), 3));
  EXPECT_EQ(r[0].method, Method::Exact);
  EXPECT_NEAR(r[0].p, 1.0, 1e-12);
  EXPECT_EQ(r[0].statistic, 0.0);
  EXPECT_EQ(*r[0].signed_statistic, 0.0);
}

TEST(Test3sr, AnimalsRemovedAtAnOccasionAreNotReleasedThere) {
  // K = 3. 111 x2 (old, seen again), 011 x3 (new, seen again), 010 x5 (new, never),
  // 110 x-4: removed at occasion 2, so left out: [2 0; 3 5], E11 = 1 is low. Tables with
  // these totals have first row (a, 2-a), probabilities C(5,a) C(5,2-a) / 45 = 10, 25,
  // 10 (/45); the observed a = 2 gives the exact p = 20/45, equal for chi2 and G2.
  const HistoryMatrix X = histories({"111", "011", "010", "110"});
  const CountMatrix eff = counts({{2, 2}, {3, 3}, {5, 5}, {-4, 4}});
  const Component removed = test3sr(X, column(eff, 0))[0];
  EXPECT_EQ(removed.df, 1);
  EXPECT_CLOSE(removed.p, 20.0 / 45, 1e-14);
  EXPECT_EQ(*removed.p_g2, removed.p);
  EXPECT_EQ(removed.statistic, *removed.g2);
  EXPECT_GT(*removed.signed_statistic, 0);  // O11 - E11 = 2 - 1
  EXPECT_EQ(*removed.low, 2);

  // Released (positive count): 4 old animals never seen again join the table [2 4; 3 5].
  const Component released = test3sr(X, column(eff, 1))[0];
  EXPECT_EQ(*released.low, 0);
  // Pearson for [2 4; 3 5] by hand: E = [30 54; 40 72] / 14, |D| = 1/7 in every cell.
  EXPECT_CLOSE(released.statistic, (14.0 / 30 + 14.0 / 54 + 14.0 / 40 + 14.0 / 72) / 49, 1e-14);
}

TEST(Test3sm, NextCaptureTablesPooledAndTested) {
  // K = 5. At occasion 2, old animals (caught at 1) next caught at 3, 4, 5: 10, 20, 30;
  // new ones: 20, 20, 20 (a negative count still counts: these animals were released at
  // 2). The table [10 20 30; 20 20 20] has df 2, chi2 = 16/3 and G2 = 5.41153 (by hand,
  // as in the x2 test). Occasion 3: nobody is caught again after it; occasion 4 (K-1) has
  // a single later occasion and no component.
  const HistoryMatrix X = histories({"11100", "11010", "11001", "01100", "01010", "01001"});
  const Components r = test3sm(X, Vec::Map(std::vector<double>{10, 20, 30, 20, 20, -20}.data(), 6));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].df, 2);
  EXPECT_EQ(r[0].method, Method::Asymptotic);
  EXPECT_CLOSE(r[0].statistic, 5.333333333333334, 1e-14);
  EXPECT_CLOSE(*r[0].g2, 5.4115320909768325, 1e-13);
  EXPECT_EQ(*r[0].low, 0);
  EXPECT_EQ(r[0].column_labels, (std::vector<std::string>{"occasion 3", "occasion 4", "occasion 5"}));
  EXPECT_EQ(r[1].occasion, 3);
  EXPECT_EQ(r[1].method, Method::NotComputable);
  EXPECT_EQ(r[1].note, "not tested: no degree of freedom left after pooling");

  // A sparse last column is pooled: [10 20 1; 20 20 1] -> [10 21; 20 21], df 1, Pearson
  // 1.98269 (by hand: E11 = 31 * 30 / 72 and |D| = 35/12 in every cell).
  const Component pooled = test3sm(X, Vec::Map(std::vector<double>{10, 20, 1, 20, 20, 1}.data(), 6))[0];
  EXPECT_EQ(pooled.df, 1);
  EXPECT_EQ(pooled.method, Method::Pooled);
  EXPECT_EQ(pooled.note, "pooled: next captures at occasions 4-5 merged");
  EXPECT_EQ(pooled.column_labels, (std::vector<std::string>{"occasion 3", "occasions 4-5"}));
  EXPECT_CLOSE(pooled.statistic, 1.9826907946498828, 1e-13);
  EXPECT_CLOSE(pooled.p, 0.15910722393555485, 1e-12);
}

TEST(Test3, TooFewOccasionsGiveEmptyTables) {
  const HistoryMatrix X = histories({"11", "01"});
  const Vec eff = Vec::Ones(2);
  EXPECT_TRUE(test3sr(X, eff).empty());
  EXPECT_TRUE(test3sm(X, eff).empty());
  EXPECT_TRUE(test3sm(histories({"111", "011"}), Vec::Ones(2)).empty());  // K = 3
}

}  // namespace
}  // namespace tallix::gof
