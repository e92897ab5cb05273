// SPDX-License-Identifier: GPL-3.0-or-later
#include "transform/group_columns.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "test_util.hpp"

namespace tallix::transform {
namespace {

using tallix::test::counts;

TEST(GroupColumns, ExtractPoolAndSuppressARange) {
  // Ranges are 0-based here: groups 2..3 of the user are columns 1..2.
  const CountMatrix three = counts({{1, 0, 0}, {0, 2, 3}});
  EXPECT_EQ(extract_groups(three, 1, 2), counts({{0, 0}, {2, 3}}));  // first history stays with [0 0]

  const CountMatrix five = counts({{1, 2, 3, 4, 5}, {0, -1, -2, 0, 6}});
  auto pooled = pool_groups(five, 1, 3);
  ASSERT_TRUE(pooled.ok());
  EXPECT_EQ(*pooled, counts({{1, 9, 5}, {0, -3, 6}}));
  EXPECT_EQ(*pool_groups(five, 2, 2), five);

  auto suppressed = suppress_groups(five, 1, 3);
  ASSERT_TRUE(suppressed.ok());
  EXPECT_EQ(*suppressed, counts({{1, 5}, {0, 6}}));
  EXPECT_EQ(*suppress_groups(five, 0, 0), counts({{2, 3, 4, 5}, {-1, -2, 0, 6}}));
}

TEST(GroupColumns, RefusalsLeaveNothingHalfDone) {
  auto empty = suppress_groups(counts({{1, 2}}), 0, 1);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), " The data musn't be empty after suppressing groups.");

  // 2 animals released and 1 removed would pool to 1: refused until grouped. Signs that
  // meet only outside the pooled range are harmless.
  auto mixed = pool_groups(counts({{2, -1, 0}}), 0, 1);
  ASSERT_FALSE(mixed.ok());
  EXPECT_EQ(mixed.error(), " You must group before pooling.");
  EXPECT_EQ(*pool_groups(counts({{2, -1, 0}}), 1, 2), counts({{2, -1}}));

  // Sums are exact to the last 64-bit count, and refused beyond it.
  constexpr Count big = std::numeric_limits<Count>::max() - 1;
  EXPECT_EQ(*pool_groups(counts({{big, 1}}), 0, 1), counts({{big + 1}}));
  auto beyond = pool_groups(counts({{1, 0}, {big, 2}}), 0, 1);
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.error(), " The pooled counts of history 2 add up to more than a whole number of 64 bits holds.");
}

}  // namespace
}  // namespace tallix::transform
