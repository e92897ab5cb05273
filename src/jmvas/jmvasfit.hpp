// SPDX-License-Identifier: GPL-3.0-or-later
// The likelihood-ratio test between the JMV model (capture depends on the previous and the
// current site) and the AS model (capture depends on the current site): both fits of one
// group, their deviances and ranks, the rank validation and the listing lines.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.hpp"
#include "jmvas/fit_context.hpp"
#include "jmvas/likelihood.hpp"
#include "jmvas/minimizer.hpp"
#include "jmvas/uniform.hpp"
#include "results/result.hpp"

namespace tallix::jmvas {

// The objective of a fit (`f`): the deviance of the context's model at the free link-scale
// vector, with its analytic gradient when asked for. Never fails.
class DevianceObjective : public Objective {
 public:
  explicit DevianceObjective(const FitContext& ctx) : m_ev(ctx) {}
  bool evaluate(const Vec& x, double& f, Vec* gradient) override {
    f = gradient != nullptr ? m_ev.deviance_and_gradient(x, *gradient) : m_ev.deviance(x);
    return true;
  }

 private:
  DevianceEvaluator m_ev;
};

// Where a fit's diagnostics go: console lines ("Calcul des m-array effectue", the
// minimiser's table and stopping message) and the progress window of the Hessians.
struct FitHooks {
  ConsoleFn console;
  ProgressFns progress;
};

// One fitted model.
struct ModelFit {
  Model type = Model::AS;
  Vec x;  // free link-scale estimates
  Vec B;  // full biological vector at x
  double deviance = 0;
  Mat hessian;   // He: half the Hessian of the deviance, that is of minus the log-likelihood
  int rank = 0;  // numerical rank of He
  Summary summary;
};

struct JmvasFits {
  ModelFit as;
  ModelFit jmv;
};

// Newton refinement of a fitted point. The quasi-Newton stopping rules are relative to
// the deviance, so along weakly identified directions (JMV above all) a fit can stop
// measurably above its minimum. From x, each step solves (H + mu I) d = -g, with H the
// Hessian (hessien_grad), g the analytic gradient and mu a Levenberg damping that grows
// tenfold until H + mu I is positive definite and the step lowers the deviance, and
// shrinks tenfold after each success. Stops after three steps in a row that gain less than
// min_gain each, when no damping lowers the deviance, or after max_steps steps. Never returns a point with a
// higher deviance than x; impossible data (deviance exp(709)) are returned unchanged.
struct Refinement {
  Vec x;
  double deviance = 0;
  int steps = 0;  // accepted steps
};
Refinement newton_refine(const FitContext& ctx, const Vec& x, int max_steps = 100, double min_gain = 1e-6);

// Start of the AS fit on the biological scale, free parameters only: every phi(r, u, t) at
// 0.5 / s, every capture probability at 0.5.
Vec as_start(const FitContext& ctx);

// Start of the JMV fit on the biological scale, free parameters only, from the full AS
// estimates B_as: the phi block unchanged, p(r, u, t) = p(u, t) for every previous site r,
// then every entry clipped to [0.1, 0.9]. jmv is the JMV context.
Vec jmv_start(const FitContext& jmv, const Vec& B_as);

// Free link-scale vector of a biological start: math3 of the start followed by the fixed
// ones, without the fixed positions.
Vec link_start(const FitContext& ctx, const Vec& start);

// Number of singular values of M above max(rows, cols) * sigma_max * eps; 0 for an empty
// or all-zero matrix.
int numerical_rank(const Mat& M);

// Fits one model from the free link-scale start b0: minimiser, deviance (v11marray at the
// point returned) refined by newton_refine, He = 0.5 hessien_grad, rank. A fit stopped by a limit is not an error.
ModelFit fit_model(const FitContext& ctx, const Vec& b0, const FitHooks& hooks, Uniform53& rng,
                   const Options& options = {});

// Both fits of one group (`jmvasfit` up to the rank dialog): AS from as_start, then JMV from
// the AS estimates. Preconditions: data.nc >= 2, data.ns = max(max(data.his)). Without any
// capture (ns = 0) both models have no parameter: deviances 0, ranks 0.
JmvasFits jmvasfit(const gofms::GroupView& data, const FitHooks& hooks, Uniform53& rng, const Options& options = {});

// --- rank validation ---

inline constexpr std::string_view k_rank_dialog_title = "Validation of ranks";
inline constexpr std::string_view k_rank_prompt_jmv = "Rank of the JMV model:";
inline constexpr std::string_view k_rank_prompt_as = "Rank of the AS model:";

struct Ranks {
  double jmv = 0;
  double as = 0;
};

// A rank typed by the user: a decimal number, blanks around it allowed, truncated toward
// zero. Nothing when the text is not a number, or not a finite number >= 0 after
// truncation (a rank cannot be negative).
std::optional<double> parse_rank(std::string_view text);

// Asks for the two ranks (JMV first, then AS), the computed ones as defaults written as
// whole numbers. A cancelled dialog keeps the computed ranks; an answer that is not two
// valid ranks asks again. ask(defaults) shows the dialog and returns the answers, or
// nothing when cancelled.
using RankDialog = std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>& defaults)>;
Ranks validate_ranks(const Ranks& computed, const RankDialog& ask);

// What the likelihood-ratio test takes of one fitted model: its deviance and the rank of its
// Hessian as validated by the user (its number of identifiable parameters).
struct FittedModel {
  double deviance = 0;
  double rank = 0;
};

// Both models of one group, named so that they cannot be swapped: write
// LrtResult{.as = {deviance, rank}, .jmv = {deviance, rank}}.
struct LrtResult {
  FittedModel as;
  FittedModel jmv;
};

// The likelihood-ratio test of one group: the statistic devAS - devJMV, its p-value (upper
// chi-square tail with |rankJMV - rankAS| degrees of freedom: NaN for 0 degrees of freedom,
// 1 for a statistic <= 0) and the degrees of freedom rankJMV - rankAS (sign kept).
struct LrtTest {
  double statistic = 0;
  double p = 0;
  double df = 0;
};
LrtTest lrt_test(const LrtResult& fits);

// The TestResult "LRT JMV-AS" of group gg: the statistic "lrt" (value, df, p) and the two
// fits (AS first) as the minimiser left them, with the validated ranks.
results::TestResult lrt_result(int gg, const JmvasFits& fits, const LrtResult& validated);

// The model's view of one fit: deviance, parameters, rank, iterations, the minimiser's
// stopping message and whether it stopped on its success criterion.
results::Fit fit_of(const char* model, const ModelFit& fit, double validated_rank);

// The lines of an "LRT JMV-AS" TestResult.
Lines render_lrt(const results::TestResult& r);

// The two lines of one group of "LRT BETWEEN JMV && AS": the title line, then the
// statistic, its p-value and its degrees of freedom (lrt_test), each as "%7.3f".
Lines lrt_lines(const LrtResult& fits);

}  // namespace tallix::jmvas
