// SPDX-License-Identifier: GPL-3.0-or-later
// The view of one group that the multistate tests and the JMV/AS fit work on.
#pragma once

#include "common/types.hpp"

namespace tallix::gofms {

// Computed by the command loop for each selected group j of the data set: his = X (all
// histories), eff = effX(:, j), ns = max(max(X)), nc = K. One group, one cohort.
struct GroupView {
  HistoryMatrix his;  // n x K histories: 0 = not seen, s >= 1 = seen in site s
  Vec eff;            // n counts of the group (negative: removed at the last capture)
  int ns = 0;         // number of sites
  int nc = 0;         // number of occasions K
};

}  // namespace tallix::gofms
