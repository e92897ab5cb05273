// SPDX-License-Identifier: GPL-3.0-or-later
#include "transform/clean.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "test_util.hpp"

namespace tallix::transform {
namespace {

using tallix::test::counts;
using tallix::test::hist;

// Each case pairs the input histories and their per-group counts with the expected output of both.
struct RowCase {
  const char* what;
  HistoryMatrix X;
  CountMatrix effX;
  HistoryMatrix Y;
  CountMatrix effY;
};

// Both matrices are compared because the history rows and the count rows must be removed together.
// SCOPED_TRACE names the failing case.
void expect_cases(const std::function<Histories(const HistoryMatrix&, const CountMatrix&)>& f,
                  const std::vector<RowCase>& cases) {
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Histories r = f(c.X, c.effX);
    EXPECT_EQ(r.Y, c.Y);
    EXPECT_EQ(r.effY, c.effY);
  }
}

// Cases from the worked examples of the cleaning rules.
TEST(Cleanhist, DropsRowsWithoutCaptureOrWithoutAnimals) {
  // A row goes if it has no capture or if every group count is zero. Negative counts are kept, so
  // counts of 2 and -2 survive. When every row goes, the column counts stay: 0 x 2 histories and 0
  // x 1 counts.
  expect_cases(cleanhist,
               {
                   {"nothing to delete", hist({{1, 0, 1}, {0, 2, 0}}), counts({{2}, {-1}}),
                    hist({{1, 0, 1}, {0, 2, 0}}), counts({{2}, {-1}})},
                   {"never caught", hist({{0, 0, 0}, {1, 1, 0}}), counts({{5}, {1}}), hist({{1, 1, 0}}), counts({{1}})},
                   {"no animal in any group, mixed signs kept", hist({{1, 0, 1}, {1, 0, 1}}), counts({{0, 0}, {2, -2}}),
                    hist({{1, 0, 1}}), counts({{2, -2}})},
                   {"everything deleted", hist({{0, 0}}), counts({{3}}), hist({}, 2), counts({}, 1)},
               });
}

TEST(Sup1cap, RemovesTheFirstCaptureAndHistoriesSeenOnce) {
  // The first nonzero occasion is zeroed. A row left with no capture is dropped together with its
  // counts, while a row whose counts are zero is kept.
  expect_cases(remove_first_captures,
               {
                   {"multisite history keeps its later sites", hist({{1, 0, 2, 1}}), counts({{3}}),
                    hist({{0, 0, 2, 1}}), counts({{3}})},
                   {"seen once: row and counts removed", hist({{0, 1, 0, 0}, {1, 1, 0, 0}}), counts({{4}, {-2}}),
                    hist({{0, 1, 0, 0}}), counts({{-2}})},
                   {"rows without animals stay, never-caught rows go", hist({{0, 0, 0}, {2, 0, 2}}), counts({{1}, {0}}),
                    hist({{0, 0, 2}}), counts({{0}})},
               });
}

TEST(ReverseTime, ReversesOccasionsUnlessSomeAnimalWasRemoved) {
  // The occasions run backwards within each row, and the counts are left as they are.
  auto r = reverse_time(hist({{1, 0, 2}, {0, 1, 1}}), counts({{1, 0}, {2, 3}}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, hist({{2, 0, 1}, {1, 1, 0}}));

  // Any negative count, meaning an animal removed, refuses the reversal with this exact message.
  auto refused = reverse_time(hist({{1, 0, 2}}), counts({{4, -1}}));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), " Non positive size of classes, reverse time forbidden ");
}

TEST(Strata, OneStratumAndRecodingMergeOrDropSites) {
  // Every nonzero site becomes 1.
  EXPECT_EQ(to_one_stratum(hist({{0, 3, 2}, {1, 0, 0}})), hist({{0, 1, 1}, {1, 0, 0}}));
  // S = 3 answered 1, 1, 2; then the third answer cancelled (stratum 3 becomes 0).
  EXPECT_EQ(recode_strata(hist({{1, 2, 3, 0}}), {1, 1, 2}), hist({{1, 1, 2, 0}}));
  // Site k takes the k-th recoded value, so a recoded 0 erases those captures, and a 0 in the
  // history stays 0.
  EXPECT_EQ(recode_strata(hist({{1, 2, 3, 0}}), {1, 1, 0}), hist({{1, 1, 0, 0}}));
  // With two sites, the mapping {2, 1} swaps them.
  EXPECT_EQ(recode_strata(hist({{1, 2, 0}}), {2, 1}), hist({{2, 1, 0}}));
}

}  // namespace
}  // namespace tallix::transform
