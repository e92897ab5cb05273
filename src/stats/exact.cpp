// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/exact.hpp"

#include <algorithm>
#include <boost/math/special_functions/gamma.hpp>
#include <cassert>
#include <cmath>

#include "common/stop.hpp"

namespace tallix::stats {

// Each entry goes through std::llround, so 2.6 becomes 3 and 2.5 also becomes 3, because halves
// round away from zero.
CountTable count_table(const Mat& X) {
  CountTable T(X.rows(), X.cols());
  for (Index j = 0; j < X.cols(); ++j) {
    for (Index i = 0; i < X.rows(); ++i) {
      T(i, j) = std::llround(X(i, j));
    }
  }
  return T;
}

ExactContext exact_context(const CountTable& X) {
  ExactContext ctx;
  ctx.R = static_cast<int>(X.rows());
  ctx.C = static_cast<int>(X.cols());
  ctx.nr.assign(static_cast<size_t>(ctx.R), 0);
  ctx.nc.assign(static_cast<size_t>(ctx.C), 0);
  // A single pass adds each cell to its row total, its column total and N. N starts at 0 from the
  // struct's initializer.
  for (int j = 0; j < ctx.C; ++j) {
    for (int i = 0; i < ctx.R; ++i) {
      const long long v = X(i, j);
      ctx.nr[static_cast<size_t>(i)] += v;
      ctx.nc[static_cast<size_t>(j)] += v;
      ctx.N += v;
    }
  }
  return ctx;
}

// R - 1 is the divisor, so R must be at least 2. For example, with R = 3 there are 2 free rows,
// and k = 3 gives (3 % 2, 3 / 2) = (1, 1): the second free cell of the second column.
Cell free_cell(const ExactContext& ctx, int k) { return {k % (ctx.R - 1), k / (ctx.R - 1)}; }

Bounds cell_bounds(const ExactContext& ctx, std::span<const long long> z, Cell cell) {
  const int rows = ctx.R - 1;
  auto Y = [&](int i, int j) { return z[static_cast<size_t>(i + rows * j)]; };
  long long sij = 0;
  long long sr = 0;
  for (int i = 0; i < cell.i; ++i) {
    sij += Y(i, cell.j);
    sr += ctx.nr[static_cast<size_t>(i)];
  }
  long long tij = 0;
  long long sc = 0;
  for (int j = 0; j < cell.j; ++j) {
    tij += Y(cell.i, j);
    sc += ctx.nc[static_cast<size_t>(j)];
  }
  long long ss = 0;
  for (int j = 0; j < cell.j; ++j) {
    for (int i = 0; i < cell.i; ++i) {
      ss += Y(i, j);
    }
  }
  // This is what column j still needs in rows i and below.
  const long long left_in_column = ctx.nc[static_cast<size_t>(cell.j)] - sij;
  // This is what row i still needs in columns j and after.
  const long long left_in_row = ctx.nr[static_cast<size_t>(cell.i)] - tij;
  // Minus the total of the rows >= i and the columns >= j.
  const long long rest = sr + sc - ss - ctx.N;
  // The upper bound lets neither the rest of the column nor the rest of the row go negative. The
  // lower bound keeps the block below and right of the cell non-negative, and that block holds N -
  // sr - sc + ss - x - (left_in_column - x) - (left_in_row - x). Example: nr = (3,2), nc = (4,1),
  // N = 5, cell (0,0) gives left_in_column 4, left_in_row 3 and rest -5, so x ranges over 2..3.
  return {std::max(0LL, left_in_column + left_in_row + rest), std::min(left_in_column, left_in_row)};
}

CountTable complete(const ExactContext& ctx, std::span<const long long> z) {
  const int R = ctx.R;
  const int C = ctx.C;
  CountTable T(R, C);
  long long others = 0;
  for (int j = 0; j < C - 1; ++j) {
    long long col = 0;
    for (int i = 0; i < R - 1; ++i) {
      T(i, j) = z[static_cast<size_t>(i + (R - 1) * j)];
      col += T(i, j);
    }
    // The last row of column j takes whatever the column total leaves. others gets the whole
    // column total, and that already includes this last-row entry.
    T(R - 1, j) = ctx.nc[static_cast<size_t>(j)] - col;
    others += ctx.nc[static_cast<size_t>(j)];
  }
  for (int i = 0; i < R - 1; ++i) {
    long long row = 0;
    for (int j = 0; j < C - 1; ++j) {
      row += T(i, j);
    }
    T(i, C - 1) = ctx.nr[static_cast<size_t>(i)] - row;
    // Each last-column entry comes from its row total and is added to others. After this loop,
    // others is every cell except the corner.
    others += T(i, C - 1);
  }
  // Example with nr = (3,2), nc = (4,1) and z = {2}: T(1,0) = 2, others = 4, T(0,1) = 1, others =
  // 5, so the corner is 5 - 5 = 0.
  T(R - 1, C - 1) = ctx.N - others;
  return T;
}

LogFactorial::LogFactorial(long long n_max) {
  // Above the limit the table stays empty, and operator() then uses lgamma for every n. A negative
  // n_max gives a table of one entry, log 0! = 0.
  if (n_max > k_log_factorial_table) {
    return;
  }
  m_table.resize(static_cast<size_t>(std::max(n_max, 0LL)) + 1);
  m_table[0] = 0;
  for (size_t n = 1; n < m_table.size(); ++n) {
    m_table[n] = m_table[n - 1] + std::log(static_cast<double>(n));
  }
}

double LogFactorial::operator()(long long n) const {
  if (!m_table.empty()) {
    // When the table is in use, n must lie in 0..n_max.
    return m_table[static_cast<size_t>(n)];
  }
  return boost::math::lgamma(static_cast<double>(n) + 1);
}

double log_margins(const ExactContext& ctx, const LogFactorial& logfact) {
  double rows = 0;
  for (long long v : ctx.nr) {
    rows += logfact(v);
  }
  double cols = 0;
  for (long long v : ctx.nc) {
    cols += logfact(v);
  }
  return (rows + cols) - logfact(ctx.N);
}

double table_probability(const CountTable& T, const LogFactorial& logfact, double log_margins) {
  double total = 0;
  for (Index j = 0; j < T.cols(); ++j) {
    double col = 0;
    for (Index i = 0; i < T.rows(); ++i) {
      col += logfact(T(i, j));
    }
    total += col;
  }
  return std::exp(log_margins - total);
}

ExactEnumeration exact_independence(const CountTable& X, std::int64_t max_tables) {
  const ExactContext ctx = exact_context(X);
  assert(ctx.R >= 2 && ctx.C >= 2);
  // logfact is sized by N, because no cell or margin can exceed the grand total.
  const LogFactorial logfact(ctx.N);
  const double cst = log_margins(ctx, logfact);
  const double fisher_x = table_probability(X, logfact, cst);

  const int mf = ctx.free_cells();
  std::vector<long long> z(static_cast<size_t>(mf), 0);
  // Each free cell starts at its lower bound given the cells before it. This yields the
  // lexicographically smallest table, which is also the first one counted.
  for (int k = 0; k < mf; ++k) {
    z[static_cast<size_t>(k)] = cell_bounds(ctx, z, free_cell(ctx, k)).lower;
  }

  // Odometer over the free cells, the last one turning fastest; z(k) is raised first,
  // so the last cell starts one below its lower bound to produce the first table.
  ExactEnumeration out;
  // mf is at least 1 because R and C are at least 2, so k starts at a valid index.
  int k = mf - 1;
  z[static_cast<size_t>(k)] -= 1;
  while (k >= 0) {
    const size_t kk = static_cast<size_t>(k);
    z[kk] += 1;
    // Within its bound, the cell keeps its new value and every later cell is reset to its lower
    // bound, which makes one new table. Past the bound, the cell carries back to k - 1. When the
    // first cell overflows, k reaches -1 and the enumeration ends.
    if (z[kk] <= cell_bounds(ctx, z, free_cell(ctx, k)).upper) {
      for (int later = k + 1; later < mf; ++later) {
        z[static_cast<size_t>(later)] = cell_bounds(ctx, z, free_cell(ctx, later)).lower;
      }
      k = mf - 1;
      // The check comes before counting. It therefore returns only when a further table exists;
      // with max_tables = 0 it returns at the first table.
      if (out.tables == max_tables) {
        return {0, out.tables, false};
      }
      ++out.tables;
      // A stop request is checked once every 4096 tables.
      if ((out.tables & 4095) == 0) { throw_if_stop_requested(); }
      const double f = table_probability(complete(ctx, z), logfact, cst);
      // A table counts when its probability is at most the observed one times the tie tolerance.
      // The observed table itself always passes this test.
      if (f <= fisher_x * k_tie_tolerance) {
        out.p_value += f;
      }
    } else {
      --k;
    }
  }
  // When (nearly) every table counts, the rounded probabilities can add up to a few ulps
  // above 1; a p-value is at most 1.
  out.p_value = std::min(out.p_value, 1.0);
  return out;
}

}  // namespace tallix::stats
