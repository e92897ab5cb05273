// SPDX-License-Identifier: GPL-3.0-or-later
// Small table operations shared by the two pooling procedures (internal to gofms).
#pragma once

#include "common/types.hpp"

namespace tallix::gofms::detail {

// A cell of a table, 0-based.
struct Cell {
  Index row = 0;
  Index col = 0;
};

// The first cell in column order that holds the smallest value; NaN cells never win.
// (For each column its smallest value, first row on ties, then the column whose minimum
// is smallest, first on ties.)
Cell smallest_cell(const Mat& E);

// M without column w, without row w.
Mat without_col(const Mat& M, Index w);
Mat without_row(const Mat& M, Index w);

// Merge partner of entry `keep` (and of the entries flagged in `also_keep`): the entry with
// the smallest total among the others, first on ties. The kept entries take the largest
// total plus one, so they are never chosen while another entry exists.
Index smallest_other(const Vec& totals, Index keep, Index keep_last = 0);

}  // namespace tallix::gofms::detail
