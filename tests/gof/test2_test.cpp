// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/test2.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "test_util.hpp"

namespace tallix::gof {
namespace {

using tallix::test::mat;

TEST(Test2ct, FourOccasionsGiveOneComponent) {
  // K = 4: TO = [m(1,2) m(1,3); m(2,2) m(2,3)] = [3 1; 1 3]; m(1,1) and m(3,3) play no
  // part. chi2 = 2, z = +sqrt 2 by hand.
  const Mat m = mat({{50, 3, 1}, {0, 1, 3}, {0, 0, 70}});
  const Mat r = test2ct(m);
  ASSERT_EQ(r.rows(), 1);
  EXPECT_EQ(r(0, k22_component), 2);
  EXPECT_EQ(r(0, k22_df), 1);
  EXPECT_CLOSE(r(0, k22_chi2), 2.0, 1e-14);
  EXPECT_CLOSE(r(0, k22_z), std::sqrt(2.0), 1e-14);
  EXPECT_CLOSE(r(0, k22_g2), 2.0929925750581915, 1e-13);
}

TEST(Test2, SixOccasionsSumTheEarlierReleases) {
  // K = 6, component 3: rows 1-2 are the animals released before 3.
  Mat m = Mat::Zero(5, 5);
  m.block(0, 2, 1, 3) << 2, 4, 8;    // m(1, 3..5)
  m.block(1, 2, 1, 3) << 1, 6, 12;   // m(2, 3..5)
  m.block(2, 2, 1, 3) << 1, 20, 20;  // m(3, 3..5)

  // TEST2.CT: [m(1,3)+m(2,3)  sum m(1..2, 4..5); m(3,3)  m(3,4)+m(3,5)] = [3 30; 1 40],
  // E11 = 33 * 4 / 74 is low. First columns (a, 4-a) have weights C(33,a) C(41,4-a):
  // 101270, 351780, 432960, 223696 (observed a = 3), 40920, over C(74,4) = 1150626;
  // p = (101270 + 223696 + 40920) / 1150626, by hand.
  const Mat ct = test2ct(m);
  ASSERT_EQ(ct.rows(), 3);
  EXPECT_EQ(ct(1, k22_component), 3);
  EXPECT_EQ(ct(1, k22_df), 1);
  EXPECT_CLOSE(ct(1, k22_p_chi2), 365886.0 / 1150626, 1e-13);
  EXPECT_GT(ct(1, k22_z), 0);  // 3 > E11: more caught at 4 among those missed at 3

  // TEST2.CL: [m(1,4..5) + m(2,4..5); m(3,4..5)] = [10 20; 20 20], Pearson 1.94444 by
  // hand (E11 = 30 * 30 / 70).
  const Mat cl = test2cl(m);
  ASSERT_EQ(cl.rows(), 2);
  EXPECT_EQ(cl(1, k2k_component), 3);
  EXPECT_EQ(cl(1, k2k_df), 1);
  EXPECT_CLOSE(cl(1, k2k_chi2), 1.9444444444444455, 1e-13);
  EXPECT_CLOSE(cl(1, k2k_g2), 1.9645101155816427, 1e-13);
}

TEST(Test2cl, SparseColumnsArePooledBeforeTesting) {
  // K = 6, component 2: [m(1,3..5); m(2,3..5)] = [10 20 1; 20 20 1] pools to
  // [10 21; 20 21]: df 1, Pearson 1.98269 (by hand, as for TEST3.SM).
  Mat m = Mat::Zero(5, 5);
  m.block(0, 2, 1, 3) << 10, 20, 1;
  m.block(1, 2, 1, 3) << 20, 20, 1;
  const Mat r = test2cl(m);
  EXPECT_EQ(r(0, k2k_df), 1);
  EXPECT_CLOSE(r(0, k2k_chi2), 1.9826907946498828, 1e-13);
  EXPECT_EQ(r.row(1), (RowVec(7) << 3, 0, 0, 0, 0, 0, 0).finished());  // nothing after 3
}

TEST(Test2, TooFewOccasionsGiveEmptyTables) {
  EXPECT_EQ(test2ct(Mat::Zero(2, 2)).rows(), 0);  // K = 3
  EXPECT_EQ(test2cl(Mat::Zero(3, 3)).rows(), 0);  // K = 4
  EXPECT_EQ(test2ct(Mat::Zero(0, 0)).rows(), 0);  // K = 1
}

TEST(Strt2ct, TrapDependenceSummary) {
  const Mat result = mat({{2, 1, -1.5, -0.8, 0.5, 2.25, 2.3, 0, 0.13, 0.2, 0.12}, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
  // By hand: z = -1.5 / sqrt 1, p = erfc(1.5 / sqrt 2); zlor = -0.8 / 0.5;
  // mean LOR -0.8; p-levels of 2.25 and 2.3 with 1 df.
  const Lines expected = {
      "TEST2.CT, group =2",
      "component   df     z       LOR   S.E.LOR  chi2     G2",
      "__   2____   1____-1.50____-0.80____0.50____2.25____2.30__",
      "__   3____   0____0.00____0.00____0.00____0.00____0.00__",
      "component   df   low nrs P(chi2) P(Cochran) P(G2)",
      "__   2____   1____0.00____0.13____0.20____0.12__",
      "__   3____   0____0.00____0.00____0.00____0.00__",
      "N(0,1) signed statistic for trap-dependence =-1.5",
      "trap-happiness<0    trap-shyness>0 ",
      "P-level, two-sided test =0.13361",
      "logit(p*)-logit(p) =-0.8",
      "N(0,1) LOR statistic for trap-dependence =-1.6",
      "trap-happiness<0    trap-shyness>0 ",
      "P-level, two-sided test =0.1096",
      "df =1",
      "Quadratic Chi2 =2.25",
      "P-level =0.13361",
      "G2 =2.3",
      "P-level =0.12937",
  };
  EXPECT_EQ(strt2_ct(2, result), expected);
}

TEST(Strt2cl, NoBlankBeforeTheEqualSigns) {
  const Mat result = mat({{2, 1, 3.5, 3.7, 0, 0.06, 0.054}});
  const Lines expected = {
      "TEST2.CL, group=2",
      "component   df    chi2    G2",
      "__   2____   1____3.50____3.70__",
      "component   df   low nrs P(chi2)  P(G2)",
      "__   2____   1____0.00____0.06____0.05__",
      "df=1",
      "Quadratic Chi2=3.5",
      "P-level=0.061369",
      "G2=3.7",
      "P-level=0.054412",
  };
  EXPECT_EQ(strt2_cl(2, result), expected);
  EXPECT_EQ(strt2_cl(1, mat({{2, 0, 0, 0, 4, 0, 0}})).size(), 5u);  // nothing tested
}

}  // namespace
}  // namespace tallix::gof
