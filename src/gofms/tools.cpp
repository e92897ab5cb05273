// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/tools.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>

#include "stats/independence.hpp"

namespace tallix::gofms {

// Wraps the statistics toolkit for the multistate tests: chi2 runs a Pearson test of independence
// on the table without its empty rows and columns, expvalct gives expected values except for an
// all-zero table, and group_data_g stable-sorts histories by chosen columns and then collapses
// each run of identical neighbours into signed count rows.
ChiResult chi2(const Mat& M) {
  const Mat kept = stats::without_empty_margins(M);
  ChiResult res;
  const double df = static_cast<double>(stats::independence_df(kept));
  // Fewer than two kept rows or columns give df 0; the result then stays all zero instead of
  // carrying the NaN that khisquare gives for df 0.
  if (df == 0) {
    return res;
  }
  res.statistic = stats::pearson(kept, stats::expected_values(kept));
  res.p_value = khisquare(res.statistic, df);
  res.df = df;
  return res;
}

Mat expvalct(const Mat& M) {
  // An all-zero table has a zero grand total; it is returned as is, so every cell stays 0 and
  // counts as low for pooling.
  if (M.sum() == 0) {
    return M;
  }
  return stats::expected_values(M);
}

GroupedHistories group_data_g(const HistoryMatrix& X, const Vec& effX, const std::vector<int>& s) {
  assert(effX.size() == X.rows());
  const Index n = X.rows();
  const Index K = X.cols();
  std::vector<Index> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), Index{0});
  std::stable_sort(order.begin(), order.end(), [&](Index a, Index b) {
    for (int col : s) {
      if (X(a, col) != X(b, col)) {
        return X(a, col) < X(b, col);
      }
    }
    // Full ties compare as not less, so stable_sort keeps the input order of rows equal on every
    // column of s.
    return false;
  });
  std::vector<Index> src;
  std::vector<double> cnt;
  size_t i = 0;
  while (i < order.size()) {
    size_t j = i + 1;
    // Only neighbours in sorted order are compared, so identical histories split by a row that
    // differs outside s form separate runs.
    while (j < order.size() && same_history(X, order[i], order[j])) {
      ++j;
    }
    double pos = 0;
    double neg = 0;
    for (size_t r = i; r < j; ++r) {
      const double c = effX(order[r]);
      if (c > 0) {
        pos += c;
      } else if (c < 0) {
        neg += c;
      }
    }
    // Signs are kept apart: counts 3, -1 and 2 on one history give a row of 5 and then a row of
    // -1; a side that sums to 0 adds no row.
    if (pos != 0) {
      src.push_back(order[i]);
      cnt.push_back(pos);
    }
    if (neg != 0) {
      src.push_back(order[i]);
      cnt.push_back(neg);
    }
    i = j;
  }
  GroupedHistories out;
  out.Y.resize(static_cast<Index>(src.size()), K);
  out.effY.resize(static_cast<Index>(src.size()));
  for (size_t r = 0; r < src.size(); ++r) {
    out.Y.row(static_cast<Index>(r)) = X.row(src[r]);
    out.effY(static_cast<Index>(r)) = cnt[r];
  }
  return out;
}

}  // namespace tallix::gofms
