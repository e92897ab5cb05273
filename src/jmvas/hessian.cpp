// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/hessian.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "common/stats.hpp"
#include "common/stop.hpp"

namespace tallix::jmvas {

namespace {

// Number of directions one pass carries: the value work of a pass is shared by them.
constexpr int k_block = 8;

// A value with its derivatives along k_block directions.
struct Dual {
  double v = 0;
  std::array<double, k_block> d{};
};

inline Dual operator+(const Dual& a, const Dual& b) {
  Dual r;
  r.v = a.v + b.v;
  for (int k = 0; k < k_block; ++k) r.d[k] = a.d[k] + b.d[k];
  return r;
}
inline Dual operator-(const Dual& a, const Dual& b) {
  Dual r;
  r.v = a.v - b.v;
  for (int k = 0; k < k_block; ++k) r.d[k] = a.d[k] - b.d[k];
  return r;
}
inline Dual operator*(const Dual& a, const Dual& b) {
  Dual r;
  r.v = a.v * b.v;
  for (int k = 0; k < k_block; ++k) r.d[k] = a.d[k] * b.v + a.v * b.d[k];
  return r;
}
inline Dual operator*(double a, const Dual& b) {
  Dual r;
  r.v = a * b.v;
  for (int k = 0; k < k_block; ++k) r.d[k] = a * b.d[k];
  return r;
}
// a / b for a constant a: d(a / b) = -a b' / b^2.
inline Dual divide(double a, const Dual& b) {
  Dual r;
  r.v = a / b.v;
  const double f = -r.v / b.v;
  for (int k = 0; k < k_block; ++k) r.d[k] = f * b.d[k];
  return r;
}
inline bool is_zero(const Dual& a) {
  if (a.v != 0) return false;
  for (int k = 0; k < k_block; ++k) {
    if (a.d[k] != 0) return false;
  }
  return true;
}
// a += b * c
inline void fma_into(Dual& a, const Dual& b, const Dual& c) {
  a.v += b.v * c.v;
  for (int k = 0; k < k_block; ++k) a.d[k] += b.d[k] * c.v + b.v * c.d[k];
}

// One thread's buffers for the passes.
struct Work {
  std::vector<Dual> B, lam, chi, adj, adjB, A, Abar, out;
  std::vector<int> rows;  // departure sites of one column with a non-zero adjoint
  explicit Work(const FitContext& ctx) {
    rows.resize(static_cast<size_t>(ctx.ns));
    const size_t s2 = static_cast<size_t>(ctx.ns) * static_cast<size_t>(ctx.ns);
    const size_t cells = s2 * static_cast<size_t>(ctx.ncell());
    B.resize(static_cast<size_t>(ctx.counts.npar));
    lam.resize(cells);
    adj.resize(cells);
    chi.resize(static_cast<size_t>(ctx.ns) * static_cast<size_t>(ctx.T()));
    adjB.resize(static_cast<size_t>(ctx.counts.npar));
    A.resize(s2);
    Abar.resize(s2);
    out.resize(static_cast<size_t>(ctx.nfree()));
  }
};

// Capture term of interval t at (r, u): p(u, t) for AS, p(r, u, t) for JMV.
inline const Dual& capture(const FitContext& ctx, const std::vector<Dual>& B, int r, int u, int t) {
  const int s = ctx.ns;
  const int nphi = ctx.counts.nphi;
  return ctx.model == Model::JMV ? B[static_cast<size_t>(nphi + r + s * u + s * s * t)]
                                 : B[static_cast<size_t>(nphi + u + s * t)];
}

// The gradient of the deviance at b, with its derivatives along the unit directions of
// the free parameters q with slot[q] >= 0 (direction slot[q] of the block), in w.out. The
// steps are those of DevianceEvaluator::deviance_and_gradient.
// On x86-64 the pass is also compiled for AVX2, chosen at run time where the processor has
// it: the k_block derivatives of each operation then take two vector instructions instead
// of four. Without fused multiply-add (a separate extension), so every result is the same
// to the last bit on every processor. Not under ThreadSanitizer: the clones' run-time
// resolver runs before the sanitizer's runtime is up and crashes the program at start.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void gradient_pass(const FitContext& ctx, const Vec& b, const std::vector<int>& slot, Work& w) {
  const int s = ctx.ns;
  const int T = ctx.T();
  const int s2 = s * s;
  const int nphi = ctx.counts.nphi;
  const int nfree = ctx.nfree();
  const auto seed = [&](Dual& x, Index q) {
    x.d.fill(0);
    if (q < nfree && slot[static_cast<size_t>(q)] >= 0) x.d[static_cast<size_t>(slot[static_cast<size_t>(q)])] = 1;
  };

