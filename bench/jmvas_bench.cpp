// SPDX-License-Identifier: GPL-3.0-or-later
// Times the JMV-versus-AS test of one group: both fits with their exact Hessians and ranks
// (everything but the rank dialog), on simulated multisite data and on a 16-site file of
// four histories; reports per fit the iterations, the Hessians and the cost of one
// deviance with its gradient.
//
// Usage: jmvas_bench [--quick]   (--quick leaves out the 2,000,000-history case)
// Environment: JMVAS_BENCH_ONLY=<case number> runs one case; JMVAS_BENCH_VERBOSE=1 shows the
// fits' console lines; JMVAS_BENCH_FITS_ONLY=1 leaves out the timing of one evaluation and of
// one Hessian (for profiling the fits alone).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "jmvas/jmvasfit.hpp"
#include "jmvas/simulate.hpp"

using namespace tallix;
using namespace tallix::jmvas;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Median time of repeated calls of body, repeated until at least min_total seconds.
template <typename Body>
double median_time(Body body, double min_total, int min_runs) {
  std::vector<double> times;
  double total = 0;
  while (static_cast<int>(times.size()) < min_runs || total < min_total) {
    const auto start = std::chrono::steady_clock::now();
    body();
    times.push_back(seconds_since(start));
    total += times.back();
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// One row per animal: the histories as a file holding each animal on its own line has them.
gofms::GroupView one_row_per_animal(const gofms::GroupView& merged) {
  Index rows = 0;
  for (Index i = 0; i < merged.eff.size(); ++i) rows += static_cast<Index>(merged.eff(i));
  gofms::GroupView out;
  out.ns = merged.ns;
  out.nc = merged.nc;
  out.his.resize(rows, merged.nc);
  out.eff = Vec::Ones(rows);
  Index at = 0;
  for (Index i = 0; i < merged.eff.size(); ++i) {
    for (Index c = 0; c < static_cast<Index>(merged.eff(i)); ++c) out.his.row(at++) = merged.his.row(i);
  }
  return out;
}

void bench(const char* what, const gofms::GroupView& data, double target) {
  double animals = data.eff.sum();
  double load = 0;  // the machine may be shared: its load says how far elapsed times mean anything
  getloadavg(&load, 1);
  JmvasFits fits;
  FitHooks hooks;
  if (std::getenv("JMVAS_BENCH_VERBOSE") != nullptr) {
    hooks.console = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  }
  const std::clock_t cpu0 = std::clock();
  int runs = 0;
  const double whole = median_time(
      [&] {
        fits = jmvasfit(data, hooks);
        ++runs;
      },
      1.0, 3);
  const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC / runs;
  std::printf("%s: s = %d, K = %d, %.0f animals in %ld rows (load average before: %.1f)\n", what, data.ns, data.nc,
              animals, static_cast<long>(data.his.rows()), load);
  std::printf("  both fits, Hessians and ranks: %.3f s elapsed, %.3f s CPU (both threads) (target %.1f s)\n", whole,
              cpu, target);
  const double lrt = fits.as.deviance - fits.jmv.deviance;
  std::printf("  LRT %.3f on %d - %d = %d df (nominal %d)\n", lrt, fits.jmv.rank, fits.as.rank,
              fits.jmv.rank - fits.as.rank, nominal_df(data.ns, data.nc));
  const bool fits_only = std::getenv("JMVAS_BENCH_FITS_ONLY") != nullptr;
  for (const ModelFit* f : {&fits.as, &fits.jmv}) {
    std::printf(
        "    %-3s n = %4ld  deviance %.8f  rank %4d  %s  iterations %d quasi-Newton + %d Newton  Hessians %d  "
        "evaluations %d\n",
        f->type == Model::AS ? "AS" : "JMV", static_cast<long>(f->x.size()), f->deviance, f->rank,
        stop_words(f->stop).c_str(), f->quasi_newton_iterations, f->iterations, f->hessians, f->evaluations);
    if (fits_only) continue;
    const FitContext ctx = make_fit_context(data, f->type, {});
    DevianceEvaluator ev(ctx);
    Vec g;
    const int reps = 200;
    volatile double sink = 0;
    const double grad = median_time(
        [&] {
          for (int r = 0; r < reps; ++r) sink = sink + ev.deviance_and_gradient(f->x, g);
        },
        0.2, 3);
    const double hess = median_time([&] { sink = sink + exact_hessian(ctx, f->x, 2)(0, 0); }, 0.2, 3);
    std::printf("        one deviance + gradient %.1f us, one exact Hessian (all parameters, 2 threads) %.1f ms\n",
                1e6 * grad / reps, 1e3 * hess);
  }
}

// The 16-site file of four histories, four occasions.
gofms::GroupView sixteen_sites() {
  gofms::GroupView g;
  g.ns = 16;
  g.nc = 4;
  g.his.resize(4, 4);
  g.his << 1, 2, 0, 16, 2, 2, 1, 0, 16, 0, 1, 1, 0, 3, 3, 2;
  g.eff = Vec::Ones(4);
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const char* only = std::getenv("JMVAS_BENCH_ONLY");  // a case number, 1-based
  int case_number = 0;
  const auto wanted = [&] { return ++case_number, only == nullptr || std::atoi(only) == case_number; };
  if (wanted()) bench("16-site file", sixteen_sites(), 0.5);
  // 100,000 animals: 1,429 released per site and occasion over 5 sites and 14 occasions.
  if (wanted()) bench("5 sites, K = 15", simulate(make_design(5, 15, Model::AS, 1429, 1), 2), 1.0);
  if (wanted()) bench("5 sites, K = 20 from JMV", simulate(make_design(5, 20, Model::JMV, 200, 3), 4), 1.0);
  if (!quick && wanted()) {
    // 2,000,000 animals, each on its own row: 21,053 released per site and occasion.
    bench("2,000,000 histories", one_row_per_animal(simulate(make_design(5, 20, Model::AS, 21053, 5), 6)), 5.0);
  }
  return 0;
}
