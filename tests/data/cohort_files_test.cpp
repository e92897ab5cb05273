// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/cohort_files.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace tallix::data {
namespace {

// K = 4, one group. Sorted histories: 0000, 0001, 0101, 0110, 1001 (x-1), 1001 (x6),
// 1100; cohort files worked out by hand from that order, the first capture removed.
struct Fixture {
  HistoryMatrix X =
      test::hist({{0, 1, 0, 1}, {1, 1, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}});
  CountMatrix effX = test::counts({{3}, {2}, {-1}, {4}, {5}, {1}, {6}});
};

TEST(CohortTexts, OneFilePerOccasionButTheLastFirstCaptureRemoved) {
  const Fixture f;
  const std::vector<std::string> files = cohort_texts(f.X, f.effX);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], "3 5\n$\n$\n0 0 0 1 -1 \n0 0 0 1 6 \n0 1 0 0 2 \n");
  EXPECT_EQ(files[1], "2 5\n$\n$\n0 0 0 1 3 \n0 0 1 0 1 \n");
  EXPECT_EQ(files[2], "0 5\n$\n$\n");  // an empty cohort still gets its file
}

TEST(CohortFiles, NamesAppendTheOccasionToTheChosenName) {
  EXPECT_EQ(cohort_file_path("/d/coh", 0), std::filesystem::path("/d/coh1.rh"));
  EXPECT_EQ(cohort_file_path("/d/coh.rh", 1), std::filesystem::path("/d/coh.rh2.rh"));

  const Fixture f;
  test::TempDir dir;
  EXPECT_TRUE(w_cohort_files((dir / "coh").string(), f.X, f.effX).ok());
  const auto files = cohort_texts(f.X, f.effX);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(test::read_bytes(dir / ("coh" + std::to_string(i + 1) + ".rh")), files[static_cast<size_t>(i)]);
  }
  EXPECT_FALSE(w_cohort_files((dir / "none" / "coh").string(), f.X, f.effX).ok());
}

}  // namespace
}  // namespace tallix::data
