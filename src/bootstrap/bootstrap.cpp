// SPDX-License-Identifier: GPL-3.0-or-later
#include "bootstrap/bootstrap.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "common/text.hpp"
#include "jmvas/jmvasfit.hpp"

namespace tallix::bootstrap {

namespace {

// Marks a replicate whose statistic could not be computed; summarise() counts these NaNs as not
// computable.
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
// Both the longest wait between checks of the main loop and the shortest gap between two progress
// callbacks.
constexpr auto k_report_interval = std::chrono::milliseconds(50);

// What one worker reuses from one replicate to the next: the view the statistic reads,
// whose histories and counts simulate_into overwrites in place.
gofms::GroupView replicate_view(const SimulationPlan& plan) {
  gofms::GroupView view;
  // Only the counts are set here; simulate_into() fills his and eff for each replicate.
  view.ns = plan.ns;
  view.nc = plan.nc;
  return view;
}

// The label is followed directly by num2str(value); no space is added between them.
std::string labelled(std::string_view label, double value) { return std::string(label) + num2str(value); }

// The figures of a distribution against the observed statistic, as both listings give
// them: replicates not computable, the P-level with its convention, the mean and mean df.
void distribution_lines(Lines& lines, const Distribution& d) {
  lines.push_back(labelled("Replicates not computable =", d.not_computable));
  lines.push_back(labelled("Bootstrap P-level =", d.p_value));
  // With no computable replicate, p_value is NaN, so the formula line is left out.
  if (d.computable > 0) {
    lines.push_back("  P-level = (k + 1)/(B + 1), k =" + num2str(d.at_or_above) + " of the B =" +
                    num2str(d.computable) + " computable replicates at or above the observed statistic");
  }
  lines.push_back(labelled("Mean of the replicates =", d.mean));
  lines.push_back(labelled("Mean df of the replicates =", d.mean_df));
}

}  // namespace

// Any design other than SingleSite takes the multisite statistic.
GlobalStatistic global_statistic(Design design, const gofms::GroupView& view) {
  return design == Design::SingleSite ? single_site_statistic(view) : multisite_statistic(view);
}

Distribution run_replicates(const SimulationPlan& plan, Design design, double observed, const Options& options) {
  assert(options.replicates >= 1);
  const int n = options.replicates;
  // Every slot starts as NaN, so a replicate that is not computable keeps NaN in both vectors.
  std::vector<double> stats(static_cast<size_t>(n), k_nan);
  std::vector<double> dfs(static_cast<size_t>(n), k_nan);
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable wake;
  std::exception_ptr error;

  const auto worker = [&] {
    gofms::GroupView view = replicate_view(plan);
    while (!stop.load(std::memory_order_relaxed)) {
      // fetch_add hands each index to exactly one worker, in increasing order; once next passes n,
      // each worker that claims again gets an index at or above n and leaves.
      const int i = next.fetch_add(1);
      if (i >= n) {
        break;
      }
      try {
        // The generator is built from the seed and the index only, so replicate i does not depend
        // on which thread draws it or when.
        ReplicateRng rng(options.seed, static_cast<std::uint64_t>(i));
        simulate_into(plan, rng, view.his, view.eff);
        const GlobalStatistic s = global_statistic(design, view);
        if (s.computable()) {
          stats[static_cast<size_t>(i)] = s.chi2;
          dfs[static_cast<size_t>(i)] = s.df;
        }
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!error) {
          error = std::current_exception();
        }
        stop = true;
      }
      {
        // Counted under the lock, so the waiting thread cannot miss the wake-up.
        const std::lock_guard<std::mutex> lock(mutex);
        done.fetch_add(1);
      }
      wake.notify_one();
    }
  };

  // A count of 0 or less takes hardware_concurrency(), which may itself be 0; the clamp to [1, n]
  // gives at least one thread and never more threads than replicates (8 cores with 3 replicates
  // give 3).
  int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1, n);
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads));
  // Every worker is joined on every way out, a throwing progress callback included.
  struct Joiner {
    std::vector<std::thread>& pool;
    std::atomic<bool>& stop;
    ~Joiner() {
      stop = true;
      for (auto& t : pool) {
        if (t.joinable()) {
          t.join();
        }
      }
    }
  } joiner{pool, stop};
  for (int k = 0; k < threads; ++k) {
    pool.emplace_back(worker);
  }

  auto last_report = std::chrono::steady_clock::now();
  // The loop wakes at each finished replicate or after at most 50 ms, then reports and polls for a
  // stop.
  while (!stop.load() && done.load() < n) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait_for(lock, k_report_interval, [&] { return stop.load() || done.load() >= n; });
    }
    const auto now = std::chrono::steady_clock::now();
    // Progress is reported at most once per interval and only while replicates remain (37 of 100
    // done gives 0.37); stop_requested is asked only at these moments.
    if (now - last_report >= k_report_interval && done.load() < n) {
      last_report = now;
      if (options.progress) {
        options.progress(static_cast<double>(done.load()) / n);
      }
      if (options.stop_requested && options.stop_requested()) {
        stop = true;
      }
    }
  }
  // This is read before the join; it is true when the loop ended on a stop or an error.
  const bool stopped_early = done.load() < n;
  stop = true;
  // Joined here, the threads are no longer joinable, so the Joiner has nothing left to join.
  for (auto& t : pool) {
    t.join();
  }
  // The error is thrown again only after every worker has ended; nothing is summarised.
  if (error) {
    std::rethrow_exception(error);
  }

  // Every replicate claimed before the stop was finished, and they were claimed in order:
  // the replicates run are the first min(claims, n).
  const int run = std::min(next.load(), n);
  // This drops the trailing slots that were never claimed, so they are not counted as not
  // computable (100 requested, stopped with next at 41: 41 kept).
  stats.resize(static_cast<size_t>(run));
  dfs.resize(static_cast<size_t>(run));
  // The result is marked stopped only when fewer than n replicates ran; a stop after the last
  // claim leaves a full distribution.
  Distribution out = summarise(std::move(stats), std::move(dfs), observed, n, stopped_early && run < n);
  if (options.progress) {
    // The last report is the fraction of replicates run, 1 when all ran.
    options.progress(static_cast<double>(run) / n);
  }
  return out;
}