  // Biological vector. phi(u) = e^b(u) / (1 + sum_v e^b(v)) for one departure site and
  // interval: dphi(u) = phi(u) (db(u) - sum_v phi(v) db(v)); p = inverse_logit(x): dp = p (1 - p) dx.
  Vec Bv(ctx.counts.npar);
  biological_vector_into(ctx, b.data(), Bv.data());
  for (int k = 0; k < ctx.counts.npar; ++k) {
    w.B[static_cast<size_t>(k)].v = Bv(k);
    w.B[static_cast<size_t>(k)].d.fill(0);
  }
  Dual db;
  for (int t = 0; t < T; ++t) {
    for (int r = 0; r < s; ++r) {
      const int base = r + s2 * t;
      std::array<double, k_block> mix{};
      for (int u = 0; u < s; ++u) {
        seed(db, base + s * u);
        for (int k = 0; k < k_block; ++k)
          mix[static_cast<size_t>(k)] += Bv(base + s * u) * db.d[static_cast<size_t>(k)];
      }
      for (int u = 0; u < s; ++u) {
        seed(db, base + s * u);
        Dual& x = w.B[static_cast<size_t>(base + s * u)];
        for (int k = 0; k < k_block; ++k) {
          x.d[static_cast<size_t>(k)] = x.v * (db.d[static_cast<size_t>(k)] - mix[static_cast<size_t>(k)]);
        }
      }
    }
  }
  for (int k = nphi; k < nfree; ++k) {
    Dual& x = w.B[static_cast<size_t>(k)];
    seed(db, k);
    for (int j = 0; j < k_block; ++j) x.d[static_cast<size_t>(j)] = x.v * (1.0 - x.v) * db.d[static_cast<size_t>(j)];
  }

  // lambda of every cell: the diagonal cells, then the products of the backward recursion.
  const auto L = [&](Index c) { return w.lam.data() + s2 * c; };
  for (int t = 0; t < T; ++t) {
    Dual* d = L(packed_cell(T, t, t));
    for (int u = 0; u < s; ++u) {
      for (int r = 0; r < s; ++r) {
        d[r + s * u] = w.B[static_cast<size_t>(s2 * t + r + s * u)] * capture(ctx, w.B, r, u, t);
      }
    }
  }
  for (int i = T - 2; i >= 0; --i) {
    const int ncol = s * (T - 1 - i);
    const Dual* diag = L(packed_cell(T, i, i));
    for (int k = 0; k < s2; ++k) w.A[static_cast<size_t>(k)] = w.B[static_cast<size_t>(s2 * i + k)] - diag[k];
    const Dual* src = L(packed_cell(T, i + 1, i + 1));
    Dual* dst = L(packed_cell(T, i, i + 1));
    for (int c = 0; c < ncol; ++c) {
      for (int r = 0; r < s; ++r) {
        Dual acc;
        for (int k = 0; k < s; ++k) fma_into(acc, w.A[static_cast<size_t>(r + s * k)], src[s * c + k]);
        dst[s * c + r] = acc;
      }
    }
  }
  // chi(r, t) = (1 - sum_u phi(r, u, t)) + sum_u phi(r, u, t) (1 - P_t(r, u)) chi(u, t + 1).
  for (int t = T - 1; t >= 0; --t) {
    for (int r = 0; r < s; ++r) {
      Dual alive;
      Dual unseen;
      for (int u = 0; u < s; ++u) {
        const Dual& f = w.B[static_cast<size_t>(s2 * t + r + s * u)];
        alive = alive + f;
        Dual miss = f - f * capture(ctx, w.B, r, u, t);
        if (t + 1 < T) miss = miss * w.chi[static_cast<size_t>(u + s * (t + 1))];
        unseen = unseen + miss;
      }
      Dual one;
      one.v = 1;
      w.chi[static_cast<size_t>(r + s * t)] = one - alive + unseen;
    }
  }

