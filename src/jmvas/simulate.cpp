// SPDX-License-Identifier: GPL-3.0-or-later
#include "jmvas/simulate.hpp"

#include <cassert>
#include <map>
#include <vector>

#include "jmvas/uniform.hpp"

namespace tallix::jmvas {

// Draws come in a fixed order from one stream seeded by seed: for each interval and departure
// site, one survival draw and then ns weights, followed by the capture probabilities. The same
// arguments therefore always give the same design.
SimulationDesign make_design(int ns, int nc, Model model, double released, std::uint32_t seed) {
  Uniform53 rng(seed);
  SimulationDesign d;
  d.ns = ns;
  d.nc = nc;
  d.model = model;
  const ModelCounts c = model_counts(ns, nc, model);
  const int T = c.intervals;
  d.B.resize(c.npar);
  for (int t = 0; t < T; ++t) {
    for (int r = 0; r < ns; ++r) {
      const double survival = 0.65 + 0.2 * rng.next();
      std::vector<double> w(static_cast<size_t>(ns));
      double total = 0;
      for (int u = 0; u < ns; ++u) {
        // The weights are normalised and scaled by survival, so the row phi(r, ., t) sums to
        // survival and death takes the rest: with survival 0.75 and weights 2.3 and 0.9 (total
        // 3.2), staying gets 0.539 and moving gets 0.211.
        w[static_cast<size_t>(u)] = (u == r ? 2.0 : 0.5) + rng.next();
        total += w[static_cast<size_t>(u)];
      }
      for (int u = 0; u < ns; ++u) {
        d.B(r + ns * u + ns * ns * t) = survival * w[static_cast<size_t>(u)] / total;
      }
    }
  }
  for (int k = c.nphi; k < c.npar; ++k) {
    d.B(k) = 0.4 + 0.4 * rng.next();
  }
  // Setting the last nfix entries to one after the loop overwrites the capture draws already made
  // for them.
  d.B.tail(c.nfix).setOnes();
  d.releases = Mat::Constant(ns, T, released);
  return d;
}

gofms::GroupView simulate(const SimulationDesign& design, std::uint32_t seed) {
  const int s = design.ns;
  const int K = design.nc;
  // T is derived from nc, and the assert checks that B's size matches model_counts for this ns, nc
  // and model.
  const int T = K - 1;
  const int nphi = s * s * T;
  assert(design.B.size() == model_counts(s, K, design.model).npar);
  Uniform53 rng(seed);
  // A map keyed by the whole history merges identical animals and yields rows in lexicographic
  // order of histories; an entry of 0 means not seen, and any other entry is the site number
  // counted from 1.
  std::map<std::vector<int>, double> counts;
  std::vector<int> h(static_cast<size_t>(K));
  for (int t0 = 0; t0 < T; ++t0) {
    for (int r0 = 0; r0 < s; ++r0) {
      // Release counts are truncated to whole animals, so 2.7 releases two.
      const auto n = static_cast<long>(design.releases(r0, t0));
      for (long a = 0; a < n; ++a) {
        std::fill(h.begin(), h.end(), 0);
        h[static_cast<size_t>(t0)] = r0 + 1;
        int site = r0;
        for (int t = t0; t < T; ++t) {
          // The arrival site is chosen by inverse CDF: w is reduced by each phi in turn, and if it
          // is still non-negative after all ns sites, the animal has died. With phi 0.539 and
          // 0.211, a draw of 0.8 leaves 0.05, which is a death.
          double w = rng.next();
          int next = -1;
          for (int u = 0; u < s; ++u) {
            w -= design.B(site + s * u + s * s * t);
            if (w < 0) {
              next = u;
              break;
            }
          }
          if (next < 0) {
            break;  // died during the interval
          }
          const double p =
              design.model == Model::JMV ? design.B(nphi + site + s * next + s * s * t) : design.B(nphi + next + s * t);
          if (rng.next() < p) {
            h[static_cast<size_t>(t + 1)] = next + 1;
          }
          // The animal moves on whether caught or not, so an unseen occasion still changes the
          // departure site of the next interval.
          site = next;
        }
        counts[h] += 1;
      }
    }
  }
  gofms::GroupView out;
  out.ns = s;
  out.nc = K;
  out.his.resize(static_cast<Index>(counts.size()), K);
  out.eff.resize(static_cast<Index>(counts.size()));
  Index i = 0;
  for (const auto& [hist, count] : counts) {
    for (int t = 0; t < K; ++t) {
      out.his(i, t) = hist[static_cast<size_t>(t)];
    }
    out.eff(i) = count;
    ++i;
  }
  return out;
}

}  // namespace tallix::jmvas
