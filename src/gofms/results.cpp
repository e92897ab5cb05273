// SPDX-License-Identifier: GPL-3.0-or-later
#include "gofms/results.hpp"

#include <cmath>

#include "gofms/tools.hpp"

namespace tallix::gofms {

namespace {

template <typename Rows>
ComponentSum sum_rows(const Rows& rows) {
  ComponentSum sum;
  for (const auto& row : rows) {
    if (!std::isnan(row.statistic)) {
      sum.statistic += row.statistic;
      sum.df += row.df;
    }
  }
  sum.p_value = khisquare(sum.statistic, sum.df);
  return sum;
}

}  // namespace

ComponentSum sum_components(const ComponentTable& rows) { return sum_rows(rows); }
ComponentSum sum_components(const TestMTable& rows) { return sum_rows(rows); }

}  // namespace tallix::gofms