Distribution summarise(std::vector<double> replicates, std::vector<double> dfs, double observed, int requested,
                       bool stopped) {
  assert(replicates.size() == dfs.size());
  Distribution out;
  out.requested = requested;
  out.stopped = stopped;
  out.replicates = std::move(replicates);
  out.replicate_dfs = std::move(dfs);
  int computable = 0;
  int at_or_above = 0;
  double sum = 0;
  double df_sum = 0;
  for (size_t i = 0; i < out.replicates.size(); ++i) {
    const double x = out.replicates[i];
    // A not computable replicate adds neither to the sums nor to the count B.
    if (std::isnan(x)) {
      ++out.not_computable;
      continue;
    }
    ++computable;
    sum += x;
    df_sum += out.replicate_dfs[i];
    if (x >= observed) {
      ++at_or_above;
    }
  }
  // The observed data count as one more draw from the model: P = (k + 1) / (B + 1), which is
  // never 0 (with none of B replicates as large, the p-value is below 1 / (B + 1), not 0).
  out.computable = computable;
  out.at_or_above = at_or_above;
  // With B = 99 computable replicates and k = 4 at or above the observed value, P = 5/100 = 0.05.
  out.p_value = computable > 0 ? (at_or_above + 1.0) / (computable + 1.0) : k_nan;
  out.mean = computable > 0 ? sum / computable : k_nan;
  out.mean_df = computable > 0 ? df_sum / computable : k_nan;
  return out;
}

FittedModel fit_group_model(Design design, const gofms::GroupView& view, const jmvas::ConsoleFn& console) {
  assert(view.nc >= 2 && view.ns >= 1);
  // The AS model is always fitted, started from as_start() passed through link_start(); the design
  // only changes the name given to it.
  const jmvas::FitContext ctx = jmvas::make_fit_context(view, jmvas::Model::AS, console);
  const jmvas::FitHooks hooks{console, {}};
  const jmvas::ModelFit fit = jmvas::fit_model(ctx, jmvas::link_start(ctx, jmvas::as_start(ctx)), hooks);
  FittedModel out;
  out.name = design == Design::SingleSite ? "CJS phi(t) p(t)" : "AS";
  out.B = fit.B;
  out.deviance = fit.deviance;
  out.parameters = ctx.nfree();
  out.rank = fit.rank;
  out.iterations = fit.iterations;
  out.converged = fit.converged();
  out.stop_reason = jmvas::stop_words(fit.stop);
  return out;
}

GroupBootstrap bootstrap_group(Design design, int group, const gofms::GroupView& view, const Options& options,
                               const jmvas::ConsoleFn& console) {
  GroupBootstrap out;
  out.group = group;
  out.design = design;
  out.seed = options.seed;
  out.observed = global_statistic(design, view);
  out.distribution.requested = options.replicates;
  out.distribution.p_value = k_nan;
  out.distribution.mean = k_nan;
  out.distribution.mean_df = k_nan;
  // Both early returns leave a distribution with no replicates, NaN figures and the requested
  // count set.
  if (!out.observed.computable()) {
    return out;
  }
  out.model = fit_group_model(design, view, console);
  // Replicates simulated from a fit that did not reach its optimum would test another model.
  if (!out.model.converged) {
    return out;
  }
  // The replicates are simulated from the fitted parameters B, and each is compared with the
  // observed chi2.
  const SimulationPlan plan = make_plan(view, out.model.B);
  out.distribution = run_replicates(plan, design, out.observed.chi2, options);
  return out;
}

