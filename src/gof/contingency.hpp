// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of independence on small contingency tables as the single-state tests run them:
// the 2 x 2 test with its signed statistic, log odds ratio and continuity-corrected
// p-value, the r x c test, and the pooling of sparse columns of a 2 x K table. The
// statistics, tails and the exact test come from the toolkit in src/stats. Tables hold
// whole-number counts >= 0 as doubles.
#pragma once

#include <utility>
#include <vector>

#include "common/types.hpp"
#include "stats/chi2.hpp"
#include "stats/independence.hpp"
#include "stats/logprot.hpp"

namespace tallix::gof {

// Expected values below this are "low" (strictly below) in every caller.
using stats::k_low_expected;

// Upper tail of the chi-square distribution, stats::chi2_upper_tail, with the rule of
// the single-state listings for 0 degrees of freedom: df = 0 is the point mass at 0,
// 0 for x >= 0 and 1 for x < 0 (a component without degree of freedom shows a P-level
// of 0). NaN for df < 0 or a NaN argument.
double pchi2(double x, double df);

// The chi-square value whose upper tail is P: stats::chi2_upper_quantile under the name
// the single-state tests have always used (no rule of its own).
inline double invchi2(double P, double df) { return stats::chi2_upper_quantile(P, df); }

// logprot(v) = log(max(v, eps)), from the toolkit.
using stats::logprot;

// Log odds ratio of a 2 x 2 table with c added to every cell, M' = M + c:
//   lor = log(M'11 M'22 / M'21 / M'12), se = sqrt(1/M'11 + 1/M'12 + 1/M'21 + 1/M'22).
struct LogOdds {
  double lor = 0;
  double se = 0;
};
LogOdds logodds(const Mat& M, double c = 0.5);

// The 2 x 2 table M with rows and/or columns swapped so that the cell with the smallest
// expected value (smallest row total x column total, first in column order on ties)
// comes to (1,1). M must be 2 x 2.
Mat order22(const Mat& M);

// Result of x222. Rows and columns with a zero total are dropped first; df = 1 when both
// rows and both columns remain, else 0 and every statistic is 0.
struct X222 {
  int df = 0;
  double chi2 = 0;       // Pearson sum (O-E)^2/E; exact-test equivalent when low > 0
  double g2 = 0;         // 2 sum O log(O/E) (logprot); exact-test equivalent when low > 0
  double p_chi2 = 0;     // p-value of chi2 (asymptotic, or the exact p-value when low > 0)
  double p_g2 = 0;       // p-value of g2 (same rule)
  double z = 0;          // sign(O11 - E11) sqrt(chi2)
  double lor = 0;        // log odds ratio with 0.5 added (always asymptotic)
  double se_lor = 0;     // its standard error
  double low = 0;        // cells with E < seuil; when df = 0, the number of cells of M
  double p_cochran = 0;  // continuity-corrected p-value
  bool exact = false;    // some expected value was low and the exact test was used
};

// Test of independence of a 2 x 2 table M (whole counts >= 0). With E the expected
// values, chi2 = sum (M-E)^2/E and G2 = 2 sum M logprot(M/E), p-values from pchi2(., 1).
// When some E < seuil (strictly), both p-values become the exact p-value of exactgn and
// chi2, g2 become max(invchi2(p, 1), 0); z keeps the sign of M11 - E11.
// Continuity correction: on M1 = order22(M) with totals c1, c2, r1, r2, N1,
// f = (N1/c1)(N1/c2)(N1/r1)/r2 and d0 = |M1(1,1) - E1(1,1)|; when M1(1,1) <= 2 E1(1,1),
// dc = max(floor(2 d0 - 0.001) / 2, 0) and p = pchi2(f dc^2, 1), else dc = d0 - 0.5 and
// p = pchi2(f dc^2, 1) / 2. (A table with d0 = 0 has nothing more central than itself,
// hence the floor at 0 and the p-value 1.)
X222 x222(const Mat& M, double seuil = k_low_expected);

// Result of x2.
struct X2 {
  int df = 0;        // (rows with a positive total - 1) (columns with a positive total - 1)
  double chi2 = 0;   // Pearson statistic, or invchi2(exact p, df) when low > 0
  double g2 = 0;     // max(G2, 0), or invchi2(exact p, df) when low > 0
  double p_chi2 = 0;
  double p_g2 = 0;
  double low = 0;    // cells with E < seuil; when df = 0, the number of cells of M
};

// Test of independence of an r x c table, empty rows and columns dropped. When df = 0
// everything is 0 but low (the number of cells).
X2 x2(const Mat& M, double seuil = k_low_expected);

// Pools the sparse end columns of a 2 x K table (a K x 2 table is transposed, pooled and
// transposed back). With the row totals fixed, while some expected value is below low
// and more than 2 columns remain, the last column is added into the one before it; after
// each merge the table is mirrored left to right when its first column total is smaller
// than its last, so that the next merge takes the smaller end. The input column order is
// restored at the end. A table with at most 2 columns is returned as is; an all-zero
// table with more than 2 columns gives zeros(2, 2). M must have at most 2 rows or at
// most 2 columns.
Mat pool2k(const Mat& M, double low = k_low_expected);

// pool2k with a record of what was merged: spans[k] = {first, last} are the input
// columns (rows, for a K x 2 table) that make up output column k, 0-based, always a
// contiguous run. An all-zero table with more than 2 columns, pooled to zeros(2, 2), has
// no spans.
struct Pooled2k {
  Mat table;
  std::vector<std::pair<Index, Index>> spans;
  bool merged() const;  // some output column holds more than one input column
};
Pooled2k pool2k_tracked(const Mat& M, double low = k_low_expected);

}  // namespace tallix::gof
