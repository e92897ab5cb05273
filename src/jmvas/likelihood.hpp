// SPDX-License-Identifier: GPL-3.0-or-later
// Cell probabilities of the multisite m-array, the deviance of a model, its analytic
// gradient (the exact Hessian is in hessian.hpp).
//
// For release occasion i and next capture at occasion j + 1 (0-based, i <= j < T), with
// Phi_t the s x s transition matrix of interval t and P_t its capture term (AS: P_t(r, u) =
// p(u, t); JMV: P_t(r, u) = p(r, u, t)):
//   lambda(i, i) = Phi_i o P_i                                  (o: element by element)
//   lambda(i, j) = (Phi_i - lambda(i, i)) * lambda(i + 1, j)    (matrix product), j > i
//   chi(r, T)    = 1                        (one past the last interval)
//   chi(r, t)    = (1 - sum_u Phi_t(r, u)) + sum_u Phi_t(r, u)(1 - P_t(r, u)) chi(u, t + 1)
//   deviance     = -2 (sum_k never(k) log chi(k) + sum_k m(k) log lambda(k))
// over the cells with a count. A counted cell whose probability is <= eps makes the data
// impossible: the deviance is then exp(709), a finite stand-in for infinity.
#pragma once

#include <functional>
#include <string>

#include "jmvas/fit_context.hpp"

namespace tallix::jmvas {

// Deviance that stands for impossible data, exp(709).
inline constexpr double k_impossible_deviance = 8.218407461554972e+307;
// Gradient entry of a parameter that moves an impossible cell, exp(609) times the sign of
// the parameter: a step against it moves the parameter towards 0 on the link scale.
inline constexpr double k_impossible_gradient = 3.0573100158881035e+264;

// Progress window of a long computation; every member may be empty.
struct ProgressFns {
  std::function<void(const std::string&)> open;  // opened at fraction 0 with a message
  std::function<void(double)> set;               // fraction done, 0..1
  std::function<void()> close;
};

// Which cells cell_probabilities computes: only those up to the row bound last_column (the
// others cannot hold a count, and are left as they are), or every cell.
enum class Cells { UpToRowBound, All };

// lambda for a full biological vector B into lam (s^2 C entries, in the order of the
// observed m: m[a + s*b + s^2*c]); work holds s^2 doubles.
void cell_probabilities(const FitContext& ctx, const double* B, Cells cells, double* lam, double* work);

// chi, the probabilities of never being seen again, into chi (s T entries, in the order of
// never[a + s*t]).
void never_seen_probabilities(const FitContext& ctx, const double* B, double* chi);

// Deviance at the free link-scale vector b (b.size() == nfree).
double deviance_at(const FitContext& ctx, const Vec& b);

// Evaluates the deviance and its gradient repeatedly without allocating: the objective of
// the fits. One per thread; it keeps a reference to the context.
class DevianceEvaluator {
 public:
  explicit DevianceEvaluator(const FitContext& ctx);

  // The deviance at b (deviance_at).
  double deviance(const Vec& b);

  // Deviance and gradient together (the deviance from the unbounded lambda, which agrees
  // with deviance_at on every counted cell). gradient is resized to nfree.
  // The gradient with respect to b, by the chain rule through lambda, chi and the link
  // functions:
  //   grad = -2 (sum_k never(k)/chi(k) dchi(k)/db + sum_k m(k)/lambda(k) dlambda(k)/db)
  // over the cells with probability > eps; dchi(r, i) = -sum_{u, j} dlambda(r, u, i, j)
  // (chi(r, i) = 1 - the row sum of lambda, since the last capture is certain). The
  // derivatives of the products use lambda with its entries <= eps set to 0; the link
  // derivatives ignore the clipping of the inverse links. Impossible data: every parameter q
  // with a non-zero weighted derivative sum_k never(k) dchi(k)/dq over the impossible chi
  // cells, or sum_k m(k) dlambda(k)/dq over the impossible lambda cells, gets
  // exp(609) * sign(b(q)).
  double deviance_and_gradient(const Vec& b, Vec& gradient);

  const FitContext& context() const { return m_ctx; }

 private:
  double deviance_from_probabilities() const;
  // Pulls the adjoint of lambda held in m_adj back to the free parameters (the transposes
  // of the cell derivatives and of the link derivative), into out.
  void pull_back(Vec& out);

  const FitContext& m_ctx;
  Vec m_B;       // biological vector
  Vec m_lambda;  // s^2 C
  Vec m_chi;     // s T
  Vec m_adj;     // adjoint of lambda, s^2 C
  Vec m_adj_B;   // adjoint of B
  Mat m_work;    // s x s
  Mat m_work2;   // s x s
  Vec m_flag_a;  // impossible-data sums
  Vec m_flag_c;
};

}  // namespace tallix::jmvas
