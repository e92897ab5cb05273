// SPDX-License-Identifier: GPL-3.0-or-later
// The captures of the histories seen as releases, walked by the release tables of Test3G
// and WBWA (internal to gofms); Test M reads the program's m-array (gof/marray.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/types.hpp"
#include "gof/captures.hpp"

namespace tallix::gofms::detail {

// One capture of a history seen as a release: when and where it took place, where the
// animal was seen before and where it is seen next.
struct Release {
  int occ = 0;            // 0-based occasion of the capture
  int site = 0;           // its site (>= 1)
  int prev_site = 0;      // site of the capture before, 0 for the first capture
  bool followed = false;  // a later capture exists
  int next_occ = 0;       // 0-based occasion of the next capture (when followed)
  int next_site = 0;      // its site (when followed)
};

// Calls f(count, release) for every capture of every history of his (n x K) whose count
// eff(i) is nonzero, history by history and each history's captures in time order.
// Walking many histories allocates nothing beyond two buffers of K entries.
template <typename F>
void for_each_release(const HistoryMatrix& his, const Vec& eff, F&& f) {
  const int K = static_cast<int>(his.cols());
  std::vector<int> occ(static_cast<std::size_t>(K));
  std::vector<int> site(static_cast<std::size_t>(K));
  for (Index i = 0; i < his.rows(); ++i) {
    const double c = eff(i);
    if (c == 0) {
      continue;
    }
    const State* h = his.row(i).data();
    std::size_t nc = 0;
    gof::for_each_capture(h, K, [&](int t) {
      occ[nc] = t;
      site[nc] = h[t];
      ++nc;
    });
    for (std::size_t q = 0; q < nc; ++q) {
      Release r;
      r.occ = occ[q];
      r.site = site[q];
      r.prev_site = q > 0 ? site[q - 1] : 0;
      r.followed = q + 1 < nc;
      if (r.followed) {
        r.next_occ = occ[q + 1];
        r.next_site = site[q + 1];
      }
      f(c, r);
    }
  }
}

}  // namespace tallix::gofms::detail
