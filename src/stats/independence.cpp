// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/independence.hpp"

#include <cassert>
#include <cmath>
#include <vector>

#include "stats/logprot.hpp"

namespace tallix::stats {

namespace {

// Indices of the entries of totals that are > 0.
std::vector<Index> positive(const Vec& totals) {
  // Indices are collected in increasing order, so the kept rows and columns keep their order.
  std::vector<Index> kept;
  for (Index k = 0; k < totals.size(); ++k) {
    if (totals(k) > 0) {
      kept.push_back(k);
    }
  }
  return kept;
}

}  // namespace

Mat without_empty_margins(const Mat& M) {
  const std::vector<Index> rows = positive(M.rowwise().sum());
  const std::vector<Index> cols = positive(M.colwise().sum().transpose());
  // When every total is 0 the result is 0 x 0, and independence_df maps that to 0 degrees of
  // freedom.
  Mat out(static_cast<Index>(rows.size()), static_cast<Index>(cols.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < cols.size(); ++j) {
      out(static_cast<Index>(i), static_cast<Index>(j)) = M(rows[i], cols[j]);
    }
  }
  return out;
}

Index independence_df(const Mat& kept) {
  if (kept.rows() == 0 || kept.cols() == 0) {
    return 0;
  }
  return (kept.rows() - 1) * (kept.cols() - 1);
}

Mat expected_values(const Mat& M) {
  const Vec rows = M.rowwise().sum();
  const RowVec cols = M.colwise().sum();
  // The result is the outer product of the row and column totals divided by N. Example: totals
  // (3,2) and (4,1) with N = 5 give E(0,0) = 12/5 = 2.4.
  return rows * cols / M.sum();
}

Index count_below(const Mat& E, double threshold) { return (E.array() < threshold).count(); }

double pearson(const Mat& M, const Mat& E) {
  assert(M.rows() == E.rows() && M.cols() == E.cols());
  double total = 0;
  for (Index j = 0; j < M.cols(); ++j) {
    double col = 0;
    for (Index i = 0; i < M.rows(); ++i) {
      const double d = M(i, j) - E(i, j);
      col += d * d / E(i, j);
    }
    total += col;
  }
  return total;
}

double likelihood_ratio(const Mat& M, const Mat& E) {
  assert(M.rows() == E.rows() && M.cols() == E.cols());
  double total = 0;
  for (Index j = 0; j < M.cols(); ++j) {
    double col = 0;
    for (Index i = 0; i < M.rows(); ++i) {
      // Through logprot, a zero count contributes 0 * log(eps) = 0 rather than a NaN from 0 * log
      // 0.
      col += M(i, j) * logprot(M(i, j) / E(i, j));
    }
    total += col;
  }
  return 2 * total;
}

double power_divergence(double lambda, const Vec& observed, const Vec& expected) {
  assert(observed.size() == expected.size());
  // The skip rule is decided once for the whole vector, not cell by cell.
  const bool zero_obs = (observed.array() == 0).any();
  const bool zero_exp = (expected.array() == 0).any();
  double sum = 0;
  for (Index i = 0; i < observed.size(); ++i) {
    const double O = observed(i);
    const double E = expected(i);
    // Example: O = (0,3), E = (1,2) skips the first cell. O = (1,3), E = (0,4) skips the cell with
    // E = 0, since no observed value is 0.
    if ((zero_obs && O == 0) || (!zero_obs && zero_exp && E == 0)) {
      continue;
    }
    // An exactly zero lambda selects the logarithmic form; any other value uses the power form.
    sum += lambda == 0 ? O * std::log(O / E) : O * (std::pow(O / E, lambda) - 1);
  }
  return lambda == 0 ? 2 * sum : 2 / (lambda * (lambda + 1)) * sum;
}

}  // namespace tallix::stats
