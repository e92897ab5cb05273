// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/test3g.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/text.hpp"
#include "gofms/captures.hpp"
#include "gofms/exact.hpp"
#include "gofms/table_ops.hpp"
#include "gofms/tools.hpp"
#include "stats/independence.hpp"

namespace tallix::gofms {

using detail::Cell;
using detail::smallest_cell;
using detail::smallest_other;
using detail::without_col;
using detail::without_row;

namespace {

using stats::k_low_expected;

// Note given to all the components of an (t, s) whose batch released no animal.
constexpr const char* k_empty_batch = "not tested: no animal caught at this occasion in this site was released";

std::string occasion_line(const char* head, int t, int s) {
  return join_trimmed({head, num2str(t), " sites: ", num2str(s)});
}

using results::Component;
using results::Method;

constexpr const char* k_no_df =
    "not tested: no degree of freedom (every animal of the table is in one row or one column)";

// Statistic, p, df and method keep the Component defaults, which mark it not computable.
Component untested(int t, int s, std::string why) {
  Component row;
  row.occasion = t;
  row.site = s;
  row.note = std::move(why);
  return row;
}

// Names of the rows and columns of the release table of (t, s) (see release_tables),
// without its last column ("never seen again") when with_never is false.
TableLabels release_labels(const Mat& table, int t, int a, bool with_never) {
  TableLabels labels;
  labels.rows.emplace_back("newly marked");
  for (int u = 1; u <= a; ++u) {
    labels.rows.push_back("from site " + std::to_string(u));
  }
  // later = K - t, because the table has (K - t) * a + 1 columns. Labels follow the column order
  // (d - 1) * a + (v - 1).
  const int later = static_cast<int>((table.cols() - 1) / a);
  for (int d = 1; d <= later; ++d) {
    for (int v = 1; v <= a; ++v) {
      labels.cols.push_back("occasion " + std::to_string(t + d) + " site " + std::to_string(v));
    }
  }
  if (with_never) {
    labels.cols.emplace_back("never seen again");
  }
  return labels;
}

// WBWA tables are square, a x a: previous site by next site.
TableLabels wbwa_labels(int a) {
  TableLabels labels;
  for (int u = 1; u <= a; ++u) {
    labels.rows.push_back("from site " + std::to_string(u));
    labels.cols.push_back("next in site " + std::to_string(u));
  }
  return labels;
}

}  // namespace

PooledTable pool_component(Mat T, const Console& console, int max_passes, TableLabels labels) {
  PooledTable out;
  out.labels = std::move(labels);
  // E is recomputed after each merge, so each pass looks at the current smallest expected count.
  Mat E = expvalct(T);
  Cell low = smallest_cell(E);
  int passes = 0;
  // A table reduced to one row or column has no degree of freedom and is left as it is.
  while (T.rows() >= 2 && T.cols() >= 2 && E(low.row, low.col) < k_low_expected) {
    // Compares the mean count per cell of the low cell's row and of its column. Example: a 3 x 4
    // table whose low row totals 12 (12 / 4 = 3) and whose low column totals 6 (6 / 3 = 2) merges
    // columns.
    const double by_row = T.row(low.row).sum() / static_cast<double>(T.cols());
    const double by_col = T.col(low.col).sum() / static_cast<double>(T.rows());
    bool merge_cols = by_row > by_col;
    const bool two_rows = T.rows() == 2;
    const bool two_cols = T.cols() == 2;
    // Checked before the pass bound, so a 2 x 2 table with a low expected value always ends with
    // the exact flag, even at the bound.
    if (two_rows && two_cols) {
      say(console, "pooling maximal i.e. table 2 x 2 mais encore des valeurs attendues < 2, on fait un fisher");
      out.exact = true;
      break;
    }
    // A dimension already at 2 cannot lose a line, so pooling goes along the other one.
    if (two_rows) {
      merge_cols = true;
    } else if (two_cols) {
      merge_cols = false;
    }
    // Up to max_passes merges are made; stopped is set only when one more merge is still needed.
    if (passes == max_passes) {
      say(console, "pooling stopped after " + std::to_string(max_passes) + " merges: component not tested");
      out.stopped = true;
      break;
    }
    ++passes;
    if (merge_cols) {
      // The low column itself is excluded as partner. When w lies before low.col, the summed
      // column moves left one place after without_col, and merge_cols shifts its name the same
      // way.
      const Index w = smallest_other(T.colwise().sum().transpose(), low.col);
      T.col(low.col) += T.col(w);
      T = without_col(T, w);
      out.labels.merge_cols(low.col, w);
    } else {
      const Index w = smallest_other(T.rowwise().sum(), low.row);
      T.row(low.row) += T.row(w);
      T = without_row(T, w);
      out.labels.merge_rows(low.row, w);
    }
    E = expvalct(T);
    low = smallest_cell(E);
  }
  out.table = std::move(T);
  return out;
}

Component test_component(const PooledTable& pooled, int t, int s, const Console& console) {
  if (pooled.stopped) {
    return untested(t, s, "not tested: pooling reached its bound of merges");
  }
  Component row;
  row.occasion = t;
  row.site = s;
  row.observed = pooled.table;
  // Expected counts are only computed for a non-empty table holding some animal.
  if (pooled.table.size() > 0 && pooled.table.sum() > 0) {
    row.expected = expvalct(pooled.table);
  }
  const std::string merged = pooled.labels.note();
  row.row_labels = pooled.labels.rows;
  row.column_labels = pooled.labels.cols;
  double statistic = 0;
  double p = 0;
  double df = 0;
  if (!pooled.exact) {
    const ChiResult c = chi2(pooled.table);
    statistic = c.statistic;
    p = c.p_value;
    df = c.df;
  } else {
    const ExactResult e = orrexactgn(pooled.table);
    // The returned row keeps its table, expected counts and labels for display, but not its
    // statistic, P or df.
    if (!e.completed) {
      say(console, "exact test stopped after " + std::to_string(k_max_exact_tables) + " tables: component not tested");
      row.note = "not tested: the exact test stopped after " + std::to_string(k_max_exact_tables) + " tables";
      return row;
    }
    // With df below 1 there is no chi2 quantile to invert, so the statistic is 0.
    statistic = e.df >= 1 ? orrinvchi2(e.p_value, e.df) : 0.0;
    p = e.p_value;
    df = e.df;
  }
  const Method test = pooled.exact ? Method::Exact : Method::Asymptotic;
  if (df == 0) {
    // Nothing to test: not computable, with the test that ran kept for the listings.
    row.zero_df_test = test;
    row.note = merged.empty() ? k_no_df : std::string(k_no_df) + "; " + merged;
    return row;
  }
  row.statistic = statistic;
  row.p = p;
  row.df = df;
  row.note = merged;
  // Any recorded merge turns the method into its pooled form.
  row.method = merged.empty() ? test : (pooled.exact ? Method::PooledExact : Method::Pooled);
  return row;
}

ReleaseTables release_tables(const HistoryMatrix& his, const Vec& eff) {
  assert(eff.size() == his.rows());
  ReleaseTables out;
  const Index n = his.rows();
  const int K = static_cast<int>(his.cols());
  out.K = K;
  int a = 0;
  // Only histories with a nonzero count decide a. Their largest site value sets the number of
  // sites.
  for (Index i = 0; i < n; ++i) {
    if (eff(i) != 0) {
      a = std::max(a, static_cast<int>(his.row(i).maxCoeff()));
    }
  }
  out.a = a;
  // With fewer than three occasions there is no t in 2..K-1. With a = 0 no site exists, so no
  // table is built.
  if (K < 3 || a == 0) {
    return out;
  }
  // Every (t, s) gets a zero table in advance, so that ReleaseTables::index addresses it directly.
  // Example: K = 5, a = 2 gives 6 tables, the t = 2 ones 3 x 7.
  for (int t = 2; t <= K - 1; ++t) {
    for (int s = 1; s <= a; ++s) {
      out.tables.push_back(Mat::Zero(Index{a} + 1, Index{K - t} * a + 1));
      out.nonempty.push_back(0);
    }
  }

  detail::for_each_release(his, eff, [&](double c, const detail::Release& r) {
    // r.occ is 0-based; occasions 1 and K are never release occasions of these tables.
    const int t = r.occ + 1;  // 1-based occasion
    if (t < 2 || t > K - 1) {
      return;
    }
    if (c < 0 && !r.followed) {
      return;  // removed at this capture: not released
    }
    // Example with a = 2: released at occ 1 (t = 2) and next seen at occ 3 in site 2 gives (3 - 1
    // - 1) * 2 + 1 = 3, the column of d = 2, v = 2. An animal never seen again goes to the last
    // column.
    const Index col = r.followed ? Index{r.next_occ - r.occ - 1} * a + (r.next_site - 1) : Index{K - t} * a;
    const size_t idx = ReleaseTables::index(t, r.site, a);
    // prev_site indexes the row directly, 0 being newly marked. A negative count followed later
    // adds its size.
    out.tables[idx](r.prev_site, col) += std::abs(c);
    out.nonempty[idx] = 1;
  });
  return out;
}

namespace {

// compoWBWA: rows 1..a of the release table without its last column, the K - t blocks
// of a columns added together.
Mat wbwa_table(const Mat& table, int a) {
  // Row block 1..a only, leaving out the newly marked row and the never-seen column. The a-column
  // blocks of every later occasion are summed.
  Mat w = Mat::Zero(a, a);
  const Index blocks = (table.cols() - 1) / a;
  for (Index d = 0; d < blocks; ++d) {
    w += table.block(1, d * a, a, a);
  }
  return w;
}

// compo3GSR: newly versus previously marked, seen again versus never seen again.
Mat sr_table(const Mat& table) {
  const Index last = table.cols() - 1;
  Mat sr(2, 2);
  // Row 0 of the result is newly marked, row 1 marked before; column 0 is seen again, column 1
  // never seen again.
  sr(0, 0) = table.row(0).head(last).sum();
  sr(0, 1) = table(0, last);
  sr(1, 0) = table.bottomRows(table.rows() - 1).leftCols(last).sum();
  sr(1, 1) = table.bottomRows(table.rows() - 1).col(last).sum();
  return sr;
}

// Decides the exact flag of 3G.SR, whose 2 x 2 table is never pooled.
bool some_low_expected(const Mat& T) { return (expvalct(T).array() < k_low_expected).any(); }

// The rows shared by both tests: WBWA with its console lines.
PooledTable pooled_wbwa(const Mat& table, int a, int t, int s, const Console& console) {
  // The pooling console lines come before the component's header line and matrix.
  PooledTable pooled = pool_component(wbwa_table(table, a), console, k_max_pooling_passes, wbwa_labels(a));
  say(console, occasion_line("component testWBWA, occasion: ", t, s));
  show_matrix(console, "compoWBWA", pooled.table);
  return pooled;
}

// Runs fn(t, s, table) for every non-empty batch and empty(t, s) for the others, in the
// order t = 2..K-1, s = 1..a.
template <typename OnBatch, typename OnEmpty>
void for_each_batch(const GroupView& view, OnBatch on_batch, OnEmpty on_empty) {
  assert(view.nc == view.his.cols());
  // The release tables are built once for the whole group, then visited in the fixed (t, s) order
  // that aligns the rows of every result vector.
  const ReleaseTables rt = release_tables(view.his, view.eff);
  for (int t = 2; t <= rt.K - 1; ++t) {
    for (int s = 1; s <= rt.a; ++s) {
      if (rt.has_batch(t, s)) {
        on_batch(t, s, rt.table(t, s), rt.a);
      } else {
        on_empty(t, s);
      }
    }
  }
}

}  // namespace

Test3gResult test3g(const GroupView& view, const Console& console) {
  Test3gResult res;
  for_each_batch(
      view,
      [&](int t, int s, const Mat& table, int a) {
        // All three tables are pooled and printed before any is tested, so the testing console
        // lines of this (t, s) follow every matrix.
        const PooledTable wbwa = pooled_wbwa(table, a, t, s, console);

        PooledTable sr;
        sr.table = sr_table(table);
        sr.exact = some_low_expected(sr.table);
        sr.labels = {{"newly marked", "marked before"}, {"seen again later", "never seen again"}};
        say(console, occasion_line("component test3G SR (transients), occasion: ", t, s));
        show_matrix(console, "compo3GSR", sr.table);

        // 3G.Sm drops the never-seen column, so its labels are built without it.
        const PooledTable sm = pool_component(table.leftCols(table.cols() - 1), console, k_max_pooling_passes,
                                              release_labels(table, t, a, false));
        say(console, occasion_line("component test3G Sm, occasion: ", t, s));
        show_matrix(console, "table", sm.table);

        // Each callback pushes one row to every vector, sm, sr and wbwa in that order, keeping
        // index i of all three on the same (t, s).
        res.sm.push_back(test_component(sm, t, s, console));
        res.sr.push_back(test_component(sr, t, s, console));
        res.wbwa.push_back(test_component(wbwa, t, s, console));
      },
      [&](int t, int s) {
        say(console, "empty batch. So, skipping");
        res.sm.push_back(untested(t, s, k_empty_batch));
        res.sr.push_back(untested(t, s, k_empty_batch));
        res.wbwa.push_back(untested(t, s, k_empty_batch));
      });
  return res;
}

Test3gbisResult test3gbis(const GroupView& view, const Console& console) {
  Test3gbisResult res;
  for_each_batch(
      view,
      [&](int t, int s, const Mat& table, int a) {
        const PooledTable wbwa = pooled_wbwa(table, a, t, s, console);
        // Unlike 3G.Sm, the whole release table is pooled, never-seen column included.
        const PooledTable whole =
            pool_component(table, console, k_max_pooling_passes, release_labels(table, t, a, true));
        say(console, occasion_line("component test3G , occasion: ", t, s));
        show_matrix(console, "table", whole.table);
        res.test3g.push_back(test_component(whole, t, s, console));
        res.wbwa.push_back(test_component(wbwa, t, s, console));
      },
      [&](int t, int s) {
        say(console, "empty batch. So, skipping");
        res.test3g.push_back(untested(t, s, k_empty_batch));
        res.wbwa.push_back(untested(t, s, k_empty_batch));
      });
  return res;
}

}  // namespace tallix::gofms
