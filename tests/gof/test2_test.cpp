// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/test2.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "test_util.hpp"

namespace tallix::gof {
namespace {

using results::Method;
using tallix::test::mat;

TEST(Test2ct, FourOccasionsGiveOneComponent) {
  // K = 4: TO = [m(1,2) m(1,3); m(2,2) m(2,3)] = [3 1; 1 3]; m(1,1) and m(3,3) play no
  // part. chi2 = 2, z = +sqrt 2 by hand.
  const Mat m = mat({{50, 3, 1}, {0, 1, 3}, {0, 0, 70}});
  const Components r = test2ct(m);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].occasion, 2);
  EXPECT_EQ(r[0].df, 1);
  EXPECT_EQ(r[0].observed, (Mat(2, 2) << 3, 1, 1, 3).finished());
  EXPECT_CLOSE(r[0].statistic, 2.0, 1e-14);
  EXPECT_CLOSE(*r[0].signed_statistic, std::sqrt(2.0), 1e-14);
  EXPECT_CLOSE(*r[0].g2, 2.0929925750581915, 1e-13);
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
  const Components ct = test2ct(m);
  ASSERT_EQ(ct.size(), 3u);
  EXPECT_EQ(ct[1].occasion, 3);
  EXPECT_EQ(ct[1].df, 1);
  EXPECT_EQ(ct[1].method, Method::Exact);
  EXPECT_CLOSE(ct[1].p, 365886.0 / 1150626, 1e-13);
  EXPECT_GT(*ct[1].signed_statistic, 0);  // 3 > E11: more caught at 4 among those missed at 3

  // TEST2.CL: [m(1,4..5) + m(2,4..5); m(3,4..5)] = [10 20; 20 20], Pearson 1.94444 by
  // hand (E11 = 30 * 30 / 70).
  const Components cl = test2cl(m);
  ASSERT_EQ(cl.size(), 2u);
  EXPECT_EQ(cl[1].occasion, 3);
  EXPECT_EQ(cl[1].df, 1);
  EXPECT_CLOSE(cl[1].statistic, 1.9444444444444455, 1e-13);
  EXPECT_CLOSE(*cl[1].g2, 1.9645101155816427, 1e-13);
}

TEST(Test2cl, SparseColumnsArePooledBeforeTesting) {
  // K = 6, component 2: [m(1,3..5); m(2,3..5)] = [10 20 1; 20 20 1] pools to
  // [10 21; 20 21]: df 1, Pearson 1.98269 (by hand, as for TEST3.SM).
  Mat m = Mat::Zero(5, 5);
  m.block(0, 2, 1, 3) << 10, 20, 1;
  m.block(1, 2, 1, 3) << 20, 20, 1;
  const Components r = test2cl(m);
  EXPECT_EQ(r[0].df, 1);
  EXPECT_EQ(r[0].method, Method::Pooled);
  EXPECT_EQ(r[0].note, "pooled: next captures at occasions 5-6 merged");  // column 0: next caught at 4
  EXPECT_CLOSE(r[0].statistic, 1.9826907946498828, 1e-13);
  EXPECT_EQ(r[1].method, Method::NotComputable);  // nothing after 3
}

TEST(Test2, TooFewOccasionsGiveEmptyTables) {
  EXPECT_TRUE(test2ct(Mat::Zero(2, 2)).empty());  // K = 3
  EXPECT_TRUE(test2cl(Mat::Zero(3, 3)).empty());  // K = 4
  EXPECT_TRUE(test2ct(Mat::Zero(0, 0)).empty());  // K = 1
}

}  // namespace
}  // namespace tallix::gof
