// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/jmvasfit.hpp"

#include <Eigen/Cholesky>
#include <Eigen/SVD>
#include <algorithm>
#include <cassert>
#include <cmath>

#include "common/stats.hpp"
#include "common/text.hpp"
#include "stats/chi2.hpp"

namespace tallix::jmvas {

Vec as_start(const FitContext& ctx) {
  Vec full = Vec::Constant(ctx.counts.npar, 0.5);
  full.head(ctx.counts.nmathphi) /= ctx.ns;
  return full.head(ctx.nfree());
}

Vec jmv_start(const FitContext& jmv, const Vec& B_as) {
  assert(jmv.types == Model::JMV);
  const int s = jmv.ns;
  const int nphi = jmv.counts.nphi;
  assert(B_as.size() == nphi + s * jmv.T());
  Vec full(jmv.counts.npar);
  full.head(nphi) = B_as.head(nphi);
  for (int t = 0; t < jmv.T(); ++t) {
    for (int u = 0; u < s; ++u) {
      const double p = B_as(nphi + u + s * t);
      for (int r = 0; r < s; ++r) {
        full(nphi + r + s * u + s * s * t) = p;
      }
    }
  }
  full = full.cwiseMax(0.1).cwiseMin(0.9);
  return full.head(jmv.nfree());
}

Vec link_start(const FitContext& ctx, const Vec& start) {
  assert(start.size() == ctx.nfree());
  Vec full(ctx.counts.npar);
  full.head(ctx.nfree()) = start;
  full.tail(ctx.counts.nfix).setOnes();
  return math3(ctx, full).head(ctx.nfree());
}

int numerical_rank(const Mat& M) {
  if (M.size() == 0) {
    return 0;
  }
  Eigen::BDCSVD<Mat> svd(M);
  const Vec& sv = svd.singularValues();
  const double tol = static_cast<double>(std::max(M.rows(), M.cols())) * sv(0) * k_eps;
  return static_cast<int>((sv.array() > tol).count());
}

ModelFit fit_model(const FitContext& ctx, const Vec& b0, const FitHooks& hooks, Uniform53& rng,
                   const Options& options) {
  ModelFit out;
  out.type = ctx.types;
  DevianceObjective objective(ctx);
  MinimizeResult res = fminunc_bis(objective, b0, options, rng, hooks.console);
  out.summary = res.summary;
  const Refinement refined = newton_refine(ctx, res.x);
  if (refined.steps > 0 && hooks.console) {
    hooks.console("Newton refinement: deviance lowered by " + num2str(v11marray(ctx, res.x) - refined.deviance) +
                  " in " + std::to_string(refined.steps) + " steps");
  }
  out.x = refined.x;
  out.B = biol4(ctx, out.x);
  out.deviance = v11marray(ctx, out.x);
  out.hessian = 0.5 * hessien_grad(ctx, out.x, hooks.progress);
  out.rank = numerical_rank(out.hessian);
  return out;
}

Refinement newton_refine(const FitContext& ctx, const Vec& x0, int max_steps, double min_gain) {
  Refinement out{x0, 0, 0};
  DevianceEvaluator ev(ctx);
  Vec g;
  double f = ev.deviance_and_gradient(out.x, g);
  out.deviance = f;
  if (x0.size() == 0 || !(f < k_impossible_deviance) || !g.allFinite()) {
    return out;
  }
  const Index n = x0.size();
  double mu = 1e-6;
  int small_gains = 0;
  for (int step = 0; step < max_steps; ++step) {
    const Mat H = hessien_grad(ctx, out.x, {});
    if (!H.allFinite()) {
      break;
    }
    bool lowered = false;
    double gain = 0;
    for (int attempt = 0; attempt < 40 && !lowered; ++attempt) {
      // A Cholesky factor exists only when H + mu I is positive definite; otherwise the
      // damping grows, as it does after a step that does not lower the deviance.
      const Eigen::LLT<Mat> llt(H + mu * Mat::Identity(n, n));
      if (llt.info() != Eigen::Success) {
        mu *= 10;
        continue;
      }
      const Vec xn = out.x - llt.solve(g);
      Vec gn;
      const double fn = ev.deviance_and_gradient(xn, gn);
      if (fn < f && gn.allFinite()) {
        gain = f - fn;
        out.x = xn;
        f = fn;
        g = gn;
        lowered = true;
        mu = std::max(mu / 10, 1e-12);
      } else {
        mu *= 10;
      }
    }
    if (!lowered) {
      break;
    }
    ++out.steps;
    // Along a ridge the gains can stay small for a step or two while the damping adapts
    // and grow again: stop after three small gains in a row.
    small_gains = gain < min_gain ? small_gains + 1 : 0;
    if (small_gains == 3) {
      break;
    }
  }
  out.deviance = f;
  return out;
}

JmvasFits jmvasfit(const gofms::GroupView& data, const FitHooks& hooks, Uniform53& rng, const Options& options) {
  JmvasFits out;
  const FitContext as = make_fit_context(data, Model::AS, hooks.console);
  out.as = fit_model(as, link_start(as, as_start(as)), hooks, rng, options);
  const FitContext jmv = make_fit_context(data, Model::JMV, hooks.console);
  out.jmv = fit_model(jmv, link_start(jmv, jmv_start(jmv, out.as.B)), hooks, rng, options);
  return out;
}

std::optional<double> parse_rank(std::string_view text) {
  const std::optional<double> value = parse_number(text);
  if (!value) {
    return std::nullopt;
  }
  const double rank = std::trunc(*value);
  if (rank < 0) {
    return std::nullopt;
  }
  return rank + 0.0;  // -0 (from "-0.5") becomes 0
}

Ranks validate_ranks(const Ranks& computed, const RankDialog& ask) {
  const std::vector<std::string> defaults = {num2str(computed.jmv), num2str(computed.as)};
  while (true) {
    const auto answer = ask(defaults);
    if (!answer) {
      return computed;
    }
    if (answer->size() == 2) {
      const auto jmv = parse_rank((*answer)[0]);
      const auto as = parse_rank((*answer)[1]);
      if (jmv && as) {
        return {*jmv, *as};
      }
    }
  }
}

LrtTest lrt_test(const LrtResult& fits) {
  LrtTest t;
  t.statistic = fits.as.deviance - fits.jmv.deviance;
  t.df = fits.jmv.rank - fits.as.rank;
  // The upper tail at a statistic below 0 is 1: a JMV fit worse than the AS fit (rounding,
  // or a fit stopped early) must not give a p-value above 1.
  t.p = stats::chi2_upper_tail(t.statistic, std::abs(t.df));
  return t;
}

results::Fit fit_of(const char* model, const ModelFit& fit, double validated_rank) {
  results::Fit f;
  f.model = model;
  f.deviance = fit.deviance;
  f.parameters = static_cast<int>(fit.x.size());
  f.rank = validated_rank;
  f.iterations = fit.summary.iterations;
  for (const auto& line : fit.summary.message) {
    if (!f.stop_reason.empty()) {
      f.stop_reason += ' ';
    }
    f.stop_reason += line;
  }
  f.converged = fit.summary.exit_flag == 1;
  return f;
}

namespace {

results::TestResult lrt_result_of(int gg, const LrtResult& validated) {
  const LrtTest t = lrt_test(validated);
  results::TestResult r;
  r.test = "LRT JMV-AS";
  r.group = gg;
  r.statistics.push_back(results::make_statistic("lrt", "Likelihood Ratio Test between the JMV and the AS models",
                                                 t.statistic, t.df, t.p, "upper-tail"));
  return r;
}

}  // namespace

results::TestResult lrt_result(int gg, const JmvasFits& fits, const LrtResult& validated) {
  results::TestResult r = lrt_result_of(gg, validated);
  r.fits.push_back(fit_of("AS", fits.as, validated.as.rank));
  r.fits.push_back(fit_of("JMV", fits.jmv, validated.jmv.rank));
  return r;
}

Lines render_lrt(const results::TestResult& r) {
  const results::Statistic* s = results::find_statistic(r, "lrt");
  return {"========== Likelihood Ratio Test between the JMV and the AS models ==========",
          format_values("%7.3f", {s->value, s->p, s->df})};
}

Lines lrt_lines(const LrtResult& fits) { return render_lrt(lrt_result_of(0, fits)); }

}  // namespace tallix::jmvas
