// SPDX-License-Identifier: GPL-3.0-or-later
// The view of one group that the multistate tests and the JMV/AS fits run on.
#pragma once

#include "data/history_set.hpp"
#include "gofms/group_view.hpp"

namespace tallix::app {

// The view of group j (1-based, 1 <= j <= g) of the data set: his = X, eff = effX(:, j),
// ns = max(max(X)), nc = K. Computed afresh for each group; nothing keeps it between
// commands.
gofms::GroupView view_of(const data::HistorySet& d, int j);

}  // namespace tallix::app
