// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/minimizer.hpp"

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/stats.hpp"
#include "common/stop.hpp"

namespace tallix::jmvas {

namespace {

// Values at or above this stand for "not admissible" (the deviance of impossible data is
// exp(709)).
constexpr double k_huge = 1e300;
// Largest number of parameters whose Newton direction comes from the eigenvalues of the
// Hessian rather than from a Cholesky factorisation.
constexpr Index k_spectral_limit = 300;
// Armijo constant of the line search.
constexpr double k_armijo = 1e-4;
// A Newton iteration moves only the parameters whose gradient entry exceeds this fraction
// of the largest one when they are at most a quarter of all: near the end of a fit, when
// the parameters still moving are those running to the edge of the parameter space, their
// Hessian costs a fraction of the whole one.
constexpr double k_partial = 1e-3;
// A parameter beyond k_tail_from on the link scale that a Newton step moves further out by
// at least k_tail_move is on its way to the edge of the parameter space, where its part of
// the value decays by a factor e per unit: Newton's method would take one step per factor
// e. It is tried at once at k_tail_to (e^-30 from its limit); kept if the value falls.
constexpr double k_tail_from = 4;
constexpr double k_tail_move = 0.5;
constexpr double k_tail_to = 30;

bool admissible(double f) { return std::isfinite(f) && std::abs(f) < k_huge; }

// The next step of a line search after step `a` (value fn) was refused from f with slope
// gd: the minimum of the quadratic through f, its slope and fn, kept within [a/10, a/2];
// halving when fn is not usable.
double shortened_step(double a, double fn, double f, double gd) {
  if (admissible(fn)) {
    const double curv = fn - f - gd * a;
    if (curv > 0) return std::clamp(-gd * a * a / (2 * curv), 0.1 * a, 0.5 * a);
  }
  return 0.5 * a;
}

std::string table_line(int iteration, int evaluations, double f, double step, double gmax) {
  char buf[128];
  std::snprintf(buf, sizeof buf, " %5d  %6d  %20.10f  %11.4g  %11.4g", iteration, evaluations, f, step, gmax);
  return buf;
}

// xt: xn with every parameter that the step from `from` to xn moved outward by at least
// k_tail_move, from beyond k_tail_from, set to +-k_tail_to. False when there is none.
bool running_to_the_edge(const Vec& from, const Vec& xn, Vec& xt) {
  bool running = false;
  xt = xn;
  for (Index q = 0; q < xn.size(); ++q) {
    const double x = xn(q);
    if (std::abs(x) >= k_tail_from && std::abs(x) < k_tail_to && (x - from(q)) * std::copysign(1.0, x) >= k_tail_move) {
      xt(q) = std::copysign(k_tail_to, x);
      running = true;
    }
  }
  return running;
}

// Pairs kept by the quasi-Newton stage.
constexpr int k_memory = 12;

// The limited-memory BFGS stage: moves r.x (with r.f, r.gradient) down the value for at
// most options.quasi_newton_iter iterations and returns when the gradient meets the
// tolerance, when the value has not fallen by more than its rounding for a few iterations
// in a row, or when no step along the direction lowers it. Only admissible points with
// finite gradients are accepted, so r stays a valid start for Newton's method.
void quasi_newton_stage(Objective& objective, const Options& options, MinimizeResult& r) {
  const Index n = r.x.size();
  std::vector<Vec> S;
  std::vector<Vec> Y;
  std::vector<double> rho;
  std::vector<double> alpha(k_memory);
  Vec d(n);
  Vec xn(n);
  Vec gn(n);
  int stalled = 0;
  while (r.quasi_newton_iterations < options.quasi_newton_iter) {
    throw_if_stop_requested();
    const double scale_f = std::max(1.0, std::abs(r.f));
    if (r.gradient.lpNorm<Eigen::Infinity>() <= options.gradient_tol * scale_f) {
      return;
    }
    // Two-loop recursion: d = -H g, H the inverse Hessian of the stored pairs, scaled by
    // the curvature of the latest one.
    d = -r.gradient;
    const auto m = static_cast<int>(S.size());
    for (int k = m - 1; k >= 0; --k) {
      alpha[static_cast<size_t>(k)] = rho[static_cast<size_t>(k)] * S[static_cast<size_t>(k)].dot(d);
      d -= alpha[static_cast<size_t>(k)] * Y[static_cast<size_t>(k)];
    }
    if (m > 0) {
      d *= S.back().dot(Y.back()) / Y.back().squaredNorm();
    }
    for (int k = 0; k < m; ++k) {
      const double beta = rho[static_cast<size_t>(k)] * Y[static_cast<size_t>(k)].dot(d);
      d += (alpha[static_cast<size_t>(k)] - beta) * S[static_cast<size_t>(k)];
    }
    double gd = r.gradient.dot(d);
    if (!d.allFinite() || !(gd < 0)) {
      if (m == 0) return;
      S.clear();
      Y.clear();
      rho.clear();
      continue;
    }
    const double dmax = d.lpNorm<Eigen::Infinity>();
    // The first step, without curvature yet, moves the largest parameter by at most 1.
    double a = std::min(m == 0 ? 1.0 / dmax : 1.0, options.max_step / dmax);
    bool accepted = false;
    double fn = 0;
    while (a * dmax > 1e-15 * (1.0 + r.x.lpNorm<Eigen::Infinity>())) {
      xn = r.x + a * d;
      fn = objective.value_and_gradient(xn, gn);
      ++r.evaluations;
      if (admissible(fn) && gn.allFinite() && fn < r.f && fn <= r.f + k_armijo * a * gd) {
        accepted = true;
        break;
      }
      a = shortened_step(a, fn, r.f, gd);
    }
    if (!accepted) {
      if (m == 0) return;
      S.clear();
      Y.clear();
      rho.clear();
      continue;
    }
    ++r.quasi_newton_iterations;
    const double gain = r.f - fn;
    Vec s = xn - r.x;
    Vec y = gn - r.gradient;
    const double sy = s.dot(y);
    r.x.swap(xn);
    r.gradient.swap(gn);
    r.f = fn;
    stalled = gain <= 16 * k_eps * scale_f ? stalled + 1 : 0;
    if (stalled >= 3) {
      return;
    }
    if (sy > 0 && std::isfinite(sy)) {
      if (static_cast<int>(S.size()) == k_memory) {
        S.erase(S.begin());
        Y.erase(Y.begin());
        rho.erase(rho.begin());
      }
      S.push_back(std::move(s));
      Y.push_back(std::move(y));
      rho.push_back(1.0 / sy);
    }
  }
}

}  // namespace

std::string stop_words(Stop stop) {
  switch (stop) {
    case Stop::Converged:
      return "converged";
    case Stop::IterationLimit:
      return "stopped at the iteration limit";
    case Stop::LineSearchFailed:
      return "line search failed";
    case Stop::NotFinite:
      return "deviance not finite";
  }
  return "";
}

MinimizeResult minimize(Objective& objective, const Vec& x0, const Options& options, const ConsoleFn& console) {
  const bool show = options.display_iter && static_cast<bool>(console);
  MinimizeResult r;
  r.x = x0;
  const Index n = x0.size();
  r.f = objective.value_and_gradient(r.x, r.gradient);
  r.evaluations = 1;
  if (show) {
    console("");
    console(" Iteration  Evaluations              Deviance    Step size  Max gradient");
    console(table_line(0, r.evaluations, r.f, 0, n > 0 ? r.gradient.lpNorm<Eigen::Infinity>() : 0.0));
  }
  const auto finish = [&](Stop stop) {
    r.stop = stop;
    if (show) {
      console("");
      console("Fit " + stop_words(stop) + " after " + std::to_string(r.iterations) + " iterations");
    }
    return std::move(r);  // the Hessian can be megabytes: moved, not copied
  };
  if (!admissible(r.f) || !r.gradient.allFinite()) {
    return finish(Stop::NotFinite);
  }
  if (n == 0) {
    r.hessian = Mat(0, 0);
    return finish(Stop::Converged);
  }
  if (options.quasi_newton_iter > 0) {
    quasi_newton_stage(objective, options, r);
    if (show) {
      console("Quasi-Newton stage: " + std::to_string(r.quasi_newton_iterations) + " iterations, then Newton");
      console(table_line(0, r.evaluations, r.f, 0, r.gradient.lpNorm<Eigen::Infinity>()));
    }
  }

  double mu = 0;  // damping of the last successful step
  bool hessian_at_x = false;
  std::vector<Index> active(static_cast<size_t>(n));
  for (Index q = 0; q < n; ++q) active[static_cast<size_t>(q)] = q;
  {
    // The parameters the value depends on: a gradient entry that is exactly zero both here
    // and at a point nearby belongs to a parameter that does not enter the value at all.
    Vec probe = r.x;
    for (Index q = 0; q < n; ++q) probe(q) += 0.01 * static_cast<double>(1 + q % 7) * (q % 2 == 0 ? 1 : -1);
    Vec g2;
    objective.value_and_gradient(probe, g2);
    ++r.evaluations;
    active.clear();
    for (Index q = 0; q < n; ++q) {
      if (r.gradient(q) != 0 || g2(q) != 0 || std::isnan(g2(q))) active.push_back(q);
    }
  }
  bool first_hessian = true;
  bool force_full = false;
  std::vector<Index> work;  // the parameters the iteration moves
  Mat H;                    // Hessian over them
  Vec ga;
  Vec da;
  Vec d = Vec::Zero(n);
  Vec xn;
  Vec D;
  Mat M;  // H with its damping
  Eigen::LLT<Mat> llt;
  for (;;) {
    throw_if_stop_requested();
    const double scale_f = std::max(1.0, std::abs(r.f));
    if (r.gradient.lpNorm<Eigen::Infinity>() <= options.gradient_tol * scale_f) {
      break;
    }
    if (r.iterations >= options.max_iter) {
      return finish(Stop::IterationLimit);
    }
    work = active;
    if (!first_hessian && !force_full) {
      double gmax = 0;
      for (Index q : active) gmax = std::max(gmax, std::abs(r.gradient(q)));
      std::vector<Index> steep;
      for (Index q : active) {
        if (std::abs(r.gradient(q)) > k_partial * gmax) steep.push_back(q);
      }
      if (4 * steep.size() <= active.size()) work = std::move(steep);
    }
    force_full = false;
    const bool partial = work.size() < active.size();
    H = objective.hessian(r.x, work);
    ++r.hessians;
    hessian_at_x = !partial;
    if (!H.allFinite()) {
      return finish(Stop::NotFinite);
    }
    first_hessian = false;
    const auto m = static_cast<Index>(work.size());
    ga.resize(m);
    for (Index a = 0; a < m; ++a) ga(a) = r.gradient(work[static_cast<size_t>(a)]);
    // Small problems: the eigenvalues of H, each replaced by its absolute value floored at
    // a fraction of the largest, give a descent direction that follows negative curvature
    // and takes long steps along flat directions (parameters running to infinity). Large
    // ones: a damped Cholesky solve, cheaper by a factor of about ten.
    const bool spectral = m <= k_spectral_limit;
    Eigen::SelfAdjointEigenSolver<Mat> eig;
    Vec gv;
    if (spectral) {
      eig.compute(H);
      gv = eig.eigenvectors().transpose() * ga;
    } else {
      D = H.diagonal().cwiseAbs();
      const double dmax = D.maxCoeff();
      D = D.cwiseMax(dmax > 0 ? 1e-12 * dmax : 1.0);
    }
    const double lmax = spectral ? std::max(eig.eigenvalues().cwiseAbs().maxCoeff(), 1e-300) : 0.0;
    double floor_rel = 1e-10;

    bool moved = false;
    bool rounding_limit = false;
    double step_taken = 0;
    double fn = 0;
    for (int attempt = 0; attempt < 60 && !moved && !rounding_limit; ++attempt) {
      if (spectral) {
        if (floor_rel > 1) break;
        const Vec w = eig.eigenvalues().cwiseAbs().cwiseMax(floor_rel * lmax).cwiseInverse();
        da = -(eig.eigenvectors() * w.cwiseProduct(gv));
      } else {
        M = H;  // into the storage of the last attempt: no new allocation
        M.diagonal() += mu * D;
        llt.compute(M);
        if (llt.info() != Eigen::Success) {
          mu = std::max(10 * mu, 1e-10);
          continue;
        }
        da = -llt.solve(ga);
      }
      const double gd = ga.dot(da);
      if (!da.allFinite() || !(gd < 0)) {
        if (spectral) {
          floor_rel *= 1000;
        } else {
          mu = std::max(10 * mu, 1e-10);
        }
        continue;
      }
      d.setZero();
      for (Index a = 0; a < m; ++a) d(work[static_cast<size_t>(a)]) = da(a);
      // The quadratic model minimised, q(a) = f + a g'd + a^2 d'Md / 2 with d'Md = -g'd: its
      // predicted gain at step a.
      const auto predicted = [&](double a) { return -gd * a * (1 - 0.5 * a); };
      const double dmax_abs = d.lpNorm<Eigen::Infinity>();
      const double first = std::min(1.0, options.max_step / dmax_abs);
      double a = first;
      bool accepted = false;
      while (a * dmax_abs > 1e-15 * (1.0 + r.x.lpNorm<Eigen::Infinity>())) {
        xn = r.x + a * d;
        fn = objective.value(xn);
        ++r.evaluations;
        if (admissible(fn) && fn < r.f && fn <= r.f + k_armijo * a * gd) {
          accepted = true;
          break;
        }
        a = shortened_step(a, fn, r.f, gd);
      }
      if (!accepted) {
        // The model's whole gain below what the value's rounding can show: nothing lower
        // can be told apart from here.
        if (predicted(first) <= 64 * k_eps * scale_f) {
          rounding_limit = true;
          break;
        }
        if (spectral) {
          floor_rel *= 1000;
        } else {
          mu = std::max(100 * mu, 1e-6);
        }
        continue;
      }
      const double ratio = (r.f - fn) / predicted(a);
      if (a == first && ratio > 1.05) {
        // Gains beyond the quadratic model: a parameter running towards its limit.
        for (int k = 0; k < 30; ++k) {
          const Vec xt = r.x + 2 * a * d;
          const double ft = objective.value(xt);
          ++r.evaluations;
          if (!(admissible(ft) && ft < fn)) break;
          a *= 2;
          xn = xt;
          fn = ft;
        }
      }
      if (ratio > 0.75 && a >= first) {
        mu = mu < 1e-9 ? 0.0 : mu / 10;
      } else if (ratio < 0.25 || a < first) {
        mu = std::max(4 * mu, 1e-8);
      }
      step_taken = a * dmax_abs;
      if (Vec xt; running_to_the_edge(r.x, xn, xt)) {
        const double ft = objective.value(xt);
        ++r.evaluations;
        if (admissible(ft) && ft < fn) {
          step_taken = std::max(step_taken, (xt - r.x).lpNorm<Eigen::Infinity>());
          xn = std::move(xt);
          fn = ft;
        }
      }
      moved = true;
    }
    if (partial && (rounding_limit || !moved)) {
      // Only the other parameters can still lower the value: move them all.
      force_full = true;
      continue;
    }
    if (rounding_limit) {
      break;
    }
    if (!moved) {
      return finish(Stop::LineSearchFailed);
    }
    r.x = xn;
    r.f = objective.value_and_gradient(r.x, r.gradient);
    ++r.evaluations;
    hessian_at_x = false;
    ++r.iterations;
    if (!admissible(r.f) || !r.gradient.allFinite()) {
      return finish(Stop::NotFinite);
    }
    if (show) {
      console(table_line(r.iterations, r.evaluations, r.f, step_taken, r.gradient.lpNorm<Eigen::Infinity>()));
    }
  }
  r.depends = active;
  if (hessian_at_x) {
    r.hessian = std::move(H);
  } else if (options.final_hessian) {
    r.hessian = objective.hessian(r.x, active);
    ++r.hessians;
  }
  return finish(Stop::Converged);
}

}  // namespace tallix::jmvas