  // Adjoint seeds: m / lambda on the counted cells, -never / chi spread over the cells of
  // the release row (chi = 1 - its row sum). Probabilities <= eps count as 0.
  for (Dual& x : w.lam) {
    if (x.v <= k_eps) x = Dual{};
  }
  for (Dual& x : w.adj) x = Dual{};
  for (Index k : ctx.counted_cells) {
    const Dual& l = w.lam[static_cast<size_t>(k)];
    if (l.v > k_eps) w.adj[static_cast<size_t>(k)] = divide(ctx.data.m(k), l);
  }
  for (Index k : ctx.counted_never) {
    const Dual& x = w.chi[static_cast<size_t>(k)];
    if (x.v <= k_eps) continue;
    const Dual a = divide(-ctx.data.never(k), x);
    const int r = static_cast<int>(k % s);
    const int i = static_cast<int>(k / s);
    for (Index c = packed_cell(T, i, i); c <= packed_cell(T, i, T - 1); ++c) {
      for (int u = 0; u < s; ++u) {
        Dual& cell = w.adj[static_cast<size_t>(s2 * c + r + s * u)];
        cell = cell + a;
      }
    }
  }

  // The adjoint pass of DevianceEvaluator::pull_back.
  for (Dual& x : w.adjB) x = Dual{};
  for (int i = 0; i + 1 < T; ++i) {
    const int ncol = s * (T - 1 - i);
    Dual* rest = w.adj.data() + s2 * packed_cell(T, i, i + 1);
    const Dual* lnext = L(packed_cell(T, i + 1, i + 1));
    Dual* anext = w.adj.data() + s2 * packed_cell(T, i + 1, i + 1);
    const Dual* diag = L(packed_cell(T, i, i));
    for (int k = 0; k < s2; ++k) {
      w.A[static_cast<size_t>(k)] = w.B[static_cast<size_t>(s2 * i + k)] - diag[k];
      w.Abar[static_cast<size_t>(k)] = Dual{};
    }
    for (int c = 0; c < ncol; ++c) {
      const Dual* rc = rest + s * c;
      const Dual* lc = lnext + s * c;
      Dual* ac = anext + s * c;
      // Sparse data leave most adjoints of a release row zero: their terms, exact zeros,
      // are skipped (the sums over the others keep their order, so nothing changes).
      int nrows = 0;
      for (int r = 0; r < s; ++r) {
        if (!is_zero(rc[r])) w.rows[static_cast<size_t>(nrows++)] = r;
      }
      if (nrows == 0) continue;
      for (int k = 0; k < s; ++k) {
        Dual acc;
        for (int a = 0; a < nrows; ++a) {
          const int r = w.rows[static_cast<size_t>(a)];
          fma_into(acc, w.A[static_cast<size_t>(r + s * k)], rc[r]);
          fma_into(w.Abar[static_cast<size_t>(r + s * k)], rc[r], lc[k]);
        }
        ac[k] = ac[k] + acc;
      }
    }
    Dual* adiag = w.adj.data() + s2 * packed_cell(T, i, i);
    for (int k = 0; k < s2; ++k) {
      w.adjB[static_cast<size_t>(s2 * i + k)] =
          w.adjB[static_cast<size_t>(s2 * i + k)] + w.Abar[static_cast<size_t>(k)];
      adiag[k] = adiag[k] - w.Abar[static_cast<size_t>(k)];
    }
  }
  for (int t = 0; t < T; ++t) {
    const Dual* G = w.adj.data() + s2 * packed_cell(T, t, t);
    for (int u = 0; u < s; ++u) {
      for (int r = 0; r < s; ++r) {
        const Dual& g = G[r + s * u];
        const size_t phi = static_cast<size_t>(s2 * t + r + s * u);
        fma_into(w.adjB[phi], g, capture(ctx, w.B, r, u, t));
        const size_t p = static_cast<size_t>(ctx.model == Model::JMV ? nphi + r + s * u + s2 * t : nphi + u + s * t);
        fma_into(w.adjB[p], g, w.B[phi]);
      }
    }
  }
  for (int t = 0; t < T; ++t) {
    for (int r = 0; r < s; ++r) {
      const int base = r + s2 * t;
      Dual dot;
      for (int u = 0; u < s; ++u) {
        fma_into(dot, w.adjB[static_cast<size_t>(base + s * u)], w.B[static_cast<size_t>(base + s * u)]);
      }
      for (int v = 0; v < s; ++v) {
        const size_t q = static_cast<size_t>(base + s * v);
        w.out[q] = w.B[q] * (w.adjB[q] - dot);
      }
    }
  }
  Dual one;
  one.v = 1;
  for (int k = nphi; k < nfree; ++k) {
    const size_t q = static_cast<size_t>(k);
    w.out[q] = w.adjB[q] * w.B[q] * (one - w.B[q]);
  }
}

}  // namespace

