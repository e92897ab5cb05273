// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/test3g.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.hpp"
#include "gofms/result.hpp"
#include "gofms/tools.hpp"
#include "test_util.hpp"

namespace tallix::gofms {
namespace {

using results::Component;
using results::Method;
using tallix::test::hist;
using tallix::test::mat;
using tallix::test::vec;
using test::Recorder;
using test::small_file;
using test::view_of;

// Release tables of the small file, counted by hand. Rows: newly marked, last seen in
// site 1, last seen in site 2. Columns: (occasion t+1, site 1), (t+1, site 2), (t+2, 1),
// ..., never seen again.
TEST(ReleaseTables, CountedByHandWithLossesLeftOutAtTheirLastCapture) {
  const ReleaseTables rt = release_tables(small_file().his, small_file().eff);
  ASSERT_EQ(rt.a, 2);
  // t = 2, site 1: histories 2 (new, next (3,2)), 1 (from 1, next (4,2)), 4 (from 2, next (3,1)).
  EXPECT_EQ(rt.table(2, 1), mat({{0, 2, 0, 0, 0, 0, 0}, {0, 0, 0, 3, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}}));
  // t = 2, site 2: history 5 only; history 6 was removed there.
  EXPECT_EQ(rt.table(2, 2), mat({{0, 0, 0, 0, 0, 4, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}}));
  // t = 3, site 1: history 7 (new, next (4,1)), history 4 (from 1, never); history 3 removed.
  EXPECT_EQ(rt.table(3, 1), mat({{1, 0, 0, 0, 0}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}}));
  // t = 3, site 2: history 2 (from 1, next (4,2)).
  EXPECT_EQ(rt.table(3, 2), mat({{0, 0, 0, 0, 0}, {0, 2, 0, 0, 0}, {0, 0, 0, 0, 0}}));
  // t = 4, site 1: history 7 (from 1, next (5,2)).
  EXPECT_EQ(rt.table(4, 1), mat({{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}));
  // t = 4, site 2: history 1 (from 1, never), history 2 (from 2, next (5,1)).
  EXPECT_EQ(rt.table(4, 2), mat({{0, 0, 0}, {0, 0, 3}, {2, 0, 0}}));
}

TEST(ReleaseTables, ABatchOfRemovedAnimalsOnlyIsEmpty) {
  const ReleaseTables rt = release_tables(hist({{1, 1, 0}, {0, 2, 0}, {2, 0, 2}}), vec({1, -1, 1}));
  EXPECT_TRUE(rt.has_batch(2, 1));
  EXPECT_FALSE(rt.has_batch(2, 2));
}

TEST(PoolComponent, LeavesTablesWithoutLowExpectedValues) {
  const PooledTable p = pool_component(mat({{5, 5, 4}, {6, 4, 5}}), nullptr);
  EXPECT_EQ(p.table, mat({{5, 5, 4}, {6, 4, 5}}));
  EXPECT_FALSE(p.exact);
  // A single column has no degree of freedom: nothing to pool.
  EXPECT_EQ(pool_component(mat({{1}, {0}}), nullptr).table, mat({{1}, {0}}));
}

TEST(PoolComponent, MergesDownToTwoByTwoThenAsksForTheExactTest) {
  // 3G.Sm table of the small file at t = 2, site 1, pooled by hand: three empty columns
  // are merged into the third, then the first column into it, then the first row into
  // the last, then the first column into the second.
  Recorder rec;
  const PooledTable p = pool_component(mat({{0, 2, 0, 0, 0, 0}, {0, 0, 0, 3, 0, 0}, {1, 0, 0, 0, 0, 0}}), rec.sink());
  EXPECT_EQ(p.table, mat({{0, 3}, {3, 0}}));
  EXPECT_TRUE(p.exact);
  EXPECT_EQ(rec.lines,
            (Lines{"pooling maximal i.e. table 2 x 2 mais encore des valeurs attendues < 2, on fait un fisher"}));
  // Named rows and columns record those merges, for the component's note.
  const TableLabels names{{"r1", "r2", "r3"}, {"c1", "c2", "c3", "c4", "c5", "c6"}};
  const PooledTable named =
      pool_component(mat({{0, 2, 0, 0, 0, 0}, {0, 0, 0, 3, 0, 0}, {1, 0, 0, 0, 0, 0}}), nullptr, 100, names);
  EXPECT_EQ(named.table, p.table);
  EXPECT_EQ(named.labels.note(), "pooled: rows (r3 + r1) merged; columns (c3 + c5 + c6 + c1 + c2) merged");

  // An all-zero 3 x 3 table merges rows, then columns, down to 2 x 2.
  const PooledTable z = pool_component(Mat::Zero(3, 3), nullptr);
  EXPECT_EQ(z.table, Mat::Zero(2, 2));
  EXPECT_TRUE(z.exact);
}

TEST(PoolComponent, StopsAtThePassBound) {
  Recorder rec;
  const PooledTable p = pool_component(Mat::Zero(3, 3), rec.sink(), 1);
  EXPECT_TRUE(p.stopped);
  EXPECT_EQ(rec.lines, (Lines{"pooling stopped after 1 merges: component not tested"}));
  EXPECT_TRUE(std::isnan(test_component(p, 3, 1, nullptr).statistic));
}

void expect_exact_row(const Component& r, double p, double df, int t, int s) {
  EXPECT_CLOSE(r.p, p, 1e-12);
  EXPECT_EQ(r.df, df);
  EXPECT_EQ(r.occasion, t);
  EXPECT_EQ(r.site, s);
  EXPECT_TRUE(r.method == Method::Exact || r.method == Method::PooledExact) << results::method_name(r.method);
  // The statistic is the chi-square value with that upper tail.
  EXPECT_LE(std::abs(khisquare(r.statistic, df) - p), 1e-7);
}

// A table without degree of freedom has nothing to test: not computable, with the reason
// and the test that ran on it (which the listings still show).
void expect_no_df(const Component& r, int t, int s, Method ran) {
  EXPECT_EQ(r.occasion, t);
  EXPECT_EQ(r.site, s);
  EXPECT_EQ(r.method, Method::NotComputable);
  EXPECT_TRUE(std::isnan(r.statistic) && std::isnan(r.p));
  EXPECT_EQ(r.df, 0);
  EXPECT_EQ(r.zero_df_test, ran);
  EXPECT_EQ(r.note.rfind("not tested: no degree of freedom", 0), 0u) << r.note;
}

TEST(Test3gbis, ComponentsOfTheSmallFileAtOccasion2Site1) {
  Recorder rec;
  const Test3gComponents r = test3g_components(small_file(), rec.sink());
  ASSERT_EQ(r.test3g.size(), 6u);  // t = 2..4, s = 1..2
  ASSERT_EQ(r.wbwa.size(), 6u);
  // Whole table pools to [0 3; 3 0]: exact p = 1/20 + 1/20.
  expect_exact_row(r.test3g[0], 0.1, 1, 2, 1);
  // WBWA [0 3; 1 0] (last seen in 1 -> next in 2 three times, 2 -> 1 once): exact p = 1/4.
  expect_exact_row(r.wbwa[0], 0.25, 1, 2, 1);
  // Row order: t outer, s inner.
  EXPECT_EQ(r.wbwa[3].occasion, 3);
  EXPECT_EQ(r.wbwa[3].site, 2);
  // t = 2, site 2: nobody seen before, WBWA all zero after the exact test's pooling.
  expect_no_df(r.wbwa[1], 2, 2, Method::Exact);

  const Lines first{"pooling maximal i.e. table 2 x 2 mais encore des valeurs attendues < 2, on fait un fisher",
                    "component testWBWA, occasion:2 sites:1",
                    "compoWBWA =",
                    "",
                    "     0     3",
                    "     1     0",
                    "",
                    "pooling maximal i.e. table 2 x 2 mais encore des valeurs attendues < 2, on fait un fisher",
                    "component test3G , occasion:2 sites:1",
                    "table =",
                    "",
                    "     0     3",
                    "     3     0",
                    ""};
  ASSERT_GE(rec.lines.size(), first.size());
  EXPECT_EQ(Lines(rec.lines.begin(), rec.lines.begin() + static_cast<long>(first.size())), first);
}

TEST(Test3g, SmSrAndWbwaOfTheSmallFileAtOccasion2Site1) {
  Recorder rec;
  const Test3gSplitComponents r = test3g_split_components(small_file(), rec.sink());
  ASSERT_EQ(r.sm.size(), 6u);
  expect_exact_row(r.sm[0], 0.1, 1, 2, 1);
  // compo3GSR = [2 0; 4 0]: nobody left unseen, so an empty column.
  expect_no_df(r.sr[0], 2, 1, Method::Exact);
  expect_exact_row(r.wbwa[0], 0.25, 1, 2, 1);
  const auto sr_line =
      std::find(rec.lines.begin(), rec.lines.end(), "component test3G SR (transients), occasion:2 sites:1");
  ASSERT_NE(sr_line, rec.lines.end());
  EXPECT_EQ(*(sr_line + 1), "compo3GSR =");
  EXPECT_EQ(*(sr_line + 3), "     2     0");
  EXPECT_EQ(*(sr_line + 4), "     4     0");
  EXPECT_NE(std::find(rec.lines.begin(), rec.lines.end(), "component test3G Sm, occasion:2 sites:1"), rec.lines.end());
}

TEST(Test3g, EquallyProbableTablesCountWhateverTheirRounding) {
  // The three lines 112 x2, 211 x2, 212 x3: at occasion 2 in site 1, WBWA's table and
  // 3G.Sm's are both [0 2; 2 3], whose tables have probabilities 10/21 (observed),
  // 10/21 and 1/21: every table is as probable or less, P = 1 and the statistic 0.
  const GroupView v = view_of(hist({{1, 1, 2}, {2, 1, 1}, {2, 1, 2}}), vec({2, 2, 3}));
  const Test3gSplitComponents r = test3g_split_components(v, nullptr);
  for (const Component* row : {&r.wbwa[0], &r.sm[0]}) {
    ASSERT_EQ(row->observed, tallix::test::mat({{0, 2}, {2, 3}}));
    EXPECT_NEAR(row->p, 1.0, 1e-12);
    EXPECT_EQ(row->statistic, 0.0);
  }
  EXPECT_NEAR(test3g_components(v, nullptr).wbwa[0].p, 1.0, 1e-12);
}

TEST(Test3g, EmptyBatchesGiveNaNRowsInEveryResult) {
  Recorder rec;
  const GroupView v = view_of(hist({{1, 1, 0}, {0, 2, 0}, {2, 0, 2}}), vec({1, -1, 1}));
  const Test3gSplitComponents r = test3g_split_components(v, rec.sink());
  for (const Components* rows : {&r.sm, &r.sr, &r.wbwa}) {
    ASSERT_EQ(rows->size(), 2u);
    const Component& e = (*rows)[1];
    EXPECT_TRUE(std::isnan(e.statistic));
    EXPECT_TRUE(std::isnan(e.p));
    EXPECT_EQ(e.df, 0);
    EXPECT_EQ(e.occasion, 2);
    EXPECT_EQ(e.site, 2);
    EXPECT_EQ(e.method, Method::NotComputable);
    EXPECT_FALSE(e.zero_df_test.has_value());
  }
  EXPECT_EQ(rec.lines.back(), "empty batch. So, skipping");
  const Test3gComponents b = test3g_components(v, nullptr);
  EXPECT_TRUE(std::isnan(b.test3g[1].statistic));
  EXPECT_TRUE(std::isnan(b.wbwa[1].statistic));
}

TEST(Test3g, OneSiteAndTooFewOccasionsDoNotBreak) {
  // One site: WBWA is 1 x 1 and 3G.Sm at t = K-1 has one column; both have no degree
  // of freedom: the Pearson test runs on them and they are not computable.
  const GroupView one = view_of(hist({{1, 1, 1}, {1, 1, 0}, {0, 1, 1}}), vec({5, 3, 2}));
  const Test3gSplitComponents r = test3g_split_components(one, nullptr);
  ASSERT_EQ(r.wbwa.size(), 1u);
  expect_no_df(r.wbwa[0], 2, 1, Method::Asymptotic);
  expect_no_df(r.sm[0], 2, 1, Method::Asymptotic);
  EXPECT_TRUE(test3g_components(view_of(hist({{1, 2}}), vec({1})), nullptr).test3g.empty());
}

TEST(Test3gListing, SummaryLinesSkipNotComputableRowsInTheSums) {
  Component kept;
  kept.occasion = 2;
  kept.site = 1;
  kept.statistic = 1.5;
  kept.df = 1;
  kept.p = std::erfc(std::sqrt(0.75));
  kept.method = Method::Asymptotic;
  Component empty;
  empty.occasion = 2;
  empty.site = 2;
  // A table without degree of freedom keeps the line of the test that ran on it.
  Component no_df;
  no_df.occasion = 3;
  no_df.site = 1;
  no_df.zero_df_test = Method::Exact;
  const Lines lines = render_test3g(components_result(results::TestKind::Test3G, 2, {kept, empty, no_df}));
  EXPECT_EQ(lines, (Lines{"TEST 3G, group =2",
                          "========== Summary of Test3G results (sta, pval, df, occ, site, 1 if fisher 0 otherwise) "
                          "==========",
                          "  1.500  0.221  1.000  2.000  1.000  0.000", "    NaN    NaN  0.000  2.000  2.000    NaN",
                          "  0.000  0.000  0.000  3.000  1.000  1.000",
                          "------------- sum of Test 3G(sta, pval, df) ----------------------------------",
                          "  1.500  0.221  1.000"}));
  const Lines w = render_wbwa(components_result(results::TestKind::Wbwa, 1, {empty}));
  EXPECT_EQ(w[0], "TEST WBWA, group =1");
  EXPECT_EQ(w[1],
            "========== Summary of TestWBWA results (sta, pval, df, occ, site, 1 if fisher 0 otherwise) ==========");
  EXPECT_EQ(w[3], "------------- sum of Test WBWA(sta, pval, df) ----------------------------------");
  EXPECT_EQ(w[4], "  0.000    NaN  0.000");  // no degree of freedom: no p-value
}

TEST(NamedMatrix, RightAlignedColumnsBetweenBlankLines) {
  EXPECT_EQ(named_matrix_lines("data", mat({{12, 0}, {3, 1045}})),
            (Lines{"data =", "", "     12      0", "      3   1045", ""}));
}

}  // namespace
}  // namespace tallix::gofms
