// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/jmvasfit.hpp"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "common/stats.hpp"
#include "common/text.hpp"
#include "jmvas/uniform.hpp"
#include "stats/chi2.hpp"

namespace tallix::jmvas {

namespace {
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
}  // namespace

Vec as_start(const FitContext& ctx) {
  Vec full = Vec::Constant(ctx.counts.npar, 0.5);
  full.head(ctx.counts.nphi) /= ctx.ns;
  return full.head(ctx.nfree());
}

Vec jmv_link_start(const FitContext& jmv, const Vec& x_as) {
  assert(jmv.model == Model::JMV);
  const int s = jmv.ns;
  const int nphi = jmv.counts.nphi;
  const int T = jmv.T();
  assert(x_as.size() == nphi + s * T - s);
  Vec out(jmv.nfree());
  out.head(nphi) = x_as.head(nphi);
  // The free capture probabilities are those of intervals 0 .. T-2.
  for (int t = 0; t + 1 < T; ++t) {
    for (int u = 0; u < s; ++u) {
      const double p = x_as(nphi + u + s * t);
      for (int r = 0; r < s; ++r) {
        out(nphi + r + s * u + s * s * t) = p;
      }
    }
  }
  return out;
}

Vec link_start(const FitContext& ctx, const Vec& start) {
  assert(start.size() == ctx.nfree());
  Vec full(ctx.counts.npar);
  full.head(ctx.nfree()) = start;
  full.tail(ctx.counts.nfix).setOnes();
  return link_vector(ctx, full).head(ctx.nfree());
}

int spectral_rank(const Mat& M) {
  if (M.size() == 0) {
    return 0;
  }
  // Rows and columns that are zero (parameters the deviance does not depend on) add zero
  // eigenvalues: leave them out of the decomposition.
  std::vector<Index> keep;
  for (Index q = 0; q < M.rows(); ++q) {
    if ((M.col(q).array() != 0).any()) keep.push_back(q);  // symmetric: its row
  }
  if (keep.empty()) {
    return 0;
  }
  Mat sub;
  if (static_cast<Index>(keep.size()) < M.rows()) {
    sub.resize(static_cast<Index>(keep.size()), static_cast<Index>(keep.size()));
    for (size_t c = 0; c < keep.size(); ++c) {
      for (size_t a = 0; a < keep.size(); ++a) sub(static_cast<Index>(a), static_cast<Index>(c)) = M(keep[a], keep[c]);
    }
  }
  const Eigen::SelfAdjointEigenSolver<Mat> eig(sub.size() > 0 ? sub : M, Eigen::EigenvaluesOnly);
  const Vec& ev = eig.eigenvalues();
  const double largest = ev.cwiseAbs().maxCoeff();
  if (!(largest > 0)) {
    return 0;
  }
  return static_cast<int>((ev.array() > k_rank_tolerance * largest).count());
}

namespace {

// A fit from b0 without the rank of its Hessian.
ModelFit fit_once(const FitContext& ctx, const Vec& b0, const FitHooks& hooks, const Options& options) {
  ModelFit out;
  out.type = ctx.model;
  DevianceObjective objective(ctx);
  MinimizeResult res = minimize(objective, b0, options, hooks.console);
  out.depends = std::move(res.depends);
  out.x = std::move(res.x);
  out.B = biological_vector(ctx, out.x);
  out.deviance = deviance_at(ctx, out.x);
  out.iterations = res.iterations;
  out.quasi_newton_iterations = res.quasi_newton_iterations;
  out.evaluations = res.evaluations;
  out.hessians = res.hessians;
  out.stop = res.stop;
  out.hessian = std::move(res.hessian);
  out.hessian *= 0.5;
  return out;
}

// The better of two fits: a converged one before one that did not converge, then the
// lower deviance.
bool better(const ModelFit& a, const ModelFit& b) {
  if (a.converged() != b.converged()) return a.converged();
  return a.deviance < b.deviance;
}

// Fits from each start, then again from the best point with its stranded link values
// pulled back into [-k_pull, k_pull], for as long as that lowers the deviance. A parameter
// whose optimum is at the edge of the parameter space runs off to infinity, where the
// deviance no longer depends on it: a fit can stop there in a flat region above a lower
// minimum it no longer sees. Pulling those parameters back in lets the next fit find it.
// Stranded: outside [-k_pull, k_pull] with a curvature (diagonal of the Hessian) at most
// k_rank_tolerance of the largest but not zero (a parameter on which the deviance does not
// depend at all cannot be stranded). The others keep their values, so the restart begins
// next to the best point and costs few iterations. When two of the starts already ended at
// the best deviance (within k_agree of it), there is no restart: two fits from different
// starts reaching one value is the same evidence a restart that gains nothing would give.
constexpr double k_pull = 1;
constexpr int k_max_restarts = 4;
constexpr double k_agree = 1e-9;

// The best point with its stranded parameters pulled back; the point itself when none is.
Vec pull_stranded(const ModelFit& fit) {
  Vec pulled = fit.x;
  const auto n = static_cast<Index>(fit.depends.size());
  if (fit.hessian.rows() != n || n == 0) return pulled;
  const double dmax = fit.hessian.diagonal().cwiseAbs().maxCoeff();
  for (Index a = 0; a < n; ++a) {
    const bool flat = std::abs(fit.hessian(a, a)) <= k_rank_tolerance * dmax;
    const bool depends = (fit.hessian.col(a).array() != 0).any();  // symmetric: its row
    const Index q = fit.depends[static_cast<size_t>(a)];
    if (flat && depends) pulled(q) = std::clamp(fit.x(q), -k_pull, k_pull);
  }
  return pulled;
}

ModelFit fit_best(const FitContext& ctx, const std::vector<Vec>& starts, const FitHooks& hooks,
                  const Options& options) {
  // One progress window for the model; the console gets the iteration table of the fit
  // kept, then one line with the deviance reached from each start.
  if (hooks.progress.open) {
    hooks.progress.open(ctx.model == Model::AS ? "Please wait while the AS model is fitted..."
                                               : "Please wait while the JMV model is fitted...");
  }
  ModelFit best;
  Lines best_lines;
  std::string summary;
  bool have = false;
  int runs = 0;
  std::vector<double> converged_deviances;  // of the converged fits so far
  // The Hessian at the end of a fit is needed only for the best one (its rank, and the
  // parameters a restart pulls back): it is computed once a fit proves better.
  Options lazy = options;
  lazy.final_hessian = false;
  const auto run = [&](const Vec& b0) {
    Lines lines;
    FitHooks quiet;
    quiet.console = [&lines](const std::string& l) { lines.push_back(l); };
    ModelFit f = fit_once(ctx, b0, quiet, lazy);
    ++runs;
    if (hooks.progress.set) {
      hooks.progress.set(std::min(0.95, static_cast<double>(runs) / static_cast<double>(starts.size() + 2)));
    }
    summary +=
        (summary.empty() ? "" : ", ") + num2str(f.deviance) + (f.converged() ? "" : " (" + stop_words(f.stop) + ")");
    if (f.converged()) converged_deviances.push_back(f.deviance);
    const bool improves = !have || better(f, best);
    const double gain = have ? best.deviance - f.deviance : 0;
    if (improves) {
      if (f.converged() && f.hessian.size() == 0 && f.x.size() > 0) {
        DevianceObjective objective(ctx);
        f.hessian = objective.hessian(f.x, f.depends);
        f.hessian *= 0.5;
        ++f.hessians;
      }
      best = std::move(f);
      best_lines = std::move(lines);
      have = true;
    }
    return improves && gain > k_agree * std::max(1.0, std::abs(best.deviance + gain));
  };
  for (const Vec& b0 : starts) {
    run(b0);
  }
  const auto agree = std::count_if(converged_deviances.begin(), converged_deviances.end(), [&](double d) {
    return std::abs(d - best.deviance) <= k_agree * std::max(1.0, std::abs(best.deviance));
  });
  for (int k = 0; k < k_max_restarts && best.x.size() > 0 && agree < 2; ++k) {
    const Vec pulled = pull_stranded(best);
    if (pulled == best.x || !run(pulled)) break;
  }
  if (hooks.progress.close) {
    hooks.progress.close();
  }
  best.rank = spectral_rank(best.hessian);
  if (hooks.console) {
    for (const auto& l : best_lines) hooks.console(l);
    hooks.console((ctx.model == Model::AS ? "AS" : "JMV") + std::string(" deviance from each start: ") + summary);
  }
  return best;
}

}  // namespace

ModelFit fit_model(const FitContext& ctx, const Vec& b0, const FitHooks& hooks, const Options& options) {
  ModelFit out = fit_once(ctx, b0, hooks, options);
  out.rank = spectral_rank(out.hessian);
  return out;
}

namespace {

// Starts spread over the link scale, uniform on [-2, 2], from a fixed seed: the same for
// every run. Models with up to k_spread_limit parameters get k_spread of them (they cost
// little there, and sparse data, whose deviances have the most minima, make small models).
constexpr Index k_spread_limit = 300;
constexpr int k_spread = 5;

void add_spread_starts(const FitContext& ctx, std::vector<Vec>& starts) {
  if (ctx.nfree() > k_spread_limit) return;
  Uniform53 rng(20261217);
  for (int k = 0; k < k_spread; ++k) {
    Vec b(ctx.nfree());
    for (Index i = 0; i < b.size(); ++i) b(i) = 4 * rng.next() - 2;
    starts.push_back(std::move(b));
  }
}

}  // namespace

JmvasFits jmvasfit(const gofms::GroupView& data, const FitHooks& hooks, const Options& options) {
  JmvasFits out;
  const FitContext as = make_fit_context(data, Model::AS, hooks.console);
  std::vector<Vec> as_starts = {link_start(as, as_start(as))};
  add_spread_starts(as, as_starts);
  out.as = fit_best(as, as_starts, hooks, options);
  const FitContext jmv = make_fit_context(data, Model::JMV, hooks.console);
  // From the AS optimum (at or below the AS deviance by construction) and from the neutral
  // start of the AS fit: JMV's deviance often has several minima.
  std::vector<Vec> jmv_starts = {jmv_link_start(jmv, out.as.x), link_start(jmv, as_start(jmv))};
  add_spread_starts(jmv, jmv_starts);
  out.jmv = fit_best(jmv, jmv_starts, hooks, options);
  return out;
}

int nominal_df(int s, int K) { return s * (s - 1) * std::max(0, K - 2); }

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

LrtResult lrt_input(const JmvasFits& fits, const Ranks& validated) {
  const auto failure = [](const ModelFit& f) { return f.converged() ? std::string() : stop_words(f.stop); };
  return LrtResult{.as = {fits.as.deviance, validated.as, failure(fits.as)},
                   .jmv = {fits.jmv.deviance, validated.jmv, failure(fits.jmv)}};
}

LrtTest lrt_test(const LrtResult& fits) {
  LrtTest t;
  if (!fits.as.failure.empty()) {
    t.not_computable = "the AS fit did not converge (" + fits.as.failure + ")";
  } else if (!fits.jmv.failure.empty()) {
    t.not_computable = "the JMV fit did not converge (" + fits.jmv.failure + ")";
  } else if (fits.jmv.rank < fits.as.rank) {
    t.not_computable = "the rank of the JMV model (" + num2str(fits.jmv.rank) +
                       ") is below the rank of the AS model (" + num2str(fits.as.rank) + ")";
  } else if (fits.jmv.deviance > fits.as.deviance) {
    t.not_computable = "the JMV deviance is above the AS deviance";
  }
  if (!t.computable()) {
    t.statistic = t.p = t.df = k_nan;
    return t;
  }
  t.statistic = fits.as.deviance - fits.jmv.deviance;
  t.df = fits.jmv.rank - fits.as.rank;
  t.p = stats::chi2_upper_tail(t.statistic, t.df);
  return t;
}

results::Fit fit_of(const char* model, const ModelFit& fit, double validated_rank) {
  results::Fit f;
  f.model = model;
  f.deviance = fit.deviance;
  f.parameters = static_cast<int>(fit.x.size());
  f.rank = validated_rank;
  f.iterations = fit.iterations;
  f.stop_reason = stop_words(fit.stop);
  f.converged = fit.converged();
  return f;
}

namespace {

constexpr const char* k_lrt_label = "Likelihood Ratio Test between the JMV and the AS models";

results::TestResult lrt_result_of(int gg, const LrtResult& validated) {
  const LrtTest t = lrt_test(validated);
  results::TestResult r = results::make_test_result(results::TestKind::LrtJmvAs, gg);
  r.statistics.push_back(results::make_statistic("lrt", k_lrt_label, t.statistic, t.df, t.p, "upper-tail",
                                                 t.computable() ? "" : "Not computable: " + t.not_computable + "."));
  return r;
}

}  // namespace

results::TestResult lrt_result(int gg, const JmvasFits& fits, const LrtResult& validated, int nominal) {
  results::TestResult r = lrt_result_of(gg, validated);
  results::Statistic& lrt = r.statistics.front();
  if (lrt.reading.empty()) {
    lrt.reading = "Degrees of freedom from the ranks of the Hessians (JMV " + num2str(validated.jmv.rank) + ", AS " +
                  num2str(validated.as.rank) + "); counted from the parameters they would be " + num2str(nominal) +
                  ": the difference is parameters these data do not identify.";
  }
  r.fits.push_back(fit_of("AS", fits.as, validated.as.rank));
  r.fits.push_back(fit_of("JMV", fits.jmv, validated.jmv.rank));
  return r;
}

Lines render_lrt(const results::TestResult& r) {
  const results::Statistic* s = results::find_statistic(r, "lrt");
  Lines lines = {"========== Likelihood Ratio Test between the JMV and the AS models ==========",
                 format_values("%7.3f", {s->value, s->p, s->df})};
  if (std::isnan(s->value) && !s->reading.empty()) {
    lines.push_back(s->reading);
  }
  return lines;
}

Lines lrt_lines(const LrtResult& fits) { return render_lrt(lrt_result_of(0, fits)); }

}  // namespace tallix::jmvas
