// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/test3.hpp"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gof/captures.hpp"
#include "gof/contingency.hpp"

namespace tallix::gof {

namespace {

// Table rows and columns of the component tables.
constexpr int k_old = 0;
constexpr int k_new = 1;
constexpr int k_seen_again = 0;
constexpr int k_never_seen = 1;

}  // namespace

Components test3sr(const HistoryMatrix& X, const Vec& eff) {
  assert(X.rows() == eff.size());
  const Index K = X.cols();
  const Index components = std::max<Index>(K - 2, 0);
  // tables[t]: the table of occasion t (0-based), for t = 1..K-2.
  std::vector<std::array<std::array<double, 2>, 2>> tables(static_cast<size_t>(std::max<Index>(K, 0)));
  for (auto& t : tables) {
    t = {{{0, 0}, {0, 0}}};
  }
  // One pass over each history: a capture is counted once the next one (or the end of
  // the history) tells whether the animal was seen again.
  auto add = [&](int t, bool old, bool seen_again, double w) {
    if (t >= 1 && t <= K - 2) {
      tables[static_cast<size_t>(t)][old ? k_old : k_new][seen_again ? k_seen_again : k_never_seen] += w;
    }
  };
  for (Index r = 0; r < X.rows(); ++r) {
    const double w = std::abs(eff(r));
    if (w == 0) {
      continue;
    }
    const State* h = X.data() + r * K;  // row-major: one history is contiguous
    int prev = -1;
    bool prev_old = false;
    for_each_capture(h, static_cast<int>(K), [&](int t) {
      if (prev >= 0) {
        add(prev, prev_old, true, w);
      }
      prev_old = prev >= 0;
      prev = t;
    });
    // The last capture: animals removed there are not released, so not counted.
    if (prev >= 0 && eff(r) > 0) {
      add(prev, prev_old, false, w);
    }
  }
  Components result;
  for (Index row = 0; row < components; ++row) {
    const size_t t = static_cast<size_t>(row + 1);
    Mat table(2, 2);
    table << tables[t][0][0], tables[t][0][1], tables[t][1][0], tables[t][1][1];
    result.push_back(component_2x2(static_cast<int>(row + 2), table, {"caught before", "newly caught"},
                                   {"seen again later", "never seen again"}));
  }
  return result;
}

Components test3sm(const HistoryMatrix& X, const Vec& eff) {
  assert(X.rows() == eff.size());
  const Index K = X.cols();
  // Occasions j = 2..K-2; the table of K-1 would have a single column.
  const Index components = std::max<Index>(K - 3, 0);
  // tables[t]: 2 x (K-1-t) table of occasion t (0-based); column c = next capture at t+1+c.
  std::vector<Mat> tables(static_cast<size_t>(std::max<Index>(K, 0)));
  for (Index t = 1; t <= K - 2; ++t) {
    tables[static_cast<size_t>(t)] = Mat::Zero(2, K - 1 - t);
  }
  for (Index r = 0; r < X.rows(); ++r) {
    const double w = std::abs(eff(r));
    if (w == 0) {
      continue;
    }
    const State* h = X.data() + r * K;
    int prev = -1;
    bool prev_old = false;
    for_each_capture(h, static_cast<int>(K), [&](int t) {
      if (prev >= 1 && prev <= K - 2) {
        tables[static_cast<size_t>(prev)](prev_old ? k_old : k_new, t - prev - 1) += w;
      }
      prev_old = prev >= 0;
      prev = t;
    });
  }
  Components result;
  for (Index row = 0; row < components; ++row) {
    const Pooled2k pooled = pool2k_tracked(tables[static_cast<size_t>(row + 1)], k_low_expected);
    // Column c of occasion j's table: next capture at occasion j + 1 + c.
    const int j = static_cast<int>(row + 2);
    result.push_back(component_2xk(j, pooled, j + 1, {"caught before", "newly caught"}));
  }
  return result;
}

}  // namespace tallix::gof