Mat exact_hessian(const FitContext& ctx, const Vec& b, int threads) {
  std::vector<Index> all(static_cast<size_t>(ctx.nfree()));
  for (size_t q = 0; q < all.size(); ++q) all[q] = static_cast<Index>(q);
  return exact_hessian(ctx, b, all, threads);
}

Mat exact_hessian(const FitContext& ctx, const Vec& b, const std::vector<Index>& params, int threads) {
  const auto n = static_cast<Index>(params.size());
  Mat H = Mat::Zero(n, n);
  if (n == 0) {
    return H;
  }
  const Index blocks = (n + k_block - 1) / k_block;
  std::atomic<Index> next{0};
  std::atomic<bool> abort{false};
  std::mutex error_mutex;
  std::exception_ptr error;
  // Each block of columns is written by one thread only.
  const auto run = [&](bool polls) {
    Work w(ctx);
    std::vector<int> slot(static_cast<size_t>(ctx.nfree()), -1);
    while (!abort.load(std::memory_order_relaxed)) {
      if (polls && stop_requested()) {
        abort = true;
        break;
      }
      const Index blk = next.fetch_add(1);
      if (blk >= blocks) {
        break;
      }
      const Index first = blk * k_block;
      const Index width = std::min<Index>(k_block, n - first);
      std::fill(slot.begin(), slot.end(), -1);
      for (Index k = 0; k < width; ++k)
        slot[static_cast<size_t>(params[static_cast<size_t>(first + k)])] = static_cast<int>(k);
      gradient_pass(ctx, b, slot, w);
      for (Index a = 0; a < n; ++a) {
        const Dual& g = w.out[static_cast<size_t>(params[static_cast<size_t>(a)])];
        for (Index k = 0; k < width; ++k) {
          H(a, first + k) = -2.0 * g.d[static_cast<size_t>(k)];
        }
      }
    }
  };
  const int helpers = std::max(0, std::min<int>(threads, static_cast<int>(blocks)) - 1);
  std::vector<std::thread> pool;
  for (int i = 0; i < helpers; ++i) {
    pool.emplace_back([&] {
      try {
        run(false);
      } catch (...) {
        abort = true;
        const std::lock_guard<std::mutex> lock(error_mutex);
        error = std::current_exception();
      }
    });
  }
  try {
    run(true);
  } catch (...) {
    abort = true;
    for (auto& t : pool) t.join();
    throw;
  }
  for (auto& t : pool) t.join();
  if (error) {
    std::rethrow_exception(error);
  }
  throw_if_stop_requested();
  // The two triangles averaged in place: the matrix can be several megabytes.
  for (Index c = 0; c < n; ++c) {
    for (Index a = c + 1; a < n; ++a) {
      const double mean = 0.5 * (H(a, c) + H(c, a));
      H(a, c) = mean;
      H(c, a) = mean;
    }
  }
  return H;
}

}  // namespace tallix::jmvas