Lines bootstrap_lines(const GroupBootstrap& r) {
  Lines lines;
  lines.push_back(labelled("BOOTSTRAP GOF, group =", r.group));
  const char* test = r.design == Design::SingleSite ? "Global test: TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL"
                                                    : "Global test: Test3G + Test M";
  lines.emplace_back(test);
  // These exits match those of bootstrap_group(): no observed statistic, then a fit that did not
  // converge.
  if (!r.observed.computable()) {
    lines.emplace_back("The observed statistic cannot be calculated: no component could be tested");
    return lines;
  }
  const Distribution& d = r.distribution;
  lines.push_back("Model fitted: " + r.model.name);
  if (!r.model.converged) {
    lines.push_back("Not computable: the " + r.model.name + " fit did not converge (" + r.model.stop_reason + ")");
    return lines;
  }
  lines.push_back(labelled("Deviance =", r.model.deviance));
  lines.push_back(labelled("Rank of the Hessian =", r.model.rank));
  lines.push_back(labelled("Observed Chi2 =", r.observed.chi2));
  lines.push_back(labelled("df =", r.observed.df));
  lines.push_back(labelled("Replicates =", d.requested));
  // The seed is converted to double for num2str().
  lines.push_back(labelled("Seed =", static_cast<double>(r.seed)));
  if (d.stopped) {
    lines.push_back("Stopped after " + num2str(d.run()) + " of " + num2str(d.requested) + " replicates");
  }
  distribution_lines(lines, d);
  lines.push_back(labelled("c-hat (observed/mean) =", r.chat_bootstrap()));
  lines.push_back(labelled("c-hat (chi2/df) =", r.chat_df()));
  return lines;
}

SumBootstrap bootstrap_sum(const std::vector<GroupBootstrap>& groups) {
  SumBootstrap out;
  out.distribution.p_value = k_nan;
  out.distribution.mean = k_nan;
  out.distribution.mean_df = k_nan;
  std::vector<const Distribution*> parts;  // the groups that add a statistic
  // Every group is listed in groups, even one skipped for lack of a statistic; design and
  // requested end up taken from the last group.
  for (const GroupBootstrap& g : groups) {
    out.groups.push_back(g.group);
    out.design = g.design;
    out.distribution.requested = g.distribution.requested;
    if (!g.observed.computable()) {
      continue;
    }
    // A single group whose fit did not converge, or whose bootstrap was stopped, makes the whole
    // sum not computable.
    if (!g.model.converged) {
      out.not_computable = "the fit of group " + num2str(g.group) + " did not converge";
      return out;
    }
    if (g.distribution.stopped) {
      out.not_computable = "the bootstrap was stopped before every group had all its replicates";
      return out;
    }
    out.observed += g.observed.chi2;
    out.observed_df += g.observed.df;
    parts.push_back(&g.distribution);
  }
  if (parts.empty()) {
    out.not_computable = "no group has a testable component";
    return out;
  }
  const size_t n = parts.front()->replicates.size();
  for (const Distribution* d : parts) {
    if (d->replicates.size() != n) {
      out.not_computable = "the groups ran different numbers of replicates";
      return out;
    }
  }
  // Sum b takes index (b + k) mod n from part k, so the K parts of one sum use K different indices
  // only when n is at least K.
  if (n < parts.size()) {
    out.not_computable =
        "fewer replicates than groups: a replicate of the sum needs one from another stream for "
        "each group";
    return out;
  }
  std::vector<double> sums(n, 0.0);
  std::vector<double> dfs(n, 0.0);
  for (size_t b = 0; b < n; ++b) {
    for (size_t k = 0; k < parts.size(); ++k) {
      // With n = 3 and two groups: sum 0 = g0[0] + g1[1], sum 1 = g0[1] + g1[2], sum 2 = g0[2] +
      // g1[0]; each replicate of each group is used once.
      const size_t i = (b + k) % n;
      sums[b] += parts[k]->replicates[i];  // NaN when that replicate is not computable
      dfs[b] += parts[k]->replicate_dfs[i];
    }
  }
  // The sum is never marked stopped, since stopped groups were refused above.
  out.distribution = summarise(std::move(sums), std::move(dfs), out.observed, parts.front()->requested, false);
  return out;
}

Lines bootstrap_sum_lines(const SumBootstrap& r, const std::string& groups_label) {
  Lines lines;
  lines.push_back("BOOTSTRAP GOF, " + groups_label);
  lines.emplace_back(r.design == Design::SingleSite ? "Global test: TEST3.SR + TEST3.SM + TEST2.CT + TEST2.CL"
                                                    : "Global test: Test3G + Test M");
  lines.emplace_back("Sum over the groups: replicate b adds one replicate of each group");
  // A sum that is not computable gives only its reason, with no figures.
  if (!r.not_computable.empty()) {
    lines.push_back("Not computable: " + r.not_computable);
    return lines;
  }
  const Distribution& d = r.distribution;
  lines.push_back(labelled("Observed Chi2 =", r.observed));
  lines.push_back(labelled("df =", r.observed_df));
  lines.push_back(labelled("Replicates =", d.requested));
  distribution_lines(lines, d);
  lines.push_back(labelled("c-hat (observed/mean) =", r.chat_bootstrap()));
  lines.push_back(labelled("c-hat (chi2/df) =", r.chat_df()));
  return lines;
}

}  // namespace tallix::bootstrap
