// SPDX-License-Identifier: GPL-3.0-or-later
// Times the JMV-versus-AS test of one group on simulated multisite data: both fits with
// their Hessians and ranks (everything but the rank dialog), and the cost of one gradient
// of the deviance relative to one evaluation of the deviance.
//
// Usage: jmvas_bench [released per site and occasion, default 200]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

void bench(int s, int K, double released) {
  const gofms::GroupView data = simulate(make_design(s, K, Model::AS, released, 1), 2);
  long animals = 0;
  for (Index i = 0; i < data.eff.size(); ++i) animals += static_cast<long>(data.eff(i));

  JmvasFits fits;
  const double whole = median_time(
      [&] {
        Uniform53 rng;
        fits = jmvasfit(data, {}, rng);
      },
      2.0, 3);
  std::printf("s = %d, K = %d, %ld animals, %ld distinct histories\n", s, K, animals,
              static_cast<long>(data.his.rows()));
  std::printf("  code 46 for one group (both fits, Hessians, ranks): %.3f s\n", whole);
  for (const ModelFit* f : {&fits.as, &fits.jmv}) {
    std::printf("    %-3s n = %3ld  deviance %.4f  rank %d  iterations %d  evaluations %d  exit %d\n",
                f->type == Model::AS ? "AS" : "JMV", static_cast<long>(f->x.size()), f->deviance, f->rank,
                f->summary.iterations, f->summary.func_count, f->summary.exit_flag);
  }
  for (const ModelFit* f : {&fits.as, &fits.jmv}) {
    const FitContext ctx = make_fit_context(data, f->type, {});
    // How far the returned fit is from the minimum: 400 further Newton steps, no gain limit.
    const Refinement r = newton_refine(ctx, f->x, 400, 0);
    std::printf("    %-3s further Newton steps lower the deviance by %.2e\n", f->type == Model::AS ? "AS" : "JMV",
                f->deviance - r.deviance);
    DevianceEvaluator ev(ctx);
    Vec g;
    const int reps = 2000;
    volatile double sink = 0;
    const double dev = median_time(
        [&] {
          for (int r = 0; r < reps; ++r) sink = sink + ev.deviance(f->x);
        },
        0.5, 5);
    const double grad = median_time(
        [&] {
          for (int r = 0; r < reps; ++r) sink = sink + ev.deviance_and_gradient(f->x, g);
        },
        0.5, 5);
    std::printf("    %-3s one deviance %.2f us, deviance with gradient %.2f us: gradient = %.1f deviances\n",
                f->type == Model::AS ? "AS" : "JMV", 1e6 * dev / reps, 1e6 * grad / reps, grad / dev);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double released = argc > 1 ? std::atof(argv[1]) : 200;
  bench(3, 11, released);
  bench(5, 15, released);
  return 0;
}
