// SPDX-License-Identifier: GPL-3.0-or-later
// TEST3.SR and TEST3.SM: do animals caught at an occasion behave alike whether they were
// caught before (old) or are newly marked (new)? Computed from the histories, one group
// at a time, for single-site data.
#pragma once

#include "common/types.hpp"
#include "gof/components.hpp"

namespace tallix::gof {

// TEST3.SR on histories X (N x K, 0 = not caught, > 0 = caught) and the counts eff of one
// group (N entries, negative for animals removed at their last capture). One component
// per occasion j = 2..K-1 (none when K < 3). At occasion j the
// animals caught at j, except those removed at j (last capture at j and eff < 0), are
// counted with weight |eff| in the 2 x 2 table
//   [old & seen again later,  old & never seen again;
//    new & seen again later,  new & never seen again]
// (old = caught before j), tested by component_2x2: its df is 1 and its z is positive
// when old animals are seen again more often than expected (transients among the new
// ones).
Components test3sr(const HistoryMatrix& X, const Vec& eff);

// TEST3.SM on the same inputs. One component per occasion j = 2..K-2 (none when K < 4):
// occasion K-1 has a single later occasion, so nothing to compare, and is left out. At
// occasion j the animals caught at j and again later are counted with weight |eff| in a
// 2 x (K-j) table, row old/new, column t = occasion j+t of their next capture; the table
// is pooled by pool2k_tracked and tested by component_2xk.
Components test3sm(const HistoryMatrix& X, const Vec& eff);

}  // namespace tallix::gof
