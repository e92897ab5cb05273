// SPDX-License-Identifier: GPL-3.0-or-later
#include "transform/group.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>

#include "test_util.hpp"

namespace tallix::transform {
namespace {

using tallix::test::counts;
using tallix::test::hist;

// Rows {1,0} with count 2 and {1,0} with count -1 share a history but differ in sign, so they stay
// two rows, with the positive one placed first. {0,1} sorts before both because its first occasion
// is smaller.
TEST(GroupData, MergesIdenticalHistoriesKeepingPositiveAndNegativeApart) {
  auto r = *group_data(hist({{1, 0}, {0, 1}, {1, 0}}), counts({{2}, {1}, {-1}}));
  EXPECT_EQ(r.Y, hist({{0, 1}, {1, 0}, {1, 0}}));
  EXPECT_EQ(r.effY, counts({{1}, {2}, {-1}}));
}

// Row {1,1} holds 3 in group 1 and -1 in group 2, so it becomes two rows: one carries the positive
// count, the other the negative one, each with 0 in the other group. The all-zero row {0,1}
// vanishes.
TEST(GroupData, SplitsMixedSignsAcrossGroupsAndDropsAllZeroRows) {
  auto r = *group_data(hist({{1, 1}, {0, 1}}), counts({{3, -1}, {0, 0}}));
  EXPECT_EQ(r.Y, hist({{1, 1}, {1, 1}}));
  EXPECT_EQ(r.effY, counts({{3, 0}, {0, -1}}));
}

// The two {1,2,0} rows merge into one count of 1 + 4 = 5. The output is ordered by occasion 1,
// then occasion 2, and so on.
TEST(GroupData, SortsLexicographicallyWithTheFirstOccasionFirst) {
  auto r = *group_data(hist({{2, 0, 1}, {1, 2, 0}, {1, 0, 2}, {1, 2, 0}}), counts({{1}, {1}, {1}, {4}}));
  EXPECT_EQ(r.Y, hist({{1, 0, 2}, {1, 2, 0}, {2, 0, 1}}));
  EXPECT_EQ(r.effY, counts({{1}, {5}, {1}}));
}

// big + 1 equals the largest Count exactly and is accepted. The -big row keeps its own place
// because its sign differs.
TEST(GroupData, SumsAreExactAndASumBeyond64BitsIsRefused) {
  constexpr Count big = std::numeric_limits<Count>::max() - 1;
  auto r = group_data(hist({{1, 0}, {1, 0}, {1, 0}}), counts({{big}, {1}, {-big}}));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->effY, counts({{big + 1}, {-big}}));
  // With c = 2 the sum is 2 + big, one past the largest Count. With c = -big the sum is -2·big,
  // below the smallest. Both are refused with the same message naming group 1.
  for (const Count c : {Count{2}, -big}) {
    const auto refused = group_data(hist({{1, 0}, {1, 0}}), counts({{c, 0}, {c > 0 ? big : -big, 0}}));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), " The counts of a history of group 1 add up to more than a whole number of 64 bits "
                               "holds: the data are left as they were");
  }
}

