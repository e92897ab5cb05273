// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/contingency.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <vector>

#include "gof/exact.hpp"

namespace tallix::gof {

namespace {

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

double sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

double continuity_corrected_p(const Mat& M) {
  const Mat M1 = order22(M);
  const double c1 = M1.col(0).sum();
  const double c2 = M1.col(1).sum();
  const double r1 = M1.row(0).sum();
  const double r2 = M1.row(1).sum();
  const double n1 = M1.sum();
  const double f = (n1 / c1) * (n1 / c2) * (n1 / r1) / r2;
  const double t11 = r1 * c1 / n1;
  const double delta0 = std::abs(M1(0, 0) - t11);
  if (M1(0, 0) <= 2 * t11) {
    // The next attainable deviation below delta0 lies at most 0.5 under it; the 0.001
    // keeps a delta0 on a multiple of 0.5 from counting as above it. A table at its
    // expected value has no smaller deviation: the corrected deviation is 0, not -0.5.
    const double deltac = std::max(std::floor(2 * delta0 - 0.001) / 2, 0.0);
    return pchi2(f * deltac * deltac, 1);
  }
  const double deltac = delta0 - 0.5;
  return pchi2(f * deltac * deltac, 1) / 2;
}

}  // namespace

double pchi2(double x, double df) {
  if (std::isnan(x) || std::isnan(df) || df < 0) {
    return k_nan;
  }
  if (df == 0) {
    return x >= 0 ? 0.0 : 1.0;
  }
  return stats::chi2_upper_tail(x, df);
}

LogOdds logodds(const Mat& M, double c) {
  assert(M.rows() == 2 && M.cols() == 2);
  const Mat P = M.array() + c;
  LogOdds out;
  out.lor = std::log(P(0, 0) * P(1, 1) / P(1, 0) / P(0, 1));
  out.se = std::sqrt(1 / P(0, 0) + 1 / P(0, 1) + 1 / P(1, 0) + 1 / P(1, 1));
  return out;
}

Mat order22(const Mat& M) {
  assert(M.rows() == 2 && M.cols() == 2);
  const Mat T = M.rowwise().sum() * M.colwise().sum();
  // Smallest element in column order, the first one on ties.
  int best = 0;
  const double values[4] = {T(0, 0), T(1, 0), T(0, 1), T(1, 1)};
  for (int k = 1; k < 4; ++k) {
    if (values[k] < values[best]) {
      best = k;
    }
  }
  Mat out = M;
  if (best == 1 || best == 3) {
    out.row(0).swap(out.row(1));
  }
  if (best == 2 || best == 3) {
    out.col(0).swap(out.col(1));
  }
  return out;
}

X222 x222(const Mat& full, double seuil) {
  assert(full.rows() == 2 && full.cols() == 2);
  X222 res;
  res.low = static_cast<double>(full.size());
  if (stats::independence_df(stats::without_empty_margins(full)) == 0) {
    return res;
  }
  res.df = 1;
  const Mat& M = full;  // no row or column was dropped
  const Mat T = stats::expected_values(M);
  const double d11 = M(0, 0) - T(0, 0);

  res.chi2 = stats::pearson(M, T);
  res.g2 = stats::likelihood_ratio(M, T);
  res.p_chi2 = pchi2(res.chi2, 1);
  res.p_g2 = pchi2(res.g2, 1);
  res.z = sign(d11) * std::sqrt(res.chi2);
  const LogOdds lo = logodds(M, 0.5);
  res.lor = lo.lor;
  res.se_lor = lo.se;
  res.low = static_cast<double>(stats::count_below(T, seuil));
  res.p_cochran = continuity_corrected_p(M);

  if (res.low > 0) {
    const double p = exactgn(M).p_value;
    res.exact = true;
    res.p_chi2 = p;
    res.p_g2 = p;
    res.chi2 = std::max(invchi2(p, 1), 0.0);
    res.g2 = std::max(invchi2(p, 1), 0.0);
    res.z = sign(d11) * std::sqrt(res.chi2);
  }
  return res;
}

X2 x2(const Mat& full, double seuil) {
  X2 res;
  res.low = static_cast<double>(full.size());
  const Mat M = stats::without_empty_margins(full);
  res.df = static_cast<int>(stats::independence_df(M));
  if (res.df == 0) {
    return res;
  }
  const Mat T = stats::expected_values(M);
  res.low = static_cast<double>(stats::count_below(T, seuil));
  if (res.low > 0) {
    const double p = exactgn(M).p_value;
    res.p_chi2 = p;
    res.p_g2 = p;
    res.chi2 = invchi2(p, res.df);
    res.g2 = invchi2(p, res.df);
  } else {
    res.chi2 = stats::pearson(M, T);
    res.g2 = std::max(stats::likelihood_ratio(M, T), 0.0);
    res.p_chi2 = pchi2(res.chi2, res.df);
    res.p_g2 = pchi2(res.g2, res.df);
  }
  return res;
}

bool Pooled2k::merged() const {
  for (const auto& [first, last] : spans) {
    if (first != last) {
      return true;
    }
  }
  return false;
}

Pooled2k pool2k_tracked(const Mat& input, double low) {
  const bool transposed = input.rows() > 2;
  Mat M = transposed ? Mat(input.transpose()) : input;
  assert(M.rows() <= 2 && "pool2k needs a 2 x K or K x 2 table");
  Pooled2k out;
  for (Index k = 0; k < M.cols(); ++k) {
    out.spans.emplace_back(k, k);
  }
  if (M.cols() <= 2) {
    out.table = input;
    return out;
  }
  const Vec ML = M.rowwise().sum();
  const double N = ML.sum();
  if (N == 0) {
    out.table = Mat::Zero(2, 2);
    out.spans.clear();
    return out;
  }
  // The merges work on the columns in place: the table's columns are M's columns lo..hi,
  // read backwards while `mirrored`, and the number of columns holding a low expected
  // value is kept up to date, so that each merge costs the same whatever the width (a
  // table of K columns is pooled in O(K), not O(K^2)). The expected values and sums are
  // computed exactly as for the whole table (ML(i) * column sum / N), so the columns
  // merged are the same.
  const auto column_sum = [&M](Index j) { return M.col(j).sum(); };
  const auto is_low = [&](Index j) {
    const double s = column_sum(j);
    for (Index i = 0; i < M.rows(); ++i) {
      if (ML(i) * s / N < low) {
        return 1;
      }
    }
    return 0;
  };
  Index low_columns = 0;
  for (Index j = 0; j < M.cols(); ++j) {
    low_columns += is_low(j);
  }
  Index lo = 0, hi = M.cols() - 1;
  bool mirrored = false;
  const auto at = [&](Index k) { return mirrored ? hi - k : lo + k; };  // column k of the table
  Index c = M.cols();
  while (low_columns > 0 && c != 2) {
    const Index into = at(c - 2), from = at(c - 1);
    low_columns -= is_low(into) + is_low(from);
    M.col(into) += M.col(from);
    low_columns += is_low(into);
    // Neighbouring runs of input columns, so their union is a run too.
    auto& span = out.spans[static_cast<size_t>(into)];
    const auto& gone = out.spans[static_cast<size_t>(from)];
    span = {std::min(span.first, gone.first), std::max(span.second, gone.second)};
    if (mirrored) {
      ++lo;
    } else {
      --hi;
    }
    --c;
    // Mirroring does not change which cells are low.
    if (column_sum(at(0)) < column_sum(at(c - 1))) {
      mirrored = !mirrored;
    }
  }
  // The columns in their input order (what undoing every mirroring gives).
  M = M.middleCols(lo, c).eval();
  out.spans = std::vector<std::pair<Index, Index>>(out.spans.begin() + lo, out.spans.begin() + hi + 1);
  out.table = transposed ? Mat(M.transpose()) : M;
  return out;
}

Mat pool2k(const Mat& input, double low) { return pool2k_tracked(input, low).table; }

}  // namespace tallix::gof
