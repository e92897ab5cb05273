// SPDX-License-Identifier: GPL-3.0-or-later
// Extracting, pooling and suppressing a range of groups (columns of effX). The histories
// and the number of rows never change: rows whose counts all become 0 stay until the
// data are cleaned.
#pragma once

#include "common/expected.hpp"
#include "common/types.hpp"

namespace tallix::transform {

// Columns first..last of effX (0-based, inclusive). Precondition:
// 0 <= first <= last < effX.cols(). Never fails.
CountMatrix extract_groups(const CountMatrix& effX, Index first, Index last);

// Groups first..last (0-based, inclusive) merged into one group at position first:
// column first = the row sums of columns first..last, the later columns follow it;
// g becomes g - (last - first). Precondition: 0 <= first <= last < effX.cols().
// Fails with " You must group before pooling." when a row holds both a positive and a
// negative count among the pooled groups: the sum would cancel animals released again
// against animals removed (2 and -1 would become 1). Grouping separates the two kinds.
// Fails too when a row sum would not fit in 64 bits.
Expected<CountMatrix> pool_groups(const CountMatrix& effX, Index first, Index last);

// effX without columns first..last (0-based, inclusive), the others in order.
// Precondition: 0 <= first <= last < effX.cols(). Fails with
// " The data musn't be empty after suppressing groups." when no group would be left.
Expected<CountMatrix> suppress_groups(const CountMatrix& effX, Index first, Index last);

}  // namespace tallix::transform
