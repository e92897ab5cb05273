// SPDX-License-Identifier: GPL-3.0-or-later
// The view of one group that the multistate tests and the JMV/AS fits run on.
#pragma once

#include "data/history_set.hpp"
#include "gofms/group_view.hpp"

namespace tallix::app {

// The view of group j (1-based, 1 <= j <= g) of the data set: the histories X read in
// place (borrowed, not copied: the view must not outlive d or a change of d), eff =
// effX(:, j) as the statistics take it, ns = max(max(X)) from the data set's facts, nc = K.
gofms::GroupView view_of(const data::HistorySet& d, int j);

}  // namespace tallix::app
