// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/likelihood.hpp"

#include <cassert>
#include <cmath>

#include "common/stats.hpp"
#include "common/stop.hpp"

namespace tallix::jmvas {

namespace {

// Capture term of interval t at (r, u): p(u, t) for AS, p(r, u, t) for JMV.
inline double capture(const FitContext& ctx, const double* B, int r, int u, int t) {
  const int s = ctx.ns;
  const int nphi = ctx.counts.nphi;
  return ctx.model == Model::JMV ? B[nphi + r + s * u + s * s * t] : B[nphi + u + s * t];
}

}  // namespace

// The later cells of row i are one product (Phi_i - lambda(i, i)) * [lambda(i+1, i+1) ...],
// because the cells of a row lie side by side as one s x s*n column-major block.
void cell_probabilities(const FitContext& ctx, const double* B, Cells cells, double* lam, double* A) {
  const int s = ctx.ns;
  const int T = ctx.T();
  const int s2 = s * s;
  for (int t = 0; t < T; ++t) {
    double* d = lam + s2 * packed_cell(T, t, t);
    const double* phi = B + s2 * t;
    for (int u = 0; u < s; ++u) {
      for (int r = 0; r < s; ++r) {
        d[r + s * u] = phi[r + s * u] * capture(ctx, B, r, u, t);
      }
    }
  }
  for (int i = T - 2; i >= 0; --i) {
    const int last = cells == Cells::UpToRowBound ? ctx.data.last_column[static_cast<size_t>(i)] : T - 1;
    const int ncol = s * (last - i);
    if (ncol <= 0) {
      continue;
    }
    const double* phi = B + s2 * i;
    const double* diag = lam + s2 * packed_cell(T, i, i);
    for (int k = 0; k < s2; ++k) {
      A[k] = phi[k] - diag[k];
    }
    const double* src = lam + s2 * packed_cell(T, i + 1, i + 1);
    double* dst = lam + s2 * packed_cell(T, i, i + 1);
    for (int c = 0; c < ncol; ++c) {
      const double* sc = src + s * c;
      double* dc = dst + s * c;
      for (int r = 0; r < s; ++r) {
        double acc = 0;
        for (int k = 0; k < s; ++k) {
          acc += A[r + s * k] * sc[k];
        }
        dc[r] = acc;
      }
    }
  }
}

void never_seen_probabilities(const FitContext& ctx, const double* B, double* chi) {
  const int s = ctx.ns;
  const int T = ctx.T();
  const int s2 = s * s;
  for (int t = T - 1; t >= 0; --t) {
    const double* phi = B + s2 * t;
    const double* next = t + 1 < T ? chi + s * (t + 1) : nullptr;
    for (int r = 0; r < s; ++r) {
      double alive = 0;
      double unseen = 0;
      for (int u = 0; u < s; ++u) {
        const double f = phi[r + s * u];
        alive += f;
        unseen += f * (1.0 - capture(ctx, B, r, u, t)) * (next ? next[u] : 1.0);
      }
      chi[r + s * t] = (1.0 - alive) + unseen;
    }
  }
}

double deviance_at(const FitContext& ctx, const Vec& b) { return DevianceEvaluator(ctx).deviance(b); }

DevianceEvaluator::DevianceEvaluator(const FitContext& ctx)
    : m_ctx(ctx),
      m_B(ctx.counts.npar),
      m_lambda(ctx.ns * ctx.ns * ctx.ncell()),
      m_chi(ctx.ns * ctx.T()),
      m_adj(ctx.ns * ctx.ns * ctx.ncell()),
      m_adj_B(ctx.counts.npar),
      m_work(ctx.ns, ctx.ns),
      m_work2(ctx.ns, ctx.ns) {}

double DevianceEvaluator::deviance_from_probabilities() const {
  double from_never = 0;
  for (Index k : m_ctx.counted_never) {
    if (m_chi(k) <= k_eps) {
      return k_impossible_deviance;
    }
    from_never += m_ctx.data.never(k) * std::log(m_chi(k));
  }
  double from_cells = 0;
  for (Index k : m_ctx.counted_cells) {
    if (m_lambda(k) <= k_eps) {
      return k_impossible_deviance;
    }
    from_cells += m_ctx.data.m(k) * std::log(m_lambda(k));
  }
  return -2.0 * (from_never + from_cells);
}

double DevianceEvaluator::deviance(const Vec& b) {
  assert(b.size() == m_ctx.nfree());
  biological_vector_into(m_ctx, b.data(), m_B.data());
  cell_probabilities(m_ctx, m_B.data(), Cells::UpToRowBound, m_lambda.data(), m_work.data());
  never_seen_probabilities(m_ctx, m_B.data(), m_chi.data());
  return deviance_from_probabilities();
}

namespace {

// Adds w to the adjoint of every cell of release row (r, i), all arrival sites and all
// later occasions: the derivative of chi(r, i) = 1 - (row sum of lambda).
void add_to_release_row(const FitContext& ctx, int r, int i, double w, double* adj) {
  const int s = ctx.ns;
  const int T = ctx.T();
  for (Index c = packed_cell(T, i, i); c <= packed_cell(T, i, T - 1); ++c) {
    double* cell = adj + s * s * c;
    for (int u = 0; u < s; ++u) {
      cell[r + s * u] += w;
    }
  }
}

}  // namespace

double DevianceEvaluator::deviance_and_gradient(const Vec& b, Vec& gradient) {
  assert(b.size() == m_ctx.nfree());
  const int s = m_ctx.ns;
  biological_vector_into(m_ctx, b.data(), m_B.data());
  cell_probabilities(m_ctx, m_B.data(), Cells::All, m_lambda.data(), m_work.data());
  never_seen_probabilities(m_ctx, m_B.data(), m_chi.data());
  const double dev = deviance_from_probabilities();

  // From here on lambda holds its entries <= eps as 0, as the derivative recursion uses it.
  for (Index k = 0; k < m_lambda.size(); ++k) {
    if (m_lambda(k) <= k_eps) {
      m_lambda(k) = 0;
    }
  }
  bool impossible_cells = false;
  bool impossible_never = false;
  m_adj.setZero();
  for (Index k : m_ctx.counted_cells) {
    if (m_lambda(k) > k_eps) {
      m_adj(k) = m_ctx.data.m(k) / m_lambda(k);
    } else {
      impossible_cells = true;
    }
  }
  for (Index k : m_ctx.counted_never) {
    if (m_chi(k) > k_eps) {
      add_to_release_row(m_ctx, static_cast<int>(k % s), static_cast<int>(k / s), -m_ctx.data.never(k) / m_chi(k),
                         m_adj.data());
    } else {
      impossible_never = true;
    }
  }
  pull_back(gradient);
  gradient *= -2.0;

  if (impossible_cells || impossible_never) {
    m_flag_a = Vec::Zero(m_ctx.nfree());
    m_flag_c = Vec::Zero(m_ctx.nfree());
    if (impossible_never) {
      m_adj.setZero();
      for (Index k : m_ctx.counted_never) {
        if (m_chi(k) <= k_eps) {
          add_to_release_row(m_ctx, static_cast<int>(k % s), static_cast<int>(k / s), -m_ctx.data.never(k),
                             m_adj.data());
        }
      }
      pull_back(m_flag_a);
    }
    if (impossible_cells) {
      m_adj.setZero();
      for (Index k : m_ctx.counted_cells) {
        if (m_lambda(k) <= k_eps) {
          m_adj(k) = m_ctx.data.m(k);
        }
      }
      pull_back(m_flag_c);
    }
    for (Index q = 0; q < gradient.size(); ++q) {
      if (m_flag_a(q) != 0 || m_flag_c(q) != 0) {
        gradient(q) = b(q) > 0 ? k_impossible_gradient : (b(q) < 0 ? -k_impossible_gradient : 0.0);
      }
    }
  }
  return dev;
}

// Reverse pass of the derivative recursion. Forward, for i = T-2 .. 0 and j > i:
//   dlambda(i, j) = dA_i * L(i+1, j) + A_i * dlambda(i+1, j),
//   A_i = Phi_i - L(i, i), dA_i = dPhi_i - dlambda(i, i),
// with L the lambda whose entries <= eps are 0, and on the diagonal
//   dlambda(i, i) = dPhi_i o P_i + Phi_i o dP_i.
// Given the adjoint of every lambda cell (the weight of its derivative in the quantity
// differentiated), the transposed recursion visits the rows in the opposite order, so that
// the adjoint of row i + 1 is complete before it is used, and yields the adjoints of Phi
// and P; the link derivatives then map them to the free parameters. The result is the same
// derivative as the forward recursion summed with those weights, at the cost of about one
// more pass over the cells instead of one pass per parameter.
void DevianceEvaluator::pull_back(Vec& out) {
  const FitContext& ctx = m_ctx;
  const int s = ctx.ns;
  const int T = ctx.T();
  const int s2 = s * s;
  const int nphi = ctx.counts.nphi;
  const double* B = m_B.data();
  const double* lam = m_lambda.data();
  double* adj = m_adj.data();
  double* adjB = m_adj_B.data();
  double* Az = m_work.data();
  double* Abar = m_work2.data();
  m_adj_B.setZero();

  for (int i = 0; i + 1 < T; ++i) {
    const int ncol = s * (T - 1 - i);
    double* rest = adj + s2 * packed_cell(T, i, i + 1);
    const double* lnext = lam + s2 * packed_cell(T, i + 1, i + 1);
    double* anext = adj + s2 * packed_cell(T, i + 1, i + 1);
    const double* phi = B + s2 * i;
    const double* diag = lam + s2 * packed_cell(T, i, i);
    for (int k = 0; k < s2; ++k) {
      Az[k] = phi[k] - diag[k];
      Abar[k] = 0;
    }
    for (int c = 0; c < ncol; ++c) {
      const double* rc = rest + s * c;
      const double* lc = lnext + s * c;
      double* ac = anext + s * c;
      for (int k = 0; k < s; ++k) {
        double acc = 0;
        for (int r = 0; r < s; ++r) {
          acc += Az[r + s * k] * rc[r];
          Abar[r + s * k] += rc[r] * lc[k];
        }
        ac[k] += acc;
      }
    }
    double* adiag = adj + s2 * packed_cell(T, i, i);
    for (int k = 0; k < s2; ++k) {
      adjB[s2 * i + k] += Abar[k];
      adiag[k] -= Abar[k];
    }
  }
  for (int t = 0; t < T; ++t) {
    const double* G = adj + s2 * packed_cell(T, t, t);
    const double* phi = B + s2 * t;
    for (int u = 0; u < s; ++u) {
      for (int r = 0; r < s; ++r) {
        const double g = G[r + s * u];
        adjB[s2 * t + r + s * u] += g * capture(ctx, B, r, u, t);
        const double dp = g * phi[r + s * u];
        if (ctx.model == Model::JMV) {
          adjB[nphi + r + s * u + s2 * t] += dp;
        } else {
          adjB[nphi + u + s * t] += dp;
        }
      }
    }
  }

  // Link derivatives: dphi(u)/dbeta(v) = phi(u) (delta_uv - phi(v)) within one departure site
  // and interval; dp/dx = p (1 - p). The fixed capture probabilities have no free parameter.
  out.resize(ctx.nfree());
  for (int t = 0; t < T; ++t) {
    for (int r = 0; r < s; ++r) {
      const int base = r + s2 * t;
      double dot = 0;
      for (int u = 0; u < s; ++u) {
        dot += adjB[base + s * u] * B[base + s * u];
      }
      for (int v = 0; v < s; ++v) {
        out(base + s * v) = B[base + s * v] * (adjB[base + s * v] - dot);
      }
    }
  }
  for (int k = nphi; k < ctx.nfree(); ++k) {
    out(k) = adjB[k] * B[k] * (1.0 - B[k]);
  }
}

}  // namespace tallix::jmvas
