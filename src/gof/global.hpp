// SPDX-License-Identifier: GPL-3.0-or-later
// The overall goodness-of-fit test of single-site data: the four components summed over
// every group.
#pragma once

#include <vector>

#include "common/types.hpp"

namespace tallix::gof {

// Runs test3sr, test3sm, test2cl and test2ct on every group l of the data (X, effX) and
// of the single-site view m (one (K-1) x (K-1) m-array per group, as single_site_view
// gives) and returns the nine lines of the "Global tests" listing:
//   df = sum of every df, chi2 = sum of every Pearson (or exact-equivalent) statistic,
//   its p-level pchi2(chi2, df) (0 when df = 0),
//   z = (sum of the TEST3.SR signed statistics) / sqrt(TEST3.SR df) with its two-sided
//   and one-sided p-levels, and (sum of the TEST2.CT signed statistics) / sqrt(TEST2.CT
//   df) with its two-sided p-level; a statistic with 0 df is 0/0 and shows NaN.
// effX must have one column per entry of m.
Lines strtg(const HistoryMatrix& X, const CountMatrix& effX, const std::vector<Mat>& m);

}  // namespace tallix::gof
