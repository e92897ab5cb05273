// SPDX-License-Identifier: GPL-3.0-or-later
#include "transform/group_columns.hpp"

#include <cassert>
#include <string>

namespace tallix::transform {

namespace {

// Only an assert: with NDEBUG the body is empty, hence the maybe_unused marks.
void check_range([[maybe_unused]] const CountMatrix& effX, [[maybe_unused]] Index first, [[maybe_unused]] Index last) {
  assert(0 <= first && first <= last && last < effX.cols());
}

}  // namespace

CountMatrix extract_groups(const CountMatrix& effX, Index first, Index last) {
  check_range(effX, first, last);
  // middleCols takes last - first + 1 columns starting at first, so first 1 and last 2 give
  // columns 1 and 2.
  return effX.middleCols(first, last - first + 1);
}

Expected<CountMatrix> pool_groups(const CountMatrix& effX, Index first, Index last) {
  check_range(effX, first, last);
  const Index width = last - first + 1;
  const auto pooled = effX.middleCols(first, width);
  // This refusal comes before any output is built: a row such as (2, -1) among the pooled columns
  // holds both a positive and a negative count.
  if (((pooled.array() > 0).rowwise().any() && (pooled.array() < 0).rowwise().any()).any()) {
    return Error{" You must group before pooling."};
  }
  const Index g = effX.cols();
  // With g 5, first 1 and last 3 the width is 3, so out has 3 columns: column 0, the pooled sum,
  // then column 4.
  CountMatrix out(effX.rows(), g - width + 1);
  out.leftCols(first) = effX.leftCols(first);
  for (Index i = 0; i < out.rows(); ++i) {
    Count sum = 0;
    for (Index l = 0; l < width; ++l) {
      // On overflow the whole call fails, naming the history 1-based.
      if (__builtin_add_overflow(sum, pooled(i, l), &sum)) {
        return Error{" The pooled counts of history " + std::to_string(i + 1) +
                     " add up to more than a whole number of 64 bits holds."};
      }
    }
    out(i, first) = sum;
  }
  out.rightCols(g - last - 1) = effX.rightCols(g - last - 1);
  return out;
}

Expected<CountMatrix> suppress_groups(const CountMatrix& effX, Index first, Index last) {
  check_range(effX, first, last);
  const Index g = effX.cols();
  const Index kept = g - (last - first + 1);
  // This is zero only when first is 0 and last is g - 1.
  if (kept == 0) {
    return Error{" The data musn't be empty after suppressing groups."};
  }
  CountMatrix out(effX.rows(), kept);
  out.leftCols(first) = effX.leftCols(first);
  out.rightCols(g - last - 1) = effX.rightCols(g - last - 1);
  return out;
}

}  // namespace tallix::transform
