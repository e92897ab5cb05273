// SPDX-License-Identifier: GPL-3.0-or-later
// Simulated multisite capture histories from known AS or JMV parameters: the data of the
// checks that a fit recovers what generated the data, and of the benchmarks.
#pragma once

#include <cstdint>

#include "common/types.hpp"
#include "jmvas/fit_context.hpp"

namespace tallix::jmvas {

struct SimulationDesign {
  int ns = 0;  // sites
  int nc = 0;  // occasions K >= 2
  Model model = Model::AS;
  Vec B;         // full biological vector of the model (layout of fit_context.hpp)
  Mat releases;  // ns x (nc - 1): animals newly marked in site r at occasion t (0-based)
};

// A plausible design: survival 0.65..0.85 spread over the arrival sites with a bias to
// staying, capture probabilities 0.4..0.8 (JMV: varying with the previous site too), the
// last occasion's capture probabilities 1 (they are not identifiable apart from survival),
// and `released` new animals per site and occasion. Drawn from seed.
SimulationDesign make_design(int ns, int nc, Model model, double released, std::uint32_t seed);

// Histories of every animal of the design: each animal, marked at its occasion and site,
// survives and moves by phi(r, ., t) (death with the remaining probability) and is caught
// at its new site with the model's capture probability. Identical histories are merged
// into one row with their count (all counts positive). ns of the result is the design's.
gofms::GroupView simulate(const SimulationDesign& design, std::uint32_t seed);

}  // namespace tallix::jmvas