// ungroup_data splits every count so that each output row carries at most one animal per group
// column. Rows whose counts are zero are dropped.
TEST(UngroupData, ExpandsCountsIntoSingleAnimals) {
  struct Case {
    const char* what;
    HistoryMatrix X;
    CountMatrix effX;
    HistoryMatrix Y;
    CountMatrix effY;
  };
  // Worked examples of un-grouping, and a run of three equal rows (a pair then a single).
  const std::vector<Case> cases = {
      {"one row of two groups", hist({{1, 1}}), counts({{3, 2}}), hist({{1, 1}, {1, 1}, {1, 1}}),
       counts({{1, 1}, {1, 1}, {1, 0}})},
      {"a pair of equal rows", hist({{1, 0}, {1, 0}}), counts({{2}, {-1}}), hist({{1, 0}, {1, 0}, {1, 0}}),
       counts({{1}, {1}, {-1}})},
      {"three equal rows", hist({{0, 1}, {0, 1}, {0, 1}}), counts({{1, -2}, {1, 0}, {-1, 0}}),
       hist({{0, 1}, {0, 1}, {0, 1}}), counts({{1, -1}, {1, -1}, {-1, 0}})},
      {"different histories and an empty row", hist({{1, 0}, {0, 1}, {1, 1}}), counts({{-1}, {0}, {2}}),
       hist({{1, 0}, {1, 1}, {1, 1}}), counts({{-1}, {1}, {1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ungroup_data returns a Grouped directly, so these cases have no refusal path.
    const Grouped r = ungroup_data(c.X, c.effX);
    EXPECT_EQ(r.Y, c.Y);
    EXPECT_EQ(r.effY, c.effY);
  }
}

// group_data gives the grouped form as the reference, and ungroup_data then splits it into
// individuals.
TEST(GroupData, UngroupingThenGroupingAgainGivesTheGroupedData) {
  // Every animal keeps its history, group and sign through un-grouping, so grouping the
  // individuals must give back the aggregated form.
  std::mt19937 rng(7);
  // Counts range from -3 to 5, so zero rows and mixed signs within one history both occur.
  std::uniform_int_distribution<int> site(0, 2), count(-3, 5);
  HistoryMatrix X(200, 4);
  CountMatrix effX(200, 3);
  for (Index i = 0; i < X.rows(); ++i) {
    for (Index t = 0; t < X.cols(); ++t) X(i, t) = site(rng);
    for (Index l = 0; l < effX.cols(); ++l) effX(i, l) = count(rng);
  }
  const Grouped grouped = *group_data(X, effX);
  const Grouped individuals = ungroup_data(grouped.Y, grouped.effY);
  // After un-grouping, every count lies in -1..1.
  EXPECT_LE(individuals.effY.cwiseAbs().maxCoeff(), 1);
  const Grouped again = *group_data(individuals.Y, individuals.effY);
  EXPECT_EQ(again.Y, grouped.Y);
  EXPECT_EQ(again.effY, grouped.effY);
}

// The reference order is built independently below with std::stable_sort over row indices.
TEST(SortedHistoryOrder, MatchesAPlainStableLexicographicSortForEveryKeyWidth) {
  // Histories are packed into machine words for speed; whatever the number of occasions
  // and of sites, the order must be that of a stable sort comparing values one by one.
  struct Shape {
    Index K;
    int max_site;
  };
  std::mt19937 rng(11);
  // The shapes vary the history width and the range of sites. Shape{3, 0} makes every row all
  // zeros, so the expected order is simply 0, 1, ..., 2999.
  for (const Shape shape : {Shape{4, 2}, Shape{40, 1}, Shape{70, 1}, Shape{20, 300}, Shape{3, 0}}) {
    SCOPED_TRACE(testing::Message() << "K = " << shape.K << ", sites up to " << shape.max_site);
    std::uniform_int_distribution<int> site(0, shape.max_site);
    HistoryMatrix X(3000, shape.K);
    for (Index i = 0; i < X.rows(); ++i) {
      // Few distinct prefixes so that ties and long equal runs occur.
      const Index copy_from = i > 0 && i % 3 == 0 ? i - 1 : -1;
      for (Index t = 0; t < X.cols(); ++t) {
        // Multiplying by site % 2 zeroes about half the values. With max_site 1 the product is 1
        // only when both draws are 1.
        X(i, t) = copy_from >= 0 && t < X.cols() - 1 ? X(copy_from, t) : site(rng) * (site(rng) % 2);
      }
    }
    std::vector<Index> expected(static_cast<size_t>(X.rows()));
    std::iota(expected.begin(), expected.end(), Index{0});
    // The comparator returns false on fully equal rows, so stable_sort keeps equal histories in
    // index order. That tie order is also what sorted_history_order must match.
    std::stable_sort(expected.begin(), expected.end(), [&](Index a, Index b) {
      for (Index t = 0; t < X.cols(); ++t) {
        if (X(a, t) != X(b, t)) return X(a, t) < X(b, t);
      }
      return false;
    });
    EXPECT_EQ(sorted_history_order(X), expected);
  }
}

}  // namespace
}  // namespace tallix::transform
