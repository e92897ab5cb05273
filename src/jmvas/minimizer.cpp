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

bool admissible(double f) { return std::isfinite(f) && std::abs(f) < k_huge; }

std::string table_line(int iteration, int evaluations, double f, double step, double gmax) {
  char buf[128];
  std::snprintf(buf, sizeof buf, " %5d  %6d  %20.10f  %11.4g  %11.4g", iteration, evaluations, f, step, gmax);
  return buf;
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
    return r;
  };
  if (!admissible(r.f) || !r.gradient.allFinite()) {
    return finish(Stop::NotFinite);
  }
  if (n == 0) {
    r.hessian = Mat(0, 0);
    return finish(Stop::Converged);
  }

  double mu = 0;  // damping of the last successful step
  bool hessian_at_x = false;
  std::vector<Index> active(static_cast<size_t>(n));
  for (Index q = 0; q < n; ++q) active[static_cast<size_t>(q)] = q;
  bool first_hessian = true;
  Mat H;  // Hessian over the active parameters
  Vec ga;
  Vec da;
  Vec d = Vec::Zero(n);
  Vec xn;
  Vec D;
  for (;;) {
    throw_if_stop_requested();
    const double scale_f = std::max(1.0, std::abs(r.f));
    if (r.gradient.lpNorm<Eigen::Infinity>() <= options.gradient_tol * scale_f) {
      break;
    }
    if (r.iterations >= options.max_iter) {
      return finish(Stop::IterationLimit);
    }
    H = objective.hessian(r.x, active);
    ++r.hessians;
    hessian_at_x = true;
    if (!H.allFinite()) {
      return finish(Stop::NotFinite);
    }
    if (first_hessian) {
      first_hessian = false;
      std::vector<Index> depends;
      for (Index q = 0; q < n; ++q) {
        if (r.gradient(q) != 0 || (H.row(q).array() != 0).any()) depends.push_back(q);
      }
      if (static_cast<Index>(depends.size()) < n) {
        const Mat full = H;
        H.resize(static_cast<Index>(depends.size()), static_cast<Index>(depends.size()));
        for (size_t a = 0; a < depends.size(); ++a) {
          for (size_t c = 0; c < depends.size(); ++c)
            H(static_cast<Index>(a), static_cast<Index>(c)) = full(depends[a], depends[c]);
        }
        active = std::move(depends);
      }
    }
    const auto m = static_cast<Index>(active.size());
    ga.resize(m);
    for (Index a = 0; a < m; ++a) ga(a) = r.gradient(active[static_cast<size_t>(a)]);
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
        Mat M = H;
        M.diagonal() += mu * D;
        const Eigen::LLT<Mat> llt(M);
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
      for (Index a = 0; a < m; ++a) d(active[static_cast<size_t>(a)]) = da(a);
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
        // Minimum of the quadratic through f, its slope and the value at a, kept within
        // [a/10, a/2]; halving when the value is not usable.
        double next = 0.5 * a;
        if (admissible(fn)) {
          const double curv = fn - r.f - gd * a;
          if (curv > 0) next = std::clamp(-gd * a * a / (2 * curv), 0.1 * a, 0.5 * a);
        }
        a = next;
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
      if (a == first && ratio > 1.25) {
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
      moved = true;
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
  if (!hessian_at_x) {
    H = objective.hessian(r.x, active);
    ++r.hessians;
  }
  if (static_cast<Index>(active.size()) == n) {
    r.hessian = std::move(H);
  } else {
    r.hessian = Mat::Zero(n, n);
    for (size_t a = 0; a < active.size(); ++a) {
      for (size_t c = 0; c < active.size(); ++c) {
        r.hessian(active[a], active[c]) = H(static_cast<Index>(a), static_cast<Index>(c));
      }
    }
  }
  return finish(Stop::Converged);
}

}  // namespace tallix::jmvas
