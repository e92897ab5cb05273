// Small builders for the single-state test fixtures.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "common/types.hpp"

namespace tallix::gof::fixture {

// Histories written as digit strings, one per row: {"110", "011"}.
inline HistoryMatrix histories(const std::vector<std::string>& rows) {
  HistoryMatrix X(static_cast<Index>(rows.size()), rows.empty() ? 0 : static_cast<Index>(rows[0].size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t t = 0; t < rows[i].size(); ++t) {
      X(static_cast<Index>(i), static_cast<Index>(t)) = rows[i][t] - '0';
    }
  }
  return X;
}

// Counts, one row per history, one column per group.
inline CountMatrix counts(std::initializer_list<std::initializer_list<double>> rows) {
  CountMatrix C(static_cast<Index>(rows.size()), static_cast<Index>(rows.begin()->size()));
  Index i = 0;
  for (const auto& r : rows) {
    Index j = 0;
    for (double v : r) C(i, j++) = v;
    ++i;
  }
  return C;
}

inline Mat mat(std::initializer_list<std::initializer_list<double>> rows) {
  Mat M(static_cast<Index>(rows.size()), static_cast<Index>(rows.begin()->size()));
  Index i = 0;
  for (const auto& r : rows) {
    Index j = 0;
    for (double v : r) M(i, j++) = v;
    ++i;
  }
  return M;
}

}  // namespace tallix::gof::fixture
