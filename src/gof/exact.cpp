#include "gof/exact.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace tallix::gof {

ExactContext exact_context(const Mat& X) {
  ExactContext ctx;
  ctx.R = static_cast<int>(X.rows());
  ctx.C = static_cast<int>(X.cols());
  ctx.nr.assign(static_cast<size_t>(ctx.R), 0);
  ctx.nc.assign(static_cast<size_t>(ctx.C), 0);
  for (int j = 0; j < ctx.C; ++j) {
    for (int i = 0; i < ctx.R; ++i) {
      const long long v = std::llround(X(i, j));
      ctx.nr[static_cast<size_t>(i)] += v;
      ctx.nc[static_cast<size_t>(j)] += v;
      ctx.N += v;
    }
  }
  return ctx;
}

Cell ind(const ExactContext& ctx, int k) { return {k % (ctx.R - 1), k / (ctx.R - 1)}; }

Bounds luij(const ExactContext& ctx, std::span<const long long> z, Cell cell) {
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
  const long long left_in_column = ctx.nc[static_cast<size_t>(cell.j)] - sij;
  const long long left_in_row = ctx.nr[static_cast<size_t>(cell.i)] - tij;
  // Minus the total of the rows >= i and the columns >= j.
  const long long rest = sr + sc - ss - ctx.N;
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
    T(R - 1, j) = ctx.nc[static_cast<size_t>(j)] - col;
    others += ctx.nc[static_cast<size_t>(j)];
  }
  for (int i = 0; i < R - 1; ++i) {
    long long row = 0;
    for (int j = 0; j < C - 1; ++j) {
      row += T(i, j);
    }
    T(i, C - 1) = ctx.nr[static_cast<size_t>(i)] - row;
    others += T(i, C - 1);
  }
  T(R - 1, C - 1) = ctx.N - others;
  return T;
}

std::vector<double> log_factorials(long long n_max) {
  std::vector<double> logfact(static_cast<size_t>(n_max) + 1);
  logfact[0] = 0;
  for (long long n = 1; n <= n_max; ++n) {
    logfact[static_cast<size_t>(n)] = logfact[static_cast<size_t>(n - 1)] + std::log(static_cast<double>(n));
  }
  return logfact;
}

double log_margins(const ExactContext& ctx, const std::vector<double>& logfact) {
  double rows = 0;
  for (long long v : ctx.nr) {
    rows += logfact[static_cast<size_t>(v)];
  }
  double cols = 0;
  for (long long v : ctx.nc) {
    cols += logfact[static_cast<size_t>(v)];
  }
  return (rows + cols) - logfact[static_cast<size_t>(ctx.N)];
}

double table_probability(const CountTable& T, const std::vector<double>& logfact, double log_margins) {
  double total = 0;
  for (Index j = 0; j < T.cols(); ++j) {
    double col = 0;
    for (Index i = 0; i < T.rows(); ++i) {
      col += logfact[static_cast<size_t>(T(i, j))];
    }
    total += col;
  }
  return std::exp(log_margins - total);
}

ExactTest exactgn(const Mat& X) {
  const ExactContext ctx = exact_context(X);
  assert(ctx.R >= 2 && ctx.C >= 2);
  const std::vector<double> logfact = log_factorials(ctx.N);
  const double cst = log_margins(ctx, logfact);
  CountTable observed(ctx.R, ctx.C);
  for (int j = 0; j < ctx.C; ++j) {
    for (int i = 0; i < ctx.R; ++i) {
      observed(i, j) = std::llround(X(i, j));
    }
  }
  const double fisher_x = table_probability(observed, logfact, cst);

  const int mf = ctx.free_cells();
  std::vector<long long> z(static_cast<size_t>(mf), 0);
  for (int k = 0; k < mf; ++k) {
    z[static_cast<size_t>(k)] = luij(ctx, z, ind(ctx, k)).lower;
  }

  ExactTest out;
  int k = mf - 1;
  z[static_cast<size_t>(k)] -= 1;  // the first pass below restores it
  while (k >= 0) {
    const size_t kk = static_cast<size_t>(k);
    z[kk] += 1;
    if (z[kk] <= luij(ctx, z, ind(ctx, k)).upper) {
      for (int later = k + 1; later < mf; ++later) {
        z[static_cast<size_t>(later)] = luij(ctx, z, ind(ctx, later)).lower;
      }
      k = mf - 1;
      const double f = table_probability(complete(ctx, z), logfact, cst);
      ++out.tables;
      if (f <= fisher_x) {
        out.p_value += f;
      }
    } else {
      --k;
    }
  }
  return out;
}

}  // namespace tallix::gof
