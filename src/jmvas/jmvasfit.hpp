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
#include "jmvas/hessian.hpp"
#include "jmvas/likelihood.hpp"
#include "jmvas/minimizer.hpp"
#include "results/result.hpp"

namespace tallix::jmvas {

// The objective of a fit (`f`): the deviance of the context's model at the free link-scale
// vector, its analytic gradient and its exact Hessian (the Hessian's columns shared out over
// `threads` threads).
class DevianceObjective : public Objective {
 public:
  explicit DevianceObjective(const FitContext& ctx, int threads = 2) : m_ev(ctx), m_threads(threads) {}
  double value(const Vec& x) override { return m_ev.deviance(x); }
  double value_and_gradient(const Vec& x, Vec& gradient) override { return m_ev.deviance_and_gradient(x, gradient); }
  Mat hessian(const Vec& x, const std::vector<Index>& params) override {
    return exact_hessian(m_ev.context(), x, params, m_threads);
  }

 private:
  DevianceEvaluator m_ev;
  int m_threads;
};

// Where a fit's diagnostics go: console lines ("Calcul des m-array effectue", the
// minimiser's iteration table and its stop) and a progress window per fit.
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
  std::vector<Index> depends;       // the parameters of x the deviance depends on
  Mat hessian;                      // He: half the Hessian of the deviance, that is of minus the
                                    // log-likelihood, over the parameters in depends (those on
                                    // which it does not depend add only zero rows and columns)
  int rank = 0;                     // spectral_rank(He)
  int iterations = 0;               // Newton iterations
  int quasi_newton_iterations = 0;  // iterations of the quasi-Newton stage before them
  int evaluations = 0;              // deviance evaluations (with or without gradient)
  int hessians = 0;
  Stop stop = Stop::NotFinite;
  bool converged() const { return stop == Stop::Converged; }
};

struct JmvasFits {
  ModelFit as;
  ModelFit jmv;
};

// Start of the AS fit on the biological scale, free parameters only: every phi(r, u, t) at
// 0.5 / s, every capture probability at 0.5.
Vec as_start(const FitContext& ctx);

// Free link-scale vector of a biological start: link_vector of the start followed by the fixed
// ones, without the fixed positions.
Vec link_start(const FitContext& ctx, const Vec& start);

// Start of the JMV fit: the AS estimates x_as (free link-scale vector of the AS model)
// mapped into JMV's parameters, p(r, u, t) = p(u, t) for every previous site r, phi
// unchanged. The link values are copied, not recomputed, so the JMV deviance at this start
// is the AS deviance to the last bit: the JMV fit, which only ever lowers its deviance,
// ends at or below the AS deviance and the likelihood-ratio statistic cannot be negative.
// jmv is the JMV context.
Vec jmv_link_start(const FitContext& jmv, const Vec& x_as);

// Relative tolerance of the rank: eigenvalues of He above this fraction of the largest
// count as identified directions. At a converged fit a parameter the data do not identify,
// or one whose optimum lies at the edge of the parameter space (at infinity on the link
// scale), leaves an eigenvalue many orders of magnitude below this.
inline constexpr double k_rank_tolerance = 1e-8;

// Number of eigenvalues of the symmetric matrix M above k_rank_tolerance times the largest
// one; 0 for an empty or all-zero matrix.
int spectral_rank(const Mat& M);

// Fits one model from the free link-scale start b0 (minimize with the deviance, its
// gradient and exact Hessian), then the deviance (deviance_at) at the point reached, He =
// half the exact Hessian there and its rank. A fit that did not converge is returned as
// it stopped, with its stop; it is not an error. Polls the stop flag.
ModelFit fit_model(const FitContext& ctx, const Vec& b0, const FitHooks& hooks, const Options& options = {});

// Both fits of one group (`jmvasfit` up to the rank dialog): AS from as_start, then JMV from
// the AS estimates (jmv_link_start). Preconditions: data.nc >= 2, data.ns =
// max(max(data.his)). Without any capture (ns = 0) both models have no parameter: deviances
// 0, ranks 0.
JmvasFits jmvasfit(const gofms::GroupView& data, const FitHooks& hooks, const Options& options = {});

// Degrees of freedom of the test counted from the models' parameters: JMV has s(s - 1)(K - 2)
// more free parameters than AS, and with the capture probabilities of the last occasion
// fixed neither model has parameters that no data could identify.
int nominal_df(int s, int K);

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
// Hessian as validated by the user (its number of identifiable parameters), and how its fit
// stopped: empty when it converged, else the stop in words ("stopped at the iteration
// limit", ...).
struct FittedModel {
  double deviance = 0;
  double rank = 0;
  std::string failure = {};
};

// Both models of one group, named so that they cannot be swapped: write
// LrtResult{.as = {deviance, rank}, .jmv = {deviance, rank}}.
struct LrtResult {
  FittedModel as;
  FittedModel jmv;
};

// The test's view of both fits of one group with their validated ranks.
LrtResult lrt_input(const JmvasFits& fits, const Ranks& validated);

// The likelihood-ratio test of one group: the statistic devAS - devJMV, its p-value (upper
// chi-square tail with rankJMV - rankAS degrees of freedom: NaN for 0 degrees of freedom)
// and the degrees of freedom rankJMV - rankAS. Not computable (statistic, p and df NaN,
// with the reason in plain words) when a fit did not converge, when the JMV rank is below
// the AS rank, or when the JMV deviance is above the AS deviance (JMV contains AS, so a
// JMV fit worse than the AS fit has not reached its optimum).
struct LrtTest {
  double statistic = 0;
  double p = 0;
  double df = 0;
  std::string not_computable;  // the reason; empty when the test is computed
  bool computable() const { return not_computable.empty(); }
};
LrtTest lrt_test(const LrtResult& fits);

// The TestResult "LRT JMV-AS" of group gg: the statistic "lrt" (value, df, p; NaN with the
// reason as its reading when not computable, else a reading that sets the rank-based df
// beside `nominal`, the df counted from the parameters) and the two fits (AS first) with
// the validated ranks.
results::TestResult lrt_result(int gg, const JmvasFits& fits, const LrtResult& validated, int nominal);

// The model's view of one fit: deviance, parameters, rank, iterations, its stop in words
// and whether it converged.
results::Fit fit_of(const char* model, const ModelFit& fit, double validated_rank);

// The lines of an "LRT JMV-AS" TestResult: the title line and the statistic, its p-value and
// its degrees of freedom, each as "%7.3f"; when the test is not computable, those three
// are NaN and one more line gives the reason.
Lines render_lrt(const results::TestResult& r);

// The lines of one group of "LRT BETWEEN JMV && AS" (render_lrt of lrt_test).
Lines lrt_lines(const LrtResult& fits);

}  // namespace tallix::jmvas
