// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/korvo.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace tallix::data {
namespace {

// K = 4 (S = 3), two groups. Tables worked out by hand from the definitions:
//   [1 0 1 1] x2      cohort 1, seen at 3 and 4 -> a(1,2), a(1,3); last at K: not in c
//   [1 0 0 0] x-3     cohort 1, caught once -> b, c(1,1) and d(1,1)
//   [0 1 1 0] x4/-1   cohort 2, seen at 3 -> a(2,2); last at 3 -> c(2,3); group 2 in d
//   [0 0 0 1] x5      first caught at the last occasion: in no table
//   [0 0 1 0] x-1     cohort 3, caught once and removed -> b, c(3,3), d(3,3)
//   [0 0 0 0] x9      never caught: in no table
struct Fixture {
  HistoryMatrix X = test::hist({{1, 0, 1, 1}, {1, 0, 0, 0}, {0, 1, 1, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0}});
  CountMatrix effX = test::counts({{2, 0}, {-3, 0}, {4, -1}, {5, 0}, {-1, 0}, {9, 0}});
};

TEST(KorvoTables, CohortCountsOfEachGroup) {
  const Fixture f;
  const KorvoTables t = korvo_tables(f.X, f.effX);
  const Vec b = test::vec({5, 4, 1, 0, 1, 0});
  // Rows 1-3: the cohorts of group 1; rows 4-6: those of group 2.
  const Mat a = test::mat({{0, 2, 2}, {0, 4, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}});
  const Mat c = test::mat({{3, 0, 0}, {0, 0, 4}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}});
  const Mat d = test::mat({{3, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}});
  EXPECT_EQ(t.b, b);
  EXPECT_EQ(t.a, a);
  EXPECT_EQ(t.c, c);
  EXPECT_EQ(t.d, d);
}

TEST(KorvoText, ElevenLinesOfUpperTrianglesPerGroup) {
  const Fixture f;
  const KorvoTables t = korvo_tables(f.X, f.effX);
  EXPECT_EQ(korvo_text(t, 0),
            "3 \n"
            "5  4  1  \n"
            "0  2  2  \n4  0  \n0  \n"
            "3  0  0  \n0  4  \n1  \n"
            "3  0  0  \n0  0  \n1  \n");
  EXPECT_EQ(korvo_text(t, 1),
            "3 \n"
            "0  1  0  \n"
            "0  0  0  \n1  0  \n0  \n"
            "0  0  0  \n0  1  \n0  \n"
            "0  0  0  \n0  1  \n0  \n");
  test::TempDir dir;
  EXPECT_TRUE(w_korvo(dir / "k.kvo", t, 1).ok());
  EXPECT_EQ(test::read_bytes(dir / "k.kvo"), korvo_text(t, 1));
}

}  // namespace
}  // namespace tallix::data
