// SPDX-License-Identifier: GPL-3.0-or-later
// Times the parametric bootstrap of the global goodness-of-fit test, as the command
// "Bootstrap GOF and c-hat" runs it per group: the fit, then the replicates on every
// hardware thread. Targets: dipper (single site, both groups) with 1,000 replicates under
// 5 s; geese (three sites) with 200 replicates under 30 s.
//
// Usage: bootstrap_bench [SOURCE-DIR] [RUNS]   (defaults: the source tree of the build, 3)
// Prints the best of RUNS runs of each case and where the time of one replicate goes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bootstrap/bootstrap.hpp"
#include "data/mark.hpp"

using namespace tallix;
using namespace tallix::bootstrap;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Data {
  HistoryMatrix X;
  CountMatrix effX;
};

Data load(const std::string& path) {
  auto file = data::read_mark(path);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), file.error().c_str());
    std::exit(1);
  }
  auto counts = data::mark_group_counts(*file, 0);
  if (!counts) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), counts.error().c_str());
    std::exit(1);
  }
  return {file->X, *counts};
}

gofms::GroupView view_of(const Data& d, Index group) {
  gofms::GroupView v;
  v.his = d.X;
  v.eff = d.effX.col(group).cast<double>();
  v.ns = d.X.maxCoeff();
  v.nc = static_cast<int>(d.X.cols());
  return v;
}

// Best wall time of the whole command (every group: fit and replicates) over runs.
void bench(const char* name, const Data& d, Design design, int replicates, double target, int runs) {
  std::vector<GroupBootstrap> results;
  double best = 1e300;
  double best_fit = 0;
  for (int run = 0; run < runs; ++run) {
    results.clear();
    double fit_time = 0;
    const auto start = Clock::now();
    for (Index g = 0; g < d.effX.cols(); ++g) {
      const gofms::GroupView view = view_of(d, g);
      const auto fit_start = Clock::now();
      const FittedModel model = fit_group_model(design, view, {});
      fit_time += seconds_since(fit_start);
      GroupBootstrap r;
      r.group = static_cast<int>(g + 1);
      r.design = design;
      r.observed = global_statistic(design, view);
      r.model = model;
      Options options;
      options.replicates = replicates;
      r.distribution = run_replicates(make_plan(view, model.B), design, r.observed.chi2, options);
      results.push_back(r);
    }
    const double t = seconds_since(start);
    if (t < best) {
      best = t;
      best_fit = fit_time;
    }
  }
  std::printf("%s: %d replicates x %ld group(s), %u hardware threads: best %.3f s of %d runs (fits %.3f s), "
              "target %.0f s: %s\n",
              name, replicates, static_cast<long>(d.effX.cols()), std::thread::hardware_concurrency(), best, runs,
              best_fit, target, best < target ? "met" : "MISSED");
  for (const auto& r : results) {
    std::printf("  group %d: observed %.4f on %g df, p %.4f, mean %.4f, c-hat %.4f (chi2/df %.4f), "
                "not computable %d\n",
                r.group, r.observed.chi2, r.observed.df, r.distribution.p_value, r.distribution.mean,
                r.chat_bootstrap(), r.chat_df(), r.distribution.not_computable);
  }

  // Where one replicate's time goes, on one thread: simulation versus statistic.
  const gofms::GroupView view = view_of(d, 0);
  const SimulationPlan plan = make_plan(view, results.front().model.B);
  gofms::GroupView rep = view;
  const int n = std::min(replicates, 200);
  double sim = 0;
  double stat = 0;
  for (int i = 0; i < n; ++i) {
    ReplicateRng rng(1, static_cast<std::uint64_t>(i));
    auto t0 = Clock::now();
    simulate_into(plan, rng, rep.his, rep.eff);
    sim += seconds_since(t0);
    t0 = Clock::now();
    (void)global_statistic(design, rep);
    stat += seconds_since(t0);
  }
  std::printf("  one replicate of group 1 on one thread: simulation %.3f ms, statistic %.3f ms (%ld animals)\n",
              1e3 * sim / n, 1e3 * stat / n, static_cast<long>(plan.animals()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : TALLIX_SOURCE_DIR;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  bench("dipper", load(dir + "/examples/dipper.inp"), Design::SingleSite, 1000, 5, runs);
  bench("geese", load(dir + "/examples/geese.inp"), Design::Multisite, 200, 30, runs);
  return 0;
}
