// SPDX-License-Identifier: GPL-3.0-or-later
// The view of one group that the multistate tests and the JMV/AS fit work on.
#pragma once

#include "common/types.hpp"

namespace tallix::gofms {

// Computed by the command loop for each selected group j of the data set: the histories
// X (all of them), eff = effX(:, j), ns = max(max(X)), nc = K. One group, one cohort.
//
// The command loop's view borrows the data set's histories (no copy per command and
// group; the data set outlives the command); simulated data and tests own theirs in his.
// Code that reads a view reads histories(), whichever it is.
struct GroupView {
  HistoryMatrix his;  // owned n x K histories: 0 = not seen, s >= 1 = seen in site s
  const HistoryMatrix* borrowed = nullptr;  // the histories of a data set, read in place of his
  Vec eff;     // n counts of the group (negative: removed at the last capture)
  int ns = 0;  // number of sites
  int nc = 0;  // number of occasions K

  const HistoryMatrix& histories() const { return borrowed != nullptr ? *borrowed : his; }
};

}  // namespace tallix::gofms
