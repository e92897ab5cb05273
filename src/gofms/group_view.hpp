// The view of one group that the multistate tests and the JMV/AS fit work on.
#pragma once

#include "common/types.hpp"

namespace tallix::gofms {

// Published by the command loop for each selected group j before a multistate test:
// his = X (all histories), eff = effX(:, j), ng = 1, ns = max(max(X)), nc = K, and
// cohorte = 1 for the JMV/AS fit and the overall multisite test.
struct GroupView {
  HistoryMatrix his;  // n x K histories: 0 = not seen, s >= 1 = seen in site s
  Vec eff;            // n counts of the group (negative: removed at the last capture)
  int ng = 1;         // number of groups in the view
  int ns = 0;         // number of sites
  int nc = 0;         // number of occasions K
  int cohorte = 0;
};

}  // namespace tallix::gofms
