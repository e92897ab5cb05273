// SPDX-License-Identifier: GPL-3.0-or-later
// Cleaning and recoding the histories of a data set. Each function works on all groups
// at once and returns new matrices; the caller stores them.
#pragma once

#include <vector>

#include "common/expected.hpp"
#include "common/types.hpp"
#include "transform/histories.hpp"

namespace tallix::transform {

// Keeps the rows that have a capture (some X(i,t) > 0) and whose counts are not all 0,
// in their order. The number of rows deleted is X.rows() - Y.rows(). Never fails.
Histories cleanhist(const HistoryMatrix& X, const CountMatrix& effX);

// Sets the first nonzero entry of every history to 0, then keeps the rows that still
// have a capture (histories seen at least twice), in their order, with their counts;
// rows whose counts are all 0 are kept. Never fails.
Histories remove_first_captures(const HistoryMatrix& X, const CountMatrix& effX);

// X with its columns in reverse order (occasion K becomes occasion 1). Fails with
// " Non positive size of classes, reverse time forbidden " when some count of effX is
// negative: animals removed at their last capture would be removed at their first.
Expected<HistoryMatrix> reverse_time(const HistoryMatrix& X, const CountMatrix& effX);

// Single-site histories: every entry > 0 becomes 1. Never fails.
HistoryMatrix to_one_stratum(const HistoryMatrix& X);

// Y(r,c) = 0 where X(r,c) = 0, else new_numbers[X(r,c) - 1]: stratum s (1-based) is
// renamed new_numbers[s - 1]; two strata given the same number merge and a stratum
// given 0 disappears from the histories. Preconditions: new_numbers.size() >=
// max(max(X)) and every entry >= 0.
HistoryMatrix recode_strata(const HistoryMatrix& X, const std::vector<int>& new_numbers);

}  // namespace tallix::transform
