// SPDX-License-Identifier: GPL-3.0-or-later
// Test3G and WBWA: for each capture occasion t = 2..K-1 and each site s, the animals
// caught at t in s are cross-classified by their past (site of the last capture before t,
// or newly marked) and their future (occasion and site of the first capture after t, or
// never seen again). Each (t, s) gives component tables tested for independence, with
// pooling of sparse rows and columns and, when pooling is exhausted, the exact test.
#pragma once

#include "common/types.hpp"
#include "gofms/console.hpp"
#include "gofms/group_view.hpp"
#include "gofms/results.hpp"

namespace tallix::gofms {

// Largest number of merges the pooling of one table may make.
inline constexpr int k_max_pooling_passes = 10'000;

// A table after pooling.
struct PooledTable {
  Mat table;
  bool exact = false;    // pooling reached 2 x 2 with an expected value still below 2
  bool stopped = false;  // the pass bound was reached: the component is not tested
  TableLabels labels;    // the names given, with every merge recorded
};

// Pooling of a component table T. With E = expvalct(T) and (nline, ncol) the first cell in
// column order holding the smallest expected value, while E(nline, ncol) < 2:
//   - merge columns when (total of row nline) / columns > (total of column ncol) / rows,
//     else rows; a table with exactly one dimension equal to 2 merges along the other one;
//     a 2 x 2 table ends the pooling with the exact flag set (console line "pooling
//     maximal i.e. table 2 x 2 mais encore des valeurs attendues < 2, on fait un fisher");
//   - merging columns adds the column with the smallest total (first on ties, column ncol
//     excluded) into column ncol and deletes it; merging rows does the same with rows.
// A table with a single row or column has no degree of freedom and is left as it is.
// Reaching max_passes merges writes a console line and sets stopped.
// Names of T's rows and columns, when given, follow the merges (see TableLabels).
PooledTable pool_component(Mat T, const Console& console, int max_passes = k_max_pooling_passes,
                           TableLabels labels = {});

// Tests one pooled component of occasion t and site s (1-based):
//   not exact: the Pearson chi2(T), method "asymptotic" ("pooled" when pooling merged);
//   exact: {p, df} = orrexactgn(T), statistic = orrinvchi2(p, df), method "exact"
//          ("pooled-exact").
// A table without degree of freedom (every animal in one row or one column) has nothing
// to test: the component is not computable, with the reason, and zero_df_test records
// the test that ran. A stopped pooling or an exact enumeration that reaches its bound is
// not computable too (with a console line for the exact test). The component carries the
// table tested, its expected counts, the names of its rows and columns and a note: what
// pooling merged, or why it was not tested.
results::Component test_component(const PooledTable& pooled, int t, int s, const Console& console);

// The release table of every (t, s), built in one pass over the histories.
//
// Table of (t, s), (a + 1) x ((K - t) * a + 1), 1-based t as printed:
//   row 0: animals newly marked at t; row u (1..a): animals last seen before t in site u;
//   column (d - 1) * a + (v - 1): first capture after t at occasion t + d in site v;
//   last column: never seen after t.
// a is the largest site among the histories with a nonzero count.
//
// Losses on capture: an animal with a negative count was not released at its last
// capture. It is left out of the batch of that capture and counts with the size of its
// count at its earlier captures, where it was released like any other. Every cell thus
// holds a number of animals, never a negative one. Histories with a zero count carry no
// animal and are left out.
struct ReleaseTables {
  int K = 0;
  int a = 0;
  std::vector<Mat> tables;     // index (t - 2) * a + (s - 1), t = 2..K-1, s = 1..a
  std::vector<char> nonempty;  // same index: some animal of the batch is released
  const Mat& table(int t, int s) const { return tables[index(t, s)]; }
  bool has_batch(int t, int s) const { return nonempty[index(t, s)] != 0; }
  // In 64 bits: (t - 2) a overflows an int long before the tables fail to fit.
  static size_t index(int t, int s, int a) {
    return static_cast<size_t>(t - 2) * static_cast<size_t>(a) + static_cast<size_t>(s - 1);
  }
  size_t index(int t, int s) const { return index(t, s, a); }
};
ReleaseTables release_tables(const HistoryMatrix& his, const Vec& eff);

// Results of test3g, one row per (t, s) in the order t = 2..K-1, s = 1..a.
struct Test3gResult {
  Components sm;    // 3G.Sm: the release table without its last column
  Components sr;    // 3G.SR: seen again or not, newly versus previously marked (2 x 2)
  Components wbwa;  // WBWA: site of the last capture before t versus site of the next one
};

// Results of test3gbis, rows as in Test3gResult.
struct Test3gbisResult {
  Components test3g;  // global Test3G component: the whole release table
  Components wbwa;    // WBWA, as in test3g
};

// 3G.Sm, 3G.SR and WBWA components of the group in view (K = view.nc = view.his.cols()).
// For each (t, s) the console receives, in order: for an empty batch "empty batch. So,
// skipping"; else the pooling notes and "component testWBWA, occasion:<t> sites:<s>" with
// the matrix compoWBWA; "component test3G SR (transients), occasion:<t> sites:<s>" with
// compo3GSR (never pooled; exact test when some expected value is below 2); the pooling
// notes and "component test3G Sm, occasion:<t> sites:<s>" with the pooled 3G.Sm table
// under the name "table". K < 3 gives no rows.
Test3gResult test3g(const GroupView& view, const Console& console);

// Global Test3G and WBWA components; console as test3g without 3G.SR, and
// "component test3G , occasion:<t> sites:<s>" for the whole pooled release table.
Test3gbisResult test3gbis(const GroupView& view, const Console& console);

}  // namespace tallix::gofms
