// SPDX-License-Identifier: GPL-3.0-or-later
#include "bootstrap/simulate.hpp"

#include <cassert>
#include <cmath>

namespace tallix::bootstrap {

// The seed and replicate number are split into four 32-bit words. With the same seed, replicates 0
// and 1 differ only in the third word and so get different streams.
ReplicateRng::ReplicateRng(std::uint64_t seed, std::uint64_t replicate) {
  std::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                    static_cast<std::uint32_t>(replicate), static_cast<std::uint32_t>(replicate >> 32)};
  m_engine.seed(seq);
}

// newly_marked is a Mat of summed |count| weights, so the total is summed in double and rounded
// once to a row count.
Index SimulationPlan::animals() const {
  double total = 0;
  for (Index i = 0; i < newly_marked.size(); ++i) {
    total += newly_marked.data()[i];
  }
  return static_cast<Index>(std::llround(total));
}

SimulationPlan make_plan(const gofms::GroupView& data, const Vec& B) {
  // Checked only when assert is enabled: two or more occasions, and one count per history row.
  assert(data.nc >= 2 && data.histories().cols() == data.nc && data.eff.size() == data.histories().rows());
  const int s = data.ns;
  const int K = data.nc;
  SimulationPlan plan;
  plan.ns = s;
  plan.nc = K;
  plan.B = B;
  plan.newly_marked = Mat::Zero(s, K);
  Mat caught = Mat::Zero(s, K);
  Mat removed = Mat::Zero(s, K);
  // Each history with a nonzero count contributes its weight |count| to the catch of every capture
  // it has.
  for (Index i = 0; i < data.histories().rows(); ++i) {
    const double c = data.eff(i);
    if (c == 0) {
      continue;
    }
    const double w = std::abs(c);
    int first = -1;
    int last = -1;
    for (int t = 0; t < K; ++t) {
      const int site = data.histories()(i, t);
      if (site == 0) {
        continue;
      }
      if (first < 0) {
        first = t;
      }
      last = t;
      caught(site - 1, t) += w;
    }
    if (first < 0) {
      continue;  // no capture: no animal of the study
    }
    // The site and occasion of the first capture receive the animals as newly marked.
    plan.newly_marked(data.histories()(i, first) - 1, first) += w;
    // A negative count means a loss on capture, charged to the history's last capture.
    if (c < 0) {
      removed(data.histories()(i, last) - 1, last) += w;
    }
  }
  plan.removal_share = Mat::Zero(s, K);
  // Share per cell, e.g. 3 removed of 12 caught gives 0.25. Cells with no catch stay 0, so
  // removed_at never draws there.
  for (Index k = 0; k < caught.size(); ++k) {
    if (caught.data()[k] > 0) {
      plan.removal_share.data()[k] = removed.data()[k] / caught.data()[k];
    }
  }
  return plan;
}

namespace {

// Whether an animal caught in site r at occasion t is removed there. No number is drawn
// where nothing was removed, which is most data.
bool removed_at(const SimulationPlan& plan, ReplicateRng& rng, int r, int t) {
  // A draw is consumed only when the share is positive, so which numbers later steps get depends
  // on the plan's removal cells.
  const double share = plan.removal_share(r, t);
  return share > 0 && rng.next() < share;
}

}  // namespace

void simulate_into(const SimulationPlan& plan, ReplicateRng& rng, HistoryMatrix& X, Vec& eff) {
  const int s = plan.ns;
  const int K = plan.nc;
  const int T = K - 1;
  const Index n = plan.animals();
  // Resizing only on a size change lets a reused workspace keep its storage across replicates.
  if (X.rows() != n || X.cols() != K) {
    X.resize(n, K);
  }
  if (eff.size() != n) {
    eff.resize(n);
  }
  // Zeroing makes every occasion before the first capture, after death or loss, or without
  // recapture read as not caught.
  X.setZero();
  const double* B = plan.B.data();
  const int nphi = s * s * T;
  Index row = 0;
  // Rows are filled occasion-outer, site-inner, so row order follows the plan's cells.
  for (int t0 = 0; t0 < K; ++t0) {
    for (int r0 = 0; r0 < s; ++r0) {
      const auto marked = static_cast<long>(std::llround(plan.newly_marked(r0, t0)));
      for (long a = 0; a < marked; ++a, ++row) {
        State* h = X.data() + row * K;
        h[t0] = r0 + 1;
        double count = 1;
        // A removal at the first capture leaves a single-capture history with count -1 and no
        // further draws.
        if (removed_at(plan, rng, r0, t0)) {
          eff(row) = -1;
          continue;
        }
        int site = r0;
        for (int t = t0; t < T; ++t) {
          // Arrival site by phi(site, ., t); the mass left over is death.
          double w = rng.next();
          int next = -1;
          for (int u = 0; u < s; ++u) {
            w -= B[site + s * u + s * s * t];
            if (w < 0) {
              next = u;
              break;
            }
          }
          // Death ends the history with count +1.
          if (next < 0) {
            break;
          }
          // The animal moves even when not caught. p(next, t) at index nphi + next + s t is the
          // capture chance at occasion t + 1.
          site = next;
          if (rng.next() < B[nphi + next + s * t]) {
            h[t + 1] = next + 1;
            if (removed_at(plan, rng, next, t + 1)) {
              // A loss on this capture makes it the last one, with count -1.
              count = -1;
              break;
            }
          }
        }
        eff(row) = count;
      }
    }
  }
  // Checks that the rows filled match animals().
  assert(row == n);
}

}  // namespace tallix::bootstrap
