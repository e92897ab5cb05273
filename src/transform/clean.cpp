// SPDX-License-Identifier: GPL-3.0-or-later
#include "transform/clean.hpp"

#include <cassert>

namespace tallix::transform {

namespace {

// Any nonzero state counts as a capture.
bool has_capture(const HistoryMatrix& X, Index i) { return (X.row(i).array() != 0).any(); }

}  // namespace

Histories cleanhist(const HistoryMatrix& X, const CountMatrix& effX) {
  assert(X.rows() == effX.rows());
  std::vector<Index> keep;
  for (Index i = 0; i < X.rows(); ++i) {
    // A row is kept only when it has a capture and at least one group count is nonzero. Negative
    // counts are nonzero, so those rows stay.
    if (has_capture(X, i) && (effX.row(i).array() != 0).any()) {
      keep.push_back(i);
    }
  }
  return select_rows(X, effX, keep);
}

Histories remove_first_captures(const HistoryMatrix& X, const CountMatrix& effX) {
  assert(X.rows() == effX.rows());
  HistoryMatrix Y = X;
  std::vector<Index> keep;
  for (Index i = 0; i < Y.rows(); ++i) {
    Index t = 0;
    // t stops at the first capture, or at Y.cols() when the row has none.
    while (t < Y.cols() && Y(i, t) == 0) {
      ++t;
    }
    // A row with no capture at all is dropped, because it never reaches the keep list.
    if (t < Y.cols()) {
      Y(i, t) = 0;
      if (has_capture(Y, i)) {
        keep.push_back(i);
      }
    }
  }
  return select_rows(Y, effX, keep);
}

Expected<HistoryMatrix> reverse_time(const HistoryMatrix& X, const CountMatrix& effX) {
  // An empty effX passes the check, because minCoeff is only read when there are entries.
  if (effX.size() > 0 && effX.minCoeff() < 0) {
    return Error{" Non positive size of classes, reverse time forbidden "};
  }
  // Each row's occasions are reversed; the rows keep their order.
  return HistoryMatrix(X.rowwise().reverse());
}

HistoryMatrix to_one_stratum(const HistoryMatrix& X) { return (X.array() > 0).cast<State>(); }

HistoryMatrix recode_strata(const HistoryMatrix& X, const std::vector<int>& new_numbers) {
  HistoryMatrix Y(X.rows(), X.cols());
  for (Index i = 0; i < X.rows(); ++i) {
    for (Index t = 0; t < X.cols(); ++t) {
      const int s = X(i, t);
      assert(s == 0 || static_cast<size_t>(s) <= new_numbers.size());
      // Strata are 1-based, so stratum s is looked up at index s - 1, and 0 stays 0.
      Y(i, t) = static_cast<State>(s == 0 ? 0 : new_numbers[static_cast<size_t>(s - 1)]);
    }
  }
  return Y;
}

}  // namespace tallix::transform
