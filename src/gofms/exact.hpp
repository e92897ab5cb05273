// SPDX-License-Identifier: GPL-3.0-or-later
// The exact test of independence of the multistate tests (Test3G, WBWA), a thin wrapper
// over the one enumerator of stats/exact.hpp.
#pragma once

#include <cstdint>

#include "common/types.hpp"

namespace tallix::gofms {

// Largest number of tables the exact test enumerates before giving up.
inline constexpr std::int64_t k_max_exact_tables = 100'000'000;

struct ExactResult {
  double p_value = 0;     // PF: total probability of the tables with probability <= that of X
  double df = 0;          // m = (R-1)(C-1), or 0 when X has an empty row or column
  bool completed = true;  // false when the enumeration stopped at max_tables (no result)
};

// Exact p-value of X (R x C whole counts >= 0, R >= 2, C >= 2), as
// stats::exact_independence computes it. Differs from the single-state exactgn on purpose:
// - a table with an empty row or column is not tested: {0, 0} without enumeration (the
//   pooled multistate tables may keep one, and its df of 0 marks the component);
// - the degrees of freedom (R-1)(C-1) come with the p-value, as double like every
//   multistate statistic;
// - at most max_tables tables are enumerated (the multistate tables after pooling can be
//   large in both dimensions); beyond, completed = false and no result.
ExactResult orrexactgn(const Mat& X, std::int64_t max_tables = k_max_exact_tables);

}  // namespace tallix::gofms
