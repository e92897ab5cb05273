// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/table_ops.hpp"

#include <cmath>

namespace tallix::gofms::detail {

// Scans column by column and replaces the best cell only on a strictly smaller value, so the first
// cell in that order wins ties. With E empty or all NaN, the default cell (0, 0) is returned.
Cell smallest_cell(const Mat& E) {
  Cell best;
  bool found = false;
  for (Index j = 0; j < E.cols(); ++j) {
    for (Index i = 0; i < E.rows(); ++i) {
      const double v = E(i, j);
      if (!std::isnan(v) && (!found || v < E(best.row, best.col))) {
        best = {i, j};
        found = true;
      }
    }
  }
  return best;
}

// w must lie in [0, cols). The w columns before it and the cols - 1 - w after it are copied around
// it.
Mat without_col(const Mat& M, Index w) {
  Mat out(M.rows(), M.cols() - 1);
  out.leftCols(w) = M.leftCols(w);
  out.rightCols(M.cols() - 1 - w) = M.rightCols(M.cols() - 1 - w);
  return out;
}

Mat without_row(const Mat& M, Index w) {
  Mat out(M.rows() - 1, M.cols());
  out.topRows(w) = M.topRows(w);
  out.bottomRows(M.rows() - 1 - w) = M.bottomRows(M.rows() - 1 - w);
  return out;
}

// The kept entry and the last keep_last entries are raised above every total, and minCoeff then
// picks the smallest of the rest. Example: totals {5, 2, 7, 1}, keep 1, keep_last 1 give t = {5,
// 8, 7, 8}, so entry 0.
Index smallest_other(const Vec& totals, Index keep, Index keep_last) {
  Vec t = totals;
  const double above = t.maxCoeff() + 1;
  t(keep) = above;
  t.tail(keep_last).setConstant(above);
  Index w = 0;
  t.minCoeff(&w);
  return w;
}

}  // namespace tallix::gofms::detail
