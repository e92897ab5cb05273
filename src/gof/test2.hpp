// SPDX-License-Identifier: GPL-3.0-or-later
// TEST2.CT and TEST2.CL: among animals known to be alive, do those caught at an occasion
// behave like those missed there? Computed from the single-site m-array of one group.
#pragma once

#include "common/types.hpp"
#include "gof/components.hpp"

namespace tallix::gof {

// TEST2.CT on the (K-1) x (K-1) m-array m of one group (m(a, b): released at occasion a,
// next caught at occasion b+1; 1-based). One row per component i = 2..K-2
// ((K-3) x 11, columns Col2x2; no rows when K < 4). With r = 1..i-1 and c = i+1..K-1,
// the table
//   [sum m(r, i)  sum m(r, c);
//    m(i, i)      sum m(i, c)]
// (missed at i / caught at i, versus next caught at i+1 / later) is tested with x222 when
// its four totals are positive. z > 0 points to trap-shyness, z < 0 to trap-happiness.
// When `tables` is given it receives the 2 x 2 table of every row, in row order.
Mat test2ct(const Mat& m, TestedTables* tables = nullptr);

// TEST2.CL on the same m-array. One row per component i = 2..K-3 ((K-4) x 7, columns
// Col2xK; no rows when K < 5). The 2 x (K-1-i) table [column sums of m(r, c); m(i, c)]
// (column t: next capture at occasion i+1+t) is pooled by pool2k and tested with x2
// when its df is positive.
// When `tables` is given it receives every row's table as tested (after pooling) and
// what pooling merged, in row order.
Mat test2cl(const Mat& m, TestedTables* tables = nullptr);

// The listing of a TEST2.CT result for group gg: group line, component blocks and, when
// ddl > 0, the signed trap-dependence statistic sum z / sqrt(ddl), the mean LOR and
// zlor = sum LOR / sqrt(sum SE^2) (rows with SE > 0) with their two-sided p-levels, and
// the summed chi2 and G2.
Lines strt2_ct(int gg, const Mat& result);

// The listing of a TEST2.CL result for group gg (every row listed; no blank before "="
// in its labels).
Lines strt2_cl(int gg, const Mat& result);

}  // namespace tallix::gof
