// SPDX-License-Identifier: GPL-3.0-or-later
// Times group_data and ungroup_data on individual histories:
//   group_bench [rows=1000000] [occasions=20] [sites=1]
// Histories are random single-site (or multisite) with a capture probability of 0.3,
// one animal each, 10% of them removed at their last capture.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "transform/group.hpp"

using namespace tallix;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const Index n = argc > 1 ? std::atol(argv[1]) : 1000000;
  const Index K = argc > 2 ? std::atol(argv[2]) : 20;
  const int sites = argc > 3 ? std::atoi(argv[3]) : 1;

  std::mt19937_64 rng(12345);
  std::bernoulli_distribution caught(0.3), removed(0.1);
  std::uniform_int_distribution<int> site(1, sites);
  HistoryMatrix X(n, K);
  CountMatrix effX(n, 1);
  for (Index i = 0; i < n; ++i) {
    for (Index t = 0; t < K; ++t) {
      X(i, t) = caught(rng) ? site(rng) : 0;
    }
    effX(i, 0) = removed(rng) ? -1 : 1;
  }

  for (int run = 0; run < 3; ++run) {
    auto start = std::chrono::steady_clock::now();
    const transform::Grouped grouped = *transform::group_data(X, effX);
    const double t_group = seconds_since(start);
    start = std::chrono::steady_clock::now();
    const transform::Grouped back = transform::ungroup_data(grouped.Y, grouped.effY);
    const double t_ungroup = seconds_since(start);
    std::printf("%ld histories x %ld occasions, %d site(s): group %.3f s (%ld rows), ungroup %.3f s (%ld rows)\n",
                static_cast<long>(n), static_cast<long>(K), sites, t_group, static_cast<long>(grouped.Y.rows()),
                t_ungroup, static_cast<long>(back.Y.rows()));
  }
  return 0;
}
