// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/marray.hpp"

#include <gtest/gtest.h>

#include <string>

#include "data/w_marray.hpp"
#include "test_util.hpp"

namespace tallix::gof {
namespace {

using tallix::test::counts;
using tallix::test::histories;
using tallix::test::mat;

const std::string k_dashes(34, '-');

TEST(Marraymsite, WorkedExample) {
  // 110 x2, 101 x1, 011 x-1, 100 x4 (K = 3): R = [7 3], m(1,1) = 2, m(1,2) = 1,
  // m(2,2) = 1, never = [4 2], counted by hand.
  const data::MArray a = marraymsite(histories({"110", "101", "011", "100"}), counts({{2}, {1}, {-1}, {4}}));
  ASSERT_EQ(a.s, 1);
  EXPECT_EQ(a.R, (std::vector<double>{7, 3}));
  EXPECT_EQ(single_site_view(a)[0], mat({{2, 1}, {0, 1}}));
  EXPECT_EQ(a.never, (std::vector<double>{4, 2}));
  EXPECT_EQ(marray_listing(a, {1}), (Lines{"   7   2   1", "   3   0   1", k_dashes}));
}

TEST(Marraymsite, LossesLastOccasionAndGroupLayers) {
  // Group 1: 1101 removed at its last capture (occasion 4 = K: nothing to remove there),
  // 0110 removed at occasion 3, 0001 caught only at the last occasion.
  // Group 2: 1000 x3 released and never seen again; 0110 x0 adds nothing.
  const data::MArray a =
      marraymsite(histories({"1101", "0110", "0001", "1000"}), counts({{-2, 0}, {-1, 0}, {5, 0}, {0, 3}}));
  const std::vector<Mat> view = single_site_view(a);
  // Group 1 by hand: 1101 adds 2 to R(1), m(1,1), R(2), m(2,3); 0110 adds 1 to R(2), m(2,2).
  EXPECT_EQ(a.r_at(0, 0, 0), 2);
  EXPECT_EQ(a.r_at(0, 1, 0), 3);
  EXPECT_EQ(a.r_at(0, 2, 0), 0);
  EXPECT_EQ(view[0], mat({{2, 0, 0}, {0, 1, 2}, {0, 0, 0}}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.never_at(0, i, 0), 0) << i;  // removed animals never reach `never`
  }
  EXPECT_EQ(a.r_at(0, 0, 1), 3);
  EXPECT_EQ(a.never_at(0, 0, 1), 3);
  EXPECT_EQ(view[1], Mat::Zero(3, 3));
}

TEST(Marraymsite, MultisiteAndTheListingOrder) {
  // 1 0 2: released in site 1 at occasion 1, next caught in site 2 at occasion 3.
  // 2 1 0: released in site 2 at 1, caught in site 1 at 2, released there.
  const data::MArray a = marraymsite(histories({"102", "210"}), counts({{1}, {1}}));
  ASSERT_EQ(a.s, 2);
  EXPECT_EQ(a.m_at(0, 1, 0, 1, 0), 1);
  EXPECT_EQ(a.m_at(1, 0, 0, 0, 0), 1);
  EXPECT_EQ(a.never_at(0, 1, 0), 1);
  // Per line: R, then j = 1 (b = 1, 2), j = 2 (b = 1, 2).
  EXPECT_EQ(marray_listing(a, {1}), (Lines{"   1   0   0   0   1", "   1   1   0   0   0", "   1   0   0   0   0",
                                           "   0   0   0   0   0", k_dashes}));
}

TEST(Marraymsite, SingleOccasionGivesEmptyArraysAndOnlySeparators) {
  const data::MArray a = marraymsite(histories({"1", "1"}), counts({{1, 2}, {3, 4}}));
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(a.R.empty());
  EXPECT_EQ(marray_listing(a, {1, 2}), (Lines{k_dashes, k_dashes}));
}

TEST(WMarray, FileLayoutSingleAndMultisite) {
  // K = 4, one site: "4 1" and lines of 4, 3 and 2 values, each value followed by a blank.
  const data::MArray one = marraymsite(histories({"1100", "1011", "0110"}), counts({{1}, {2}, {3}}));
  EXPECT_EQ(data::marray_file_bytes(one, 0), "4 1\n3 1 2 0 \n4 3 0 \n5 2 \n");
  // Two sites, K = 3: 1 + 4 lines, occasion 1 with 5 values, occasion 2 with 3.
  const data::MArray two = marraymsite(histories({"102", "210"}), counts({{1}, {1}}));
  EXPECT_EQ(data::marray_file_bytes(two, 0), "3 2\n1 0 0 0 1 \n1 1 0 0 0 \n1 0 0 \n0 0 0 \n");
}

TEST(WMarray, WritesOneGroupAndReportsAFailedWrite) {
  const data::MArray a = marraymsite(histories({"110", "011"}), counts({{1, 4}, {2, 0}}));
  test::TempDir dir;
  ASSERT_TRUE(data::w_marray(dir / "g2.array", a, 1).ok());
  EXPECT_EQ(test::read_bytes(dir / "g2.array"), "3 1\n4 4 0 \n4 0 \n");
  // A folder that does not exist: an error text, nothing written.
  EXPECT_FALSE(data::w_marray(dir / "missing" / "g1.array", a, 0).ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace tallix::gof
