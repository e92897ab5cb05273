// SPDX-License-Identifier: GPL-3.0-or-later
// Walking the captures of one history.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "common/types.hpp"

namespace tallix::gof {

// Calls f(t) for each occasion t (0-based, increasing) at which the history h of K
// occasions holds a capture (a nonzero entry). The captures of a block of 64 occasions
// are gathered into a bit mask first: most histories hold few captures, and testing
// every occasion one by one would cost a mispredicted branch at each of them.
template <typename F>
void for_each_capture(const State* h, int K, F&& f) {
  for (int base = 0; base < K; base += 64) {
    const int n = std::min(64, K - base);
    std::uint64_t mask = 0;
    for (int t = 0; t < n; ++t) {
      mask |= static_cast<std::uint64_t>(h[base + t] != 0) << t;
    }
    while (mask != 0) {
      f(base + std::countr_zero(mask));
      mask &= mask - 1;
    }
  }
}

}  // namespace tallix::gof
