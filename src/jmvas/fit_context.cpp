// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/fit_context.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "common/stats.hpp"
#include "gof/marray.hpp"
#include "stats/logprot.hpp"

namespace tallix::jmvas {

using stats::logprot;

namespace {

// Clipping bounds of the inverse links: beyond them exp() would make a probability of
// exactly 0 or 1 (or overflow), which the deviance could not take the log of.
double multinomial_bound(int s) { return std::log((1.0 - s * k_eps) / k_eps); }
// This is log(2^52 - 1). At x = +bound, e / (1 + e) is 1 - 2^-52, still below 1 in a double; at
// -bound it is about 2^-52, still above 0.
const double k_inverse_logit_bound = std::log(4503599627370495.0);

double inverse_logit_one(double x) {
  const double e = std::exp(std::clamp(x, -k_inverse_logit_bound, k_inverse_logit_bound));
  return e / (1.0 + e);
}

}  // namespace

// With ns = 2 and nc = 4: intervals 3 and ncapture 2 * 3 = 6. nphi is 2 * 6 = 12 = s^2 T, because
// it is taken before JMV multiplies ncapture by s. Then JMV has ncapture 12, npar 24 and nfix 4,
// while AS has npar 18 and nfix 2.
ModelCounts model_counts(int ns, int nc, Model model) {
  ModelCounts c;
  const Index s = ns;
  c.intervals = Index{nc} - 1;
  c.ncapture = s * c.intervals;
  c.nphi = s * c.ncapture;
  if (model == Model::JMV) {
    c.ncapture *= s;
  }
  c.npar = c.nphi + c.ncapture;
  c.nfix = model == Model::JMV ? s * s : s;
  return c;
}

MArray packed_marray(const HistoryMatrix& X, const Vec& eff, int s, const ConsoleFn& console) {
  assert(eff.size() == X.rows() && X.cols() >= 2 && s >= 0);
  const Index K = X.cols();
  const Index T = K - 1;
  const Index C = packed_cells(T);
  const Index s2 = Index{s} * s;
  MArray out;
  out.R = Mat::Zero(s, T);
  out.m = Vec::Zero(s2 * C);
  // The program's m-array of this one group, packed as the fit reads it.
  const data::MArray full = gof::marraymsite(X, CountMatrix(eff.cast<Count>()));
  // Only sites present in both the requested count and the program's m-array are copied; any
  // further rows and columns stay zero.
  const int sites = std::min(s, full.s);
  for (int t = 0; t < T; ++t) {
    for (int a = 0; a < sites; ++a) {
      out.R(a, t) = full.r_at(a, t, 0);
      for (int j = t; j < T; ++j) {
        for (int b = 0; b < sites; ++b) {
          // Cell (a, b) of packed cell c sits at a + s b + s^2 c. With s = 2 and c = 1, cell (1,
          // 0) is entry 1 + 0 + 4 = 5.
          out.m(a + s * b + s2 * packed_cell(T, t, j)) = full.m_at(a, b, t, j, 0);
        }
      }
    }
  }
  out.never = Vec::Zero(Index{s} * T);
  for (Index t = 0; t < T; ++t) {
    for (Index a = 0; a < s; ++a) {
      double seen = 0;
      // Row t's packed cells are contiguous. With T = 3, row 0 is cells 0..2, row 1 is cells 3..4
      // and row 2 is cell 5, so the sum covers every later first recapture of release (a, t) at
      // any site b.
      for (Index c = packed_cell(T, t, t); c <= packed_cell(T, t, T - 1); ++c) {
        for (Index b = 0; b < s; ++b) {
          seen += out.m(a + s * b + s2 * c);
        }
      }
      out.never(a + s * t) = out.R(a, t) - seen;
    }
  }
  // Row bounds: cells to the right of last_column[i] in row i hold no count, so the deviance
  // can skip their products.
  out.first_row.assign(static_cast<size_t>(T), 0);
  out.last_column.assign(static_cast<size_t>(T), 0);
  out.first_row[0] = -1;
  for (Index j = 1; j < T; ++j) {
    Index i = 0;
    // isZero(0) tests for exact zeros over all s^2 entries of cell (i, j). If no earlier row holds
    // a count, i stops at j.
    while (i < j && out.m.segment(s2 * packed_cell(T, i, j), s2).isZero(0)) {
      ++i;
    }
    out.first_row[static_cast<size_t>(j)] = static_cast<int>(i);
  }
  for (Index j = 0; j < T; ++j) {
    int last = 0;
    for (Index jp = 0; jp < T; ++jp) {
      // first_row[0] = -1 fits every row, so last is at least 0. With T = 3 and first_row {-1, 1,
      // 0}, row 0 gets last column 2, because column 1 starts at row 1.
      if (out.first_row[static_cast<size_t>(jp)] <= j) {
        last = static_cast<int>(jp);
      }
    }
    out.last_column[static_cast<size_t>(j)] = last;
  }
  if (console) {
    // Shown the way an unnamed text result is displayed.
    console("ans =");
    console("");
    console("Calcul des m-array effectue");
    console("");
  }
  return out;
}

FitContext make_fit_context(const gofms::GroupView& data, Model model, const ConsoleFn& console) {
  assert(data.ns >= 0 && data.nc >= 2 && data.his.cols() == data.nc);
  FitContext ctx;
  ctx.ns = data.ns;
  ctx.nc = data.nc;
  ctx.model = model;
  ctx.counts = model_counts(data.ns, data.nc, model);
  ctx.data = packed_marray(data.his, data.eff, data.ns, console);
  // Lists the positions of non-zero counts and never-seen totals, so the deviance and gradient
  // passes visit only those positions.
  for (Index k = 0; k < ctx.data.m.size(); ++k) {
    if (ctx.data.m(k) != 0) {
      ctx.counted_cells.push_back(k);
    }
  }
  for (Index k = 0; k < ctx.data.never.size(); ++k) {
    if (ctx.data.never(k) != 0) {
      ctx.counted_never.push_back(k);
    }
  }
  return ctx;
}

Mat inverse_logit(const Mat& P) {
  return P.unaryExpr([](double x) { return inverse_logit_one(x); });
}

// The bound depends on the number of rows s. Each column is then divided by 1 plus its sum, which
// leaves a share for death. With s = 2 and a column (0, 0), both exponentials are 1, d = 1/3, and
// each site gets 1/3, with 1/3 left for death.
Mat generalised_inverse_logit(const Mat& V) {
  const double bound = multinomial_bound(static_cast<int>(V.rows()));
  Mat E = V.unaryExpr([bound](double x) { return std::exp(std::clamp(x, -bound, bound)); });
  for (Index c = 0; c < E.cols(); ++c) {
    const double d = 1.0 / (1.0 + E.col(c).sum());
    E.col(c) *= d;
  }
  return E;
}

// With b = (0.2, 0.3), rest = log 0.5 and the result is (log 0.4, log 0.6). Through the inverse
// link, e = (0.4, 0.6), d = 1 / 2, and b comes back.
Vec generalised_logit(const Vec& b) {
  const double rest = logprot(1.0 - b.sum());
  return b.unaryExpr([rest](double v) { return logprot(v) - rest; });
}

Mat logit(const Mat& q) {
  return q.unaryExpr([](double v) { return logprot(v) - logprot(1.0 - v); });
}

void biological_vector_into(const FitContext& ctx, const double* b, double* B) {
  const int s = ctx.ns;
  const int T = ctx.T();
  const int nfree = ctx.nfree();
  const double bound = multinomial_bound(s);
  // For each departure site r and interval t, the s values at base + s u are turned into
  // probabilities the way generalised_inverse_logit turns one column, with the same clipping
  // bound.
  for (int t = 0; t < T; ++t) {
    for (int r = 0; r < s; ++r) {
      const int base = r + s * s * t;
      double total = 0;
      for (int u = 0; u < s; ++u) {
        const double e = std::exp(std::clamp(b[base + s * u], -bound, bound));
        B[base + s * u] = e;
        total += e;
      }
      const double d = 1.0 / (1.0 + total);
      for (int u = 0; u < s; ++u) {
        B[base + s * u] *= d;
      }
    }
  }
  // Free capture entries use the scalar inverse logit. The trailing nfix entries, from nfree up to
  // npar, are set to exactly 1 and read nothing from b, which holds only nfree values.
  for (int k = ctx.counts.nphi; k < nfree; ++k) {
    B[k] = inverse_logit_one(b[k]);
  }
  for (int k = nfree; k < ctx.counts.npar; ++k) {
    B[k] = 1.0;
  }
}

Vec biological_vector(const FitContext& ctx, const Vec& b) {
  assert(b.size() == ctx.nfree());
  Vec B(ctx.counts.npar);
  biological_vector_into(ctx, b.data(), B.data());
  return B;
}

Vec link_vector(const FitContext& ctx, const Vec& B) {
  assert(B.size() == ctx.counts.npar);
  const int s = ctx.ns;
  Vec out(B.size());
  Vec row(s);
  for (int t = 0; t < ctx.T(); ++t) {
    for (int r = 0; r < s; ++r) {
      for (int u = 0; u < s; ++u) {
        // Gathers phi(r, u, t) for u = 0..s-1, the stride-s entries of one departure site and
        // interval, as biological_vector_into lays them out.
        row(u) = B(r + s * u + s * s * t);
      }
      const Vec link = generalised_logit(row);
      for (int u = 0; u < s; ++u) {
        out(r + s * u + s * s * t) = link(u);
      }
    }
  }
  // Every capture entry goes through logit, the fixed ones included; logprot keeps the logit of 1
  // finite.
  out.tail(ctx.counts.ncapture) = logit(B.tail(ctx.counts.ncapture));
  return out;
}

}  // namespace tallix::jmvas
