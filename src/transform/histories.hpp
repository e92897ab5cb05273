// SPDX-License-Identifier: GPL-3.0-or-later
// What a transformation of the data set returns.
#pragma once

#include <vector>

#include "common/types.hpp"

namespace tallix::transform {

// New histories Y (n x K) and their counts effY (n x g).
struct Histories {
  HistoryMatrix Y;
  CountMatrix effY;
};

// The rows of (X, effX) listed in rows, in that order.
Histories select_rows(const HistoryMatrix& X, const CountMatrix& effX, const std::vector<Index>& rows);

}  // namespace tallix::transform
