// Small matrices written row by row, for the tables of cases of the transformation tests.
#pragma once

#include <initializer_list>

#include "common/types.hpp"

namespace tallix::transform::test {

// The column count follows the first row's length. K only sets the width when no row is given, and
// its default of -1 then means zero columns.
inline HistoryMatrix hist(std::initializer_list<std::initializer_list<int>> rows, Index K = -1) {
  const Index cols = rows.size() == 0 ? (K < 0 ? 0 : K) : static_cast<Index>(rows.begin()->size());
  HistoryMatrix X(static_cast<Index>(rows.size()), cols);
  Index i = 0;
  for (const auto& r : rows) {
    Index t = 0;
    for (int v : r) X(i, t++) = v;
    ++i;
  }
  return X;
}

// This is the same construction as hist, but the count values are written as double and stored
// into a CountMatrix.
inline CountMatrix counts(std::initializer_list<std::initializer_list<double>> rows, Index g = -1) {
  const Index cols = rows.size() == 0 ? (g < 0 ? 0 : g) : static_cast<Index>(rows.begin()->size());
  CountMatrix C(static_cast<Index>(rows.size()), cols);
  Index i = 0;
  for (const auto& r : rows) {
    Index t = 0;
    for (double v : r) C(i, t++) = v;
    ++i;
  }
  return C;
}

}  // namespace tallix::transform::test
