// SPDX-License-Identifier: GPL-3.0-or-later
// TEST3.SR and TEST3.SM: do animals caught at an occasion behave alike whether they were
// caught before (old) or are newly marked (new)? Computed from the histories, one group
// at a time, for single-site data.
#pragma once

#include "common/types.hpp"
#include "gof/components.hpp"

namespace tallix::gof {

// TEST3.SR on histories X (N x K, 0 = not caught, > 0 = caught) and the counts eff of one
// group (N entries, negative for animals removed at their last capture). One row per
// occasion j = 2..K-1 ((K-2) x 11, columns Col2x2; no rows when K < 3). At occasion j the
// animals caught at j, except those removed at j (last capture at j and eff < 0), are
// counted with weight |eff| in the 2 x 2 table
//   [old & seen again later,  old & never seen again;
//    new & seen again later,  new & never seen again]
// (old = caught before j). A table with four positive totals is tested with x222; its
// df is 1 and its z is positive when old animals are seen again more often than
// expected (transients among the new ones).
// When `tables` is given it receives the 2 x 2 table of every row, in row order.
Mat test3sr(const HistoryMatrix& X, const Vec& eff, TestedTables* tables = nullptr);

// TEST3.SM on the same inputs. One row per occasion j = 2..K-1 ((K-2) x 7, columns
// Col2xK). At occasion j the animals caught at j and again later are counted with weight
// |eff| in a 2 x (K-j) table, row old/new, column t = occasion j+t of their next capture;
// the table is pooled by pool2k and, when its df
// (columns with a positive total - 1)(rows with a positive total - 1) is positive,
// tested with x2. The last row (j = K-1) is never tested.
// When `tables` is given it receives every row's table as tested (after pooling) and
// what pooling merged, in row order.
Mat test3sm(const HistoryMatrix& X, const Vec& eff, TestedTables* tables = nullptr);

// The listing of a TEST3.SR result for group gg: the group line, the two component blocks
// and, when some component was tested (ddl = sum of df > 0), the combined transience
// statistics z = sum z / sqrt(ddl) and zlor = sum LOR / sqrt(sum SE^2) (over the rows
// with SE > 0) with their two-sided and one-sided p-levels, then the summed chi2 and G2
// with pchi2(., ddl).
Lines strt3_sr(int gg, const Mat& result);

// The listing of a TEST3.SM result for group gg: the component blocks without the last
// row (never tested) and, when ddl > 0, the summed chi2 and G2 with their p-levels.
Lines strt3_sm(int gg, const Mat& result);

}  // namespace tallix::gof
