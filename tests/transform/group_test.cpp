#include "transform/group.hpp"

#include <gtest/gtest.h>

namespace tallix::transform {
namespace {

HistoryMatrix hist(std::initializer_list<std::initializer_list<int>> rows) {
  HistoryMatrix X(static_cast<Index>(rows.size()), static_cast<Index>(rows.begin()->size()));
  Index i = 0;
  for (const auto& r : rows) {
    Index t = 0;
    for (int v : r) X(i, t++) = v;
    ++i;
  }
  return X;
}

CountMatrix counts(std::initializer_list<std::initializer_list<double>> rows) {
  CountMatrix C(static_cast<Index>(rows.size()), static_cast<Index>(rows.begin()->size()));
  Index i = 0;
  for (const auto& r : rows) {
    Index t = 0;
    for (double v : r) C(i, t++) = v;
    ++i;
  }
  return C;
}

TEST(GroupData, MergesIdenticalHistoriesKeepingPositiveAndNegativeApart) {
  auto r = group_data(hist({{1, 0}, {0, 1}, {1, 0}}), counts({{2}, {1}, {-1}}));
  EXPECT_EQ(r.Y, hist({{0, 1}, {1, 0}, {1, 0}}));
  EXPECT_EQ(r.effY, counts({{1}, {2}, {-1}}));
}

TEST(GroupData, SplitsMixedSignsAcrossGroupsAndDropsAllZeroRows) {
  auto r = group_data(hist({{1, 1}, {0, 1}}), counts({{3, -1}, {0, 0}}));
  EXPECT_EQ(r.Y, hist({{1, 1}, {1, 1}}));
  EXPECT_EQ(r.effY, counts({{3, 0}, {0, -1}}));
}

TEST(GroupData, SortsLexicographicallyWithTheFirstOccasionFirst) {
  auto r = group_data(hist({{2, 0, 1}, {1, 2, 0}, {1, 0, 2}, {1, 2, 0}}), counts({{1}, {1}, {1}, {4}}));
  EXPECT_EQ(r.Y, hist({{1, 0, 2}, {1, 2, 0}, {2, 0, 1}}));
  EXPECT_EQ(r.effY, counts({{1}, {5}, {1}}));
}

}  // namespace
}  // namespace tallix::transform
