// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/exact.hpp"

#include <cassert>

#include "stats/exact.hpp"

namespace tallix::gofms {

// An empty row or column returns {0, 0, true} before any enumeration. Otherwise the df is
// (R-1)(C-1), for example 6 for a 3 x 4 table; an unfinished enumeration keeps that df but returns
// p 0 with completed false.
ExactResult orrexactgn(const Mat& X, std::int64_t max_tables) {
  assert(X.rows() >= 2 && X.cols() >= 2);
  if ((X.colwise().sum().array() == 0).any() || (X.rowwise().sum().array() == 0).any()) {
    return {0, 0, true};
  }
  const double df = static_cast<double>(X.rows() - 1) * static_cast<double>(X.cols() - 1);
  const stats::ExactEnumeration e = stats::exact_independence(stats::count_table(X), max_tables);
  if (!e.completed) {
    return {0, df, false};
  }
  return {e.p_value, df, true};
}

}  // namespace tallix::gofms
