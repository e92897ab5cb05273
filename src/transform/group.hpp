// SPDX-License-Identifier: GPL-3.0-or-later
// Grouping identical capture histories.
#pragma once

#include <vector>

#include "common/expected.hpp"
#include "common/types.hpp"
#include "transform/histories.hpp"

namespace tallix::transform {

using Grouped = Histories;

// Aggregated form of (X, effX): rows sorted by history in lexicographic order (column 1
// first; equal histories keep their input order); for each distinct history at most two
// rows, first the sums of its positive counts per group (if any is nonzero), then the
// sums of its negative counts (if any is nonzero). Histories whose counts are all 0
// disappear. Fails, leaving nothing changed, when a sum would not fit in 64 bits.
Expected<Grouped> group_data(const HistoryMatrix& X, const CountMatrix& effX);

// Individual form of (X, effX): every count becomes rows of -1, 0 or 1. Rows are taken
// from the top in blocks: a row and the next one form a pair when their histories are
// equal (a paired row is not paired again), else a row stands alone. A block gives
// max over groups l of sum over its rows |effX(., l)| output rows, in input order; in
// group l the first row's |count| animals fill the block's output rows from its first
// one, each with count sign(count), then the second row's follow; the rest of the
// column stays 0. An output row may so carry one animal of several groups. Counts are
// whole numbers. Never fails: the command's memory check refuses counts too large to
// un-group before it is called.
Grouped ungroup_data(const HistoryMatrix& X, const CountMatrix& effX);

// Row order of X sorted by history, lexicographically with column 1 first and equal
// histories in input order (a stable sort).
std::vector<Index> sorted_history_order(const HistoryMatrix& X);

}  // namespace tallix::transform
