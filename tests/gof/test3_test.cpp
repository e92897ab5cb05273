// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/test3.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "test_util.hpp"

namespace tallix::gof {
namespace {

using tallix::test::counts;
using tallix::test::histories;
using tallix::test::mat;

Vec column(const CountMatrix& c, Index j) { return c.col(j); }

TEST(Test3sr, BuildsTheOldNewTableOfEachOccasion) {
  // K = 4. At occasion 2: old seen again 3 (1110), old never seen again 1 (1100), new
  // seen again 1 (0101), new never seen again 3 (0100): [3 1; 1 3], chi2 = 2 by hand,
  // z = +sqrt 2, LOR = 2 ln(3.5/1.5). At occasion 3 only 1110 (old, never seen again)
  // is caught: a zero column total, not tested.
  const Mat r = test3sr(histories({"1110", "1100", "0101", "0100"}), Vec::Map(std::vector<double>{3, 1, 1, 3}.data(), 4));
  ASSERT_EQ(r.rows(), 2);
  ASSERT_EQ(r.cols(), 11);
  EXPECT_EQ(r(0, k22_component), 2);
  EXPECT_EQ(r(0, k22_df), 1);
  EXPECT_CLOSE(r(0, k22_chi2), 2.0, 1e-14);
  EXPECT_CLOSE(r(0, k22_z), std::sqrt(2.0), 1e-14);
  EXPECT_CLOSE(r(0, k22_lor), 1.6945957207744073, 1e-14);
  EXPECT_CLOSE(r(0, k22_p_chi2), 0.15729920705028513, 1e-12);
  EXPECT_CLOSE(r(0, k22_p_cochran), 0.4795001221869535, 1e-12);
  EXPECT_EQ(r.row(1), (RowVec(11) << 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0).finished());
}

TEST(Test3sr, EquallyProbableTablesCountWhateverTheirRounding) {
  // 110 x2, 011 x2, 010 x3: at occasion 2 the old animals are 0 seen again and 2 not, the
  // new ones 2 and 3, the table [0 2; 2 3] with table probabilities 10/21 (observed),
  // 10/21, 1/21: the exact P is 1, its chi-square 0 and z 0.
  const Mat r = test3sr(histories({"110", "011", "010"}), Vec::Map(std::vector<double>{2, 2, 3}.data(), 3));
  EXPECT_NEAR(r(0, k22_p_chi2), 1.0, 1e-12);
  EXPECT_EQ(r(0, k22_chi2), 0.0);
  EXPECT_EQ(r(0, k22_z), 0.0);
}

TEST(Test3sr, AnimalsRemovedAtAnOccasionAreNotReleasedThere) {
  // K = 3. 111 x2 (old, seen again), 011 x3 (new, seen again), 010 x5 (new, never),
  // 110 x-4: removed at occasion 2, so left out: [2 0; 3 5], E11 = 1 is low. Tables with
  // these totals have first row (a, 2-a), probabilities C(5,a) C(5,2-a) / 45 = 10, 25,
  // 10 (/45); the observed a = 2 gives the exact p = 20/45, equal for chi2 and G2.
  const HistoryMatrix X = histories({"111", "011", "010", "110"});
  const CountMatrix eff = counts({{2, 2}, {3, 3}, {5, 5}, {-4, 4}});
  const Mat removed = test3sr(X, column(eff, 0));
  EXPECT_EQ(removed(0, k22_df), 1);
  EXPECT_CLOSE(removed(0, k22_p_chi2), 20.0 / 45, 1e-14);
  EXPECT_EQ(removed(0, k22_p_g2), removed(0, k22_p_chi2));
  EXPECT_EQ(removed(0, k22_chi2), removed(0, k22_g2));
  EXPECT_GT(removed(0, k22_z), 0);  // O11 - E11 = 2 - 1
  EXPECT_EQ(removed(0, k22_low), 2);

  // Released (positive count): 4 old animals never seen again join the table [2 4; 3 5].
  const Mat released = test3sr(X, column(eff, 1));
  EXPECT_EQ(released(0, k22_low), 0);
  // Pearson for [2 4; 3 5] by hand: E = [30 54; 40 72] / 14, |D| = 1/7 in every cell.
  EXPECT_CLOSE(released(0, k22_chi2), (14.0 / 30 + 14.0 / 54 + 14.0 / 40 + 14.0 / 72) / 49, 1e-14);
}

TEST(Test3sm, NextCaptureTablesPooledAndTested) {
  // K = 5. At occasion 2, old animals (caught at 1) next caught at 3, 4, 5: 10, 20, 30;
  // new ones: 20, 20, 20 (a negative count still counts: these animals were released at
  // 2). The table [10 20 30; 20 20 20] has df 2, chi2 = 16/3 and G2 = 5.41153 (by hand,
  // as in the x2 test). Later occasions: nobody is caught again after 3 or 4.
  const HistoryMatrix X = histories({"11100", "11010", "11001", "01100", "01010", "01001"});
  const Mat r = test3sm(X, Vec::Map(std::vector<double>{10, 20, 30, 20, 20, -20}.data(), 6));
  ASSERT_EQ(r.rows(), 3);
  ASSERT_EQ(r.cols(), 7);
  EXPECT_EQ(r(0, k2k_df), 2);
  EXPECT_CLOSE(r(0, k2k_chi2), 5.333333333333334, 1e-14);
  EXPECT_CLOSE(r(0, k2k_g2), 5.4115320909768325, 1e-13);
  EXPECT_EQ(r(0, k2k_low), 0);
  EXPECT_EQ(r.row(1), (RowVec(7) << 3, 0, 0, 0, 0, 0, 0).finished());
  EXPECT_EQ(r.row(2), (RowVec(7) << 4, 0, 0, 0, 0, 0, 0).finished());

  // A sparse last column is pooled: [10 20 1; 20 20 1] -> [10 21; 20 21], df 1, Pearson
  // 1.98269 (by hand: E11 = 31 * 30 / 72 and |D| = 35/12 in every cell).
  const Mat pooled = test3sm(X, Vec::Map(std::vector<double>{10, 20, 1, 20, 20, 1}.data(), 6));
  EXPECT_EQ(pooled(0, k2k_df), 1);
  EXPECT_CLOSE(pooled(0, k2k_chi2), 1.9826907946498828, 1e-13);
  EXPECT_CLOSE(pooled(0, k2k_p_chi2), 0.15910722393555485, 1e-12);
}

TEST(Test3, TooFewOccasionsGiveEmptyTables) {
  const HistoryMatrix X = histories({"11", "01"});
  const Vec eff = Vec::Ones(2);
  EXPECT_EQ(test3sr(X, eff).rows(), 0);
  EXPECT_EQ(test3sm(X, eff).rows(), 0);
}

// Result rows as they would come out of test3sr: component, df, z, LOR, SE, chi2, G2,
// low, P(chi2), P(Cochran), P(G2).
TEST(Strt3sr, ComponentLinesAndSummary) {
  const Mat result = mat({{2, 1, 1.2345, 0.45, 0.612, 1.524, 1.55, 0, 0.2, 0.3, 0.25}});
  // Expected values by hand: Q = erfc(z / sqrt 2) with z = 1.2345, P = Q / 2;
  // zlor = 0.45 / 0.612; p-levels of 1.524 and 1.55 with 1 df = erfc(sqrt(x / 2)).
  const Lines expected = {
      "TEST3.SR, group =1",
      "component   df     z       LOR   S.E.LOR  chi2     G2",
      "__   2____   1____1.23____0.45____0.61____1.52____1.55__",
      "component   df   low nrs P(chi2) P(Cochran) P(G2)",
      "__   2____   1____0.00____0.20____0.30____0.25__",
      "N(0,1) statistic for transient(>0) =1.2345",
      "P-level, two-sided test =0.21702",
      "P-level, one-sided test for transience =0.10851",
      "Log-Odds-Ratio (LOR) =0.45",
      "N(0,1) LOR statistic for transience (>0) =0.73529",
      "P-level, two-sided test =0.46216",
      "P-level, one-sided test for transience =0.23108",
      "df =1",
      "Quadratic Chi2 =1.524",
      "P-level =0.21702",
      "G2 =1.55",
      "P-level =0.21314",
  };
  const Lines lines = strt3_sr(1, result);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(lines[2].size(), 56u);
}

TEST(Strt3sr, NegativeValuesZeroStatisticAndNothingTested) {
  // z = 0 gives the one-sided level 1 - 1/2; no positive S.E.: no LOR statistic;
  // a negative value takes five characters.
  const Mat result = mat({{2, 1, 0, -0.5, 0, 0, 0, 0, 1, 1, 1}, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
  const Lines lines = strt3_sr(2, result);
  EXPECT_EQ(lines[0], "TEST3.SR, group =2");
  EXPECT_EQ(lines[2], "__   2____   1____0.00____-0.50____0.00____0.00____0.00__");
  EXPECT_EQ(lines[7], "N(0,1) statistic for transient(>0) =0");
  EXPECT_EQ(lines[9], "P-level, one-sided test for transience =0.5");
  EXPECT_EQ(lines[10], "The Log-Odds-Ratio Statistic cannot be calculated");
  EXPECT_EQ(lines.size(), 16u);

  const Lines untested = strt3_sr(1, mat({{2, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}}));
  EXPECT_EQ(untested.size(), 5u);  // the two component blocks only
  EXPECT_EQ(untested[4], "__   2____   0____4.00____0.00____0.00____0.00__");
}

TEST(Strt3sm, LastRowIsNotListedButSummed) {
  // K = 4: two rows, the second (occasion 3) never tested; its zeros still enter the sums.
  const Mat result = mat({{2, 1, 3.5, 3.7, 0, 0.06, 0.054}, {3, 0, 0, 0, 0, 0, 0}});
  // p-levels by hand: erfc(sqrt(3.5 / 2)), erfc(sqrt(3.7 / 2)).
  const Lines expected = {
      "TEST3.SM, group =1",
      "component   df    chi2    G2",
      "__   2____   1____3.50____3.70__",
      "component   df   low nrs P(chi2)  P(G2)",
      "__   2____   1____0.00____0.06____0.05__",
      "df =1",
      "Quadratic Chi2 =3.5",
      "P-level =0.061369",
      "G2 =3.7",
      "P-level =0.054412",
  };
  EXPECT_EQ(strt3_sm(1, result), expected);
  // K = 3: the only row is the untested last one.
  EXPECT_EQ(strt3_sm(1, mat({{2, 0, 0, 0, 0, 0, 0}})),
            (Lines{"TEST3.SM, group =1", "component   df    chi2    G2", "component   df   low nrs P(chi2)  P(G2)"}));
}

}  // namespace
}  // namespace tallix::gof
