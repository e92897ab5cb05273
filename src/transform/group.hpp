// Grouping identical capture histories.
#pragma once

#include "common/types.hpp"

namespace tallix::transform {

struct Grouped {
  HistoryMatrix Y;
  CountMatrix effY;
};

// Aggregated form of (X, effX): rows sorted by history in lexicographic order (column 1
// first; equal histories keep their input order); for each distinct history at most two
// rows, first the sums of its positive counts per group (if any is nonzero), then the
// sums of its negative counts (if any is nonzero). Histories whose counts are all 0
// disappear. Never fails.
Grouped group_data(const HistoryMatrix& X, const CountMatrix& effX);

// Row order of X sorted by history, lexicographically with column 1 first and equal
// histories in input order (a stable sort).
std::vector<Index> sorted_history_order(const HistoryMatrix& X);

}  // namespace tallix::transform
