// SPDX-License-Identifier: GPL-3.0-or-later
// The exact test of independence of the single-state tests (TEST3.SR, TEST3.SM, TEST2.CT,
// TEST2.CL), a thin wrapper over the one enumerator of stats/exact.hpp.
#pragma once

#include "common/types.hpp"

namespace tallix::gof {

struct ExactTest {
  double p_value = 0;    // sum of F(T) over the tables T with F(T) <= F(X)
  long long tables = 0;  // tables enumerated
};

// Exact p-value of the table X (whole counts >= 0, R >= 2 and C >= 2, every row and
// column total positive), as stats::exact_independence computes it.
// Differs from the multistate orrexactgn on purpose: no bound on the number of tables
// (these tests reach the exact test only with a 2 x 2 table, after pooling, whose tables
// number at most its smallest total + 1, so the result is always complete), and no rule
// for empty rows or columns (the callers drop them first).
ExactTest exactgn(const Mat& X);

}  // namespace tallix::gof
