// SPDX-License-Identifier: GPL-3.0-or-later
// Replicate data of the parametric bootstrap: individual capture histories simulated from
// a fitted AS model (with one site, the CJS model phi(t) p(t)) with the releases and the
// losses on capture of the observed data.
#pragma once

#include <cstdint>
#include <random>

#include "common/types.hpp"
#include "gofms/group_view.hpp"

namespace tallix::bootstrap {

// The random numbers of one replicate. Its stream depends only on the run's seed and the
// replicate's number, so a replicate gives the same data whichever thread runs it and
// however many threads there are: a 64-bit Mersenne Twister seeded through seed_seq with
// the four 32-bit halves (seed low, seed high, replicate low, replicate high). Both are
// fixed by the C++ standard, so the streams are the same with every compiler.
class ReplicateRng {
 public:
  ReplicateRng(std::uint64_t seed, std::uint64_t replicate);

  // Uniform on [0, 1) with 53 random bits: (draw >> 11) 2^-53.
  double next() { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 m_engine;
};

// What a replicate repeats of the observed data of one group, and the fitted model.
//
// ns sites, nc occasions K; B the full biological vector of the AS model (layout of
// jmvas/fit_context.hpp: phi(r, u, t) at r + s u + s^2 t, p(u, t) at s^2 T + u + s t,
// t = 0..T-1 the interval from occasion t to t + 1, 0-based).
//
// newly_marked(r, t): animals first caught in site r at occasion t (0-based), the sum of
// |count| of the histories whose first capture is there.
// removal_share(r, t): of the animals caught in site r at occasion t, the share removed
// there (histories with a negative count whose last capture is there); 0 when none was
// caught.
struct SimulationPlan {
  int ns = 0;
  int nc = 0;
  Vec B;
  Mat newly_marked;   // ns x nc
  Mat removal_share;  // ns x nc
  // Total number of animals of a replicate (the sum of newly_marked).
  Index animals() const;
};

// The plan of the group in view (his, eff of one group) with the fitted vector B, for a
// model with data.ns sites and data.nc occasions. Preconditions: data.nc >= 2, B has the
// AS length for data.ns sites and data.nc occasions.
SimulationPlan make_plan(const gofms::GroupView& data, const Vec& B);

// One replicate: every animal of the plan, newly marked at its occasion and site, is
// removed there with the removal share of that capture; otherwise it survives each
// interval and moves by phi(site, ., t) (death with the remaining probability), is
// caught at its new site with p(new site, t), and is removed at that capture with its
// removal share, until it dies, is removed or the study ends. One row per animal, in
// the order of the plan (occasion outer, site inner), count +1, or -1 for an animal
// removed at its last capture.
//
// X and eff are resized to animals() x nc and animals() only when their size differs,
// so a workspace reused over replicates allocates nothing.
void simulate_into(const SimulationPlan& plan, ReplicateRng& rng, HistoryMatrix& X, Vec& eff);

}  // namespace tallix::bootstrap
