// SPDX-License-Identifier: GPL-3.0-or-later
#include "gof/test2.hpp"

#include <cmath>

#include "gof/contingency.hpp"

namespace tallix::gof {

Components test2ct(const Mat& m) {
  const Index km1 = m.rows();
  // km1 = K - 1 rows give K - 3 components, for 1-based occasions 2..K-2. The max keeps the count
  // at 0 when K < 4.
  const Index components = std::max<Index>(km1 - 2, 0);
  Components result;
  for (Index row = 0; row < components; ++row) {
    const Index i = row + 1;          // 0-based occasion of the component
    // later is the number of columns after i, and it is 1 for the last component (i = km1 - 2).
    const Index later = km1 - i - 1;  // columns c = i+1..km1-1
    Mat table(2, 2);
    // Row 0 holds the releases before i (rows 0..i-1): those next caught at i+1 (column i) against
    // those caught later. Row 1 holds the same split for releases at i.
    table(0, 0) = m.block(0, i, i, 1).sum();
    table(0, 1) = m.block(0, i + 1, i, later).sum();
    table(1, 0) = m(i, i);
    table(1, 1) = m.block(i, i + 1, 1, later).sum();
    result.push_back(component_2x2(static_cast<int>(i + 1), table, {"missed at the occasion", "caught at it"},
                                   {"next caught at the next occasion", "next caught later"}));
  }
  return result;
}

Components test2cl(const Mat& m) {
  const Index km1 = m.rows();
  // There are K - 4 components, for occasions 2..K-3, so each table keeps at least two later
  // columns to compare.
  const Index components = std::max<Index>(km1 - 3, 0);
  Components result;
  for (Index row = 0; row < components; ++row) {
    const Index i = row + 1;
    const Index later = km1 - i - 1;
    Mat table(2, later);
    // Row 0 sums, for each later column, the releases before i. Column i (next caught at i+1) is
    // left out, so the table starts at occasion i+2.
    table.row(0) = m.block(0, i + 1, i, later).colwise().sum();
    table.row(1) = m.block(i, i + 1, 1, later);
    // Column c of the component's table: next capture at occasion component + 2 + c.
    const int component = static_cast<int>(i + 1);
    result.push_back(component_2xk(component, pool2k_tracked(table, k_low_expected), component + 2,
                                   {"missed at the occasion", "caught at it"}));
  }
  return result;
}

}  // namespace tallix::gof
