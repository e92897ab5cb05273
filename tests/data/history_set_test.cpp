// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/history_set.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "test_util.hpp"

namespace tallix::data {
namespace {

TEST(DataFacts, FollowTheDataThroughEveryChange) {
  HistorySet d;
  d.X = test::hist({{1, 0, 2}, {0, 3, 0}});
  d.effX = test::counts({{5, -2}, {-7, 0}});
  EXPECT_EQ(d.max_site(), 3);
  EXPECT_EQ(d.facts()->magnitude, (std::vector<std::uint64_t>{12, 2}));

  // New matrices, same shape: noticed without being told.
  d.X = test::hist({{1, 0, 9}, {0, 1, 0}});
  EXPECT_EQ(d.max_site(), 9);
  // A change in place is announced.
  d.X(0, 2) = 4;
  d.forget_facts();
  EXPECT_EQ(d.max_site(), 4);

  // A copy works out its own facts; the original's stay.
  HistorySet copy = d;
  copy.X(0, 2) = 200;
  copy.forget_facts();
  EXPECT_EQ(copy.max_site(), 200);
  EXPECT_EQ(d.max_site(), 4);

  // Totals beyond 64 bits are held at the largest value; no capture at all is site 0.
  constexpr Count big = std::numeric_limits<Count>::max();
  // (2 (2^63 - 1) + 2 = 2^64.)
  d.X = HistoryMatrix::Zero(3, 3);
  d.effX = test::counts({{big, 1}, {-big, 1}, {2, 0}});
  EXPECT_EQ(d.max_site(), 0);
  EXPECT_EQ(d.facts()->magnitude, (std::vector<std::uint64_t>{std::numeric_limits<std::uint64_t>::max(), 2}));
}

// The largest site is found wherever it stands among the bytes read several at a time.
TEST(DataFacts, LargestSiteAnywhereInTheHistories) {
  for (const Index at : {0, 15, 16, 31, 34}) {
    SCOPED_TRACE(at);
    HistorySet d;
    d.X = HistoryMatrix::Constant(7, 5, 1);
    d.X.data()[at] = 200;
    d.effX = CountMatrix::Ones(7, 1);
    EXPECT_EQ(d.max_site(), 200);
  }
}

}  // namespace
}  // namespace tallix::data
