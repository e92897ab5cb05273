// SPDX-License-Identifier: GPL-3.0-or-later
// Parametric bootstrap of the global goodness-of-fit test of one group, and its c-hat.
//
// The model is fitted once by maximum likelihood: the AS model, which with one site is the
// CJS model phi(t) p(t). Each replicate is a data set simulated from the fitted model
// with the observed releases and losses on capture (simulate.hpp); the global statistic
// (statistic.hpp) of every replicate gives its bootstrap distribution:
//   p-value = (k + 1) / (B + 1), k of the B computable replicates with a statistic >= the
//             observed one (the observed data count as one draw more: never 0),
//   mean    = mean statistic of the computable replicates,
//   c-hat   = observed / mean, beside the classic c-hat = observed / df.
// Replicates run on worker threads, each with its own generator stream (simulate.hpp), so
// a run gives the same numbers whatever the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bootstrap/simulate.hpp"
#include "bootstrap/statistic.hpp"
#include "common/types.hpp"
#include "gofms/group_view.hpp"
#include "jmvas/fit_context.hpp"

namespace tallix::bootstrap {

// Which global test is bootstrapped: the single-site test (TEST3.SR + TEST3.SM + TEST2.CT
// + TEST2.CL, the model CJS phi(t) p(t)) or the multisite one (Test3G + Test M, the model
// AS).
enum class Design { SingleSite, Multisite };

// The global statistic of the design on one group view.
GlobalStatistic global_statistic(Design design, const gofms::GroupView& view);

struct Options {
  int replicates = 1000;
  std::uint64_t seed = 1;
  int threads = 0;  // worker threads; 0: one per hardware thread
  // Called on the calling thread, never on a worker: the fraction of the replicates done
  // (0..1) at most every 50 ms and once at the end. May be empty.
  std::function<void(double)> progress;
  // Polled on the calling thread as often as progress: true stops the run. The replicates
  // already started are finished; the others are not run. May be empty.
  std::function<bool()> stop_requested;
};

// The bootstrap distribution of a statistic and what is read from it.
struct Distribution {
  // Statistic of replicate i (0-based, in the order of the replicate numbers), NaN when
  // not computable. Holds the replicates run: all of them, or a first part after a stop.
  std::vector<double> replicates;
  std::vector<double> replicate_dfs;  // df of each replicate's statistic, NaN where not computable
  int requested = 0;
  int not_computable = 0;  // replicates whose statistic is not computable
  bool stopped = false;    // the run was stopped before all requested replicates ran
  int computable = 0;      // replicates with a statistic (B)
  int at_or_above = 0;     // of which at or above the observed statistic (k)
  double p_value = 0;      // (k + 1) / (B + 1); NaN without a computable replicate
  double mean = 0;         // NaN without a computable replicate
  // Mean df of the computable replicates (NaN without one): pooling, exact tests and
  // untestable components make it differ from the observed df, which is why the mean of
  // the replicates, not the df, is the yardstick of the bootstrap c-hat.
  double mean_df = 0;
  int run() const { return static_cast<int>(replicates.size()); }
};

// The distribution of replicates run (statistics and their df, NaN where not computable)
// against the observed statistic: k, B, the P-level, the mean and the mean df.
Distribution summarise(std::vector<double> replicates, std::vector<double> dfs, double observed, int requested,
                       bool stopped);

// Runs replicates 0..options.replicates-1: replicate i simulates the plan with
// ReplicateRng(options.seed, i) and computes the design's statistic, compared with
// `observed`. A worker's exception stops the run and is rethrown here once every worker
// has ended. Precondition: options.replicates >= 1.
Distribution run_replicates(const SimulationPlan& plan, Design design, double observed, const Options& options);

// The model fitted to one group.
struct FittedModel {
  std::string name;  // "CJS phi(t) p(t)" or "AS"
  Vec B;             // full biological vector (AS layout)
  double deviance = 0;
  int parameters = 0;  // free parameters of the fit
  int rank = 0;        // numerical rank of its Hessian: the identifiable parameters
  int iterations = 0;
  bool converged = false;  // the minimiser stopped on a tolerance, not on a limit
  std::string stop_reason;  // how the minimiser stopped, in words
};

// Fits the AS model (CJS with one site) to the group in view by maximum likelihood from
// the usual start (every phi(r, u, t) at 0.5 / s, every p at 0.5), with its own fresh
// generator for the minimiser's random restarts so that the fit does not depend on what
// ran before. Console lines of the fit go to console (may be empty).
// Preconditions: view.nc >= 2, view.ns = max(max(view.his)) >= 1.
FittedModel fit_group_model(Design design, const gofms::GroupView& view, const jmvas::ConsoleFn& console);

// Everything the bootstrap of one group reports.
struct GroupBootstrap {
  int group = 0;  // 1-based
  Design design = Design::SingleSite;
  GlobalStatistic observed;
  FittedModel model;
  Distribution distribution;  // empty (no replicate run) when observed is not computable
  std::uint64_t seed = 0;
  double chat_bootstrap() const { return observed.chi2 / distribution.mean; }  // observed / mean
  double chat_df() const { return observed.chi2 / observed.df; }                // observed / df
};

// The bootstrap of group `group` (1-based, for the listing) in view: observed statistic,
// fit, plan, replicates. When the observed statistic is not computable nothing is fitted
// or simulated.
GroupBootstrap bootstrap_group(Design design, int group, const gofms::GroupView& view, const Options& options,
                               const jmvas::ConsoleFn& console);

// The listing lines of one group:
//   "BOOTSTRAP GOF, group =<g>"
//   "Model: <name>", "Deviance =<d>", "Rank of the Hessian =<r>", "Statistic: <test sum>",
//   "Observed statistic =<x>", "df =<df>", "Replicates =<n>", "Seed =<seed>",
//   "Replicates not computable =<k>", "Bootstrap P-level =<p>", the convention of P
//   ("  P-level = (k + 1)/(B + 1), k =<k> of the B =<B> computable replicates at or above
//   the observed statistic"), "Mean of the replicates =<m>",
//   "Mean df of the replicates =<d>", "c-hat (observed/mean) =<c>", "c-hat (chi2/df) =<c>",
// values written as num2str writes them; a fit stopped by a limit says so after the model
// line ("The fit stopped before convergence: <reason>"); a stopped run says how many
// replicates ran, and
// a group whose observed statistic is not computable says so instead of the figures.
Lines bootstrap_lines(const GroupBootstrap& result);

// The bootstrap of the global test summed over groups. The groups' data are independent, so
// a replicate of the sum adds one replicate of each group. Replicate i of every group is
// drawn from stream i of the same seed, so replicate b of the sum takes replicate
// (b + k) mod B of its k-th group (k = 0, 1, ...): no two of its parts share a stream.
// A group with no testable component adds nothing (0 on 0 df), as in the sum of the
// observed tests.
struct SumBootstrap {
  std::vector<int> groups;  // 1-based, increasing
  Design design = Design::SingleSite;
  double observed = 0;     // the sum of the groups' observed statistics
  double observed_df = 0;  // and of their df
  Distribution distribution;
  std::string not_computable;  // why the sum has no bootstrap; empty when it has one
  double chat_bootstrap() const { return observed / distribution.mean; }
  double chat_df() const { return observed / observed_df; }
};

// The sum over the groups bootstrapped (in group order). Not computable when a group's fit
// did not converge, a run was stopped before its end or a group was not run, or there are
// fewer replicates than groups to pair.
SumBootstrap bootstrap_sum(const std::vector<GroupBootstrap>& groups);

// The listing lines of the sum: "BOOTSTRAP GOF, all groups" (or "groups 1, 3"), then the
// figures of bootstrap_lines without those of a fit, or why the sum is not computable.
Lines bootstrap_sum_lines(const SumBootstrap& result, const std::string& groups_label);

}  // namespace tallix::bootstrap
