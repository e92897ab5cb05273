// SPDX-License-Identifier: GPL-3.0-or-later
#include "transform/trap_dep.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace tallix::transform {
namespace {

using tallix::test::counts;
using tallix::test::hist;

struct SplitCase {
  const char* what;
  HistoryMatrix X;
  CountMatrix effX;
  HistoryMatrix Y;
  CountMatrix effY;
};

// The worked examples of the trap-dependence split.
TEST(Preptrap, CutsHistoriesIntoReleaseRecapturePieces) {
  const std::vector<SplitCase> cases = {
      {"released after the last capture", hist({{1, 0, 1, 1}}), counts({{2}}),
       hist({{1, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}}), counts({{-2}, {-2}, {2}})},
      {"removed at the last capture: pairs only", hist({{1, 0, 1, 1}}), counts({{-2}}),
       hist({{1, 0, 1, 0}, {0, 0, 1, 1}}), counts({{-2}, {-2}})},
      {"seen once and released", hist({{0, 2, 0}}), counts({{5}}), hist({{0, 2, 0}}), counts({{5}})},
      {"seen once and removed, and never seen", hist({{0, 2, 0}, {0, 0, 0}}), counts({{-5}, {7}}), hist({}, 3),
       counts({}, 1)},
      {"two groups of opposite signs, sites kept", hist({{2, 1, 0}}), counts({{3, -1}}), hist({{2, 1, 0}, {0, 1, 0}}),
       counts({{-3, -1}, {3, 0}})},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Histories r = trap_split(c.X, c.effX);
    EXPECT_EQ(r.Y, c.Y);
    EXPECT_EQ(r.effY, c.effY);
  }
}

TEST(Prepagetrap, SpreadsPiecesOverAgeClassesOfEachGroup) {
  // One group, K = 4: releases at occasions 1, 3 and 4 are ages 1, 3 and 4.
  Histories r = trap_split_by_age(hist({{1, 0, 1, 1}}), counts({{2}}));
  EXPECT_EQ(r.Y, hist({{1, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}}));
  EXPECT_EQ(r.effY, counts({{-2, 0, 0, 0}, {0, 0, -2, 0}, {0, 0, 0, 2}}));

  // Two groups: the second group's ages go to columns 5 to 8; ages count from the
  // history's own first capture (occasion 2 here).
  r = trap_split_by_age(hist({{0, 1, 1, 0}}), counts({{1, 3}}));
  EXPECT_EQ(r.Y, hist({{0, 1, 1, 0}, {0, 0, 1, 0}}));
  EXPECT_EQ(r.effY, counts({{-1, 0, 0, 0, -3, 0, 0, 0}, {0, 1, 0, 0, 0, 3, 0, 0}}));
}

}  // namespace
}  // namespace tallix::transform
