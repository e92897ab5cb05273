// SPDX-License-Identifier: GPL-3.0-or-later
// TEST2.CT and TEST2.CL: among animals known to be alive, do those caught at an occasion
// behave like those missed there? Computed from the single-site m-array of one group.
#pragma once

#include "common/types.hpp"
#include "gof/components.hpp"

namespace tallix::gof {

// TEST2.CT on the (K-1) x (K-1) m-array m of one group (m(a, b): released at occasion a,
// next caught at occasion b+1; 1-based). One component per occasion i = 2..K-2 (none
// when K < 4). With r = 1..i-1 and c = i+1..K-1,
// the table
//   [sum m(r, i)  sum m(r, c);
//    m(i, i)      sum m(i, c)]
// (missed at i / caught at i, versus next caught at i+1 / later) is tested by
// component_2x2. z > 0 points to trap-shyness, z < 0 to trap-happiness.
Components test2ct(const Mat& m);

// TEST2.CL on the same m-array. One component per occasion i = 2..K-3 (none when K < 5).
// The 2 x (K-1-i) table [column sums of m(r, c); m(i, c)] (column t: next capture at
// occasion i+2+t) is pooled by pool2k_tracked and tested by component_2xk.
Components test2cl(const Mat& m);

}  // namespace tallix::gof
